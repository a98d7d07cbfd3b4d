// Activation rules: deactivation once, windows that must not take the activation, style
// changes that reach the backend, owned popups with a minimised owner, the pointer grab of a
// menu-style popup, popups that stay above their owner on screen, and the pointer's place
// outside our windows.
#include "platform/gdi/color.h"
#include "win_fixture.h"

namespace vt::win::testing {
namespace {

using WinActivation = WinTest;

int Deactivations(const std::vector<Received>& log, HWND h) {
  int n = 0;
  for (const Received& r : log)
    n += r.hwnd == h && r.msg == WM_ACTIVATE && LOWORD(r.wparam) == WA_INACTIVE;
  return n;
}

// A popup that hides or destroys itself when it loses the activation hears of that loss once.
TEST_F(WinActivation, AWindowThatGoesAwayOnDeactivationIsDeactivatedOnce) {
  enum class Reaction { kHide, kDestroy, kActivateOther };
  for (Reaction reaction : {Reaction::kHide, Reaction::kDestroy, Reaction::kActivateOther}) {
    Clear();
    HWND owner = Popup(Rect(0, 0, 300, 300));
    HWND third = Popup(Rect(700, 0, 800, 100));
    HWND popup = Popup(Rect(400, 0, 500, 100), 0, owner,
                       [&](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
                         if (m != WM_ACTIVATE || LOWORD(w) != WA_INACTIVE) return std::nullopt;
                         if (reaction == Reaction::kHide) ShowWindow(h, SW_HIDE);
                         if (reaction == Reaction::kDestroy) DestroyWindow(h);
                         if (reaction == Reaction::kActivateOther) SetActiveWindow(third);
                         return 0;
                       });
    ASSERT_EQ(GetActiveWindow(), popup);
    hb_->Click(10, 10);  // on the owner
    EXPECT_EQ(Deactivations(log_, popup), 1);
    EXPECT_EQ(GetActiveWindow(), reaction == Reaction::kActivateOther ? third : owner);
    DestroyWindow(owner);
    DestroyWindow(third);
  }
}

TEST_F(WinActivation, AWindowBeingDestroyedIsNeverActivatedAgain) {
  HWND owner = Popup(Rect(0, 0, 300, 300));
  HWND popup = Popup(Rect(400, 0, 500, 100), 0, owner);
  HWND other = Popup(Rect(600, 0, 700, 100));
  SetActiveWindow(popup);
  Clear();
  DestroyWindow(owner);  // takes the active popup first, which would hand back to its owner
  for (const Received& r : log_)
    EXPECT_FALSE(r.hwnd == owner && r.msg == WM_ACTIVATE && LOWORD(r.wparam) != WA_INACTIVE);
  EXPECT_EQ(Deactivations(log_, popup), 1);
  EXPECT_EQ(GetActiveWindow(), other);
}

// Neither the style nor WM_MOUSEACTIVATE's answer lets a click activate the popup; keys stay
// with the owner's focused child, and native focus that the window manager gives the popup
// goes back to the owner.
TEST_F(WinActivation, APopupThatMustNotActivateLeavesTheOwnerActiveAndItsFocus) {
  enum class How { kStyleAtCreation, kStyleLater, kMouseActivate };
  for (How how : {How::kStyleAtCreation, How::kStyleLater, How::kMouseActivate}) {
    Clear();
    HWND owner = Popup(Rect(0, 0, 300, 300));
    HWND edit = Make(WS_CHILD | WS_VISIBLE, 0, Rect(10, 10, 100, 30), owner);
    SetFocus(edit);
    DWORD ex = how == How::kStyleAtCreation ? WS_EX_NOACTIVATE : 0;
    auto refuse = [how](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (m == WM_MOUSEACTIVATE && how == How::kMouseActivate) return MA_NOACTIVATE;
      return std::nullopt;
    };
    HWND popup = Make(WS_POPUP, ex, Rect(400, 0, 500, 100), owner, refuse);
    if (how == How::kStyleLater)
      SetWindowLong(popup, GWL_EXSTYLE, GetWindowLong(popup, GWL_EXSTYLE) | WS_EX_NOACTIVATE);
    ShowWindow(popup, SW_SHOWNOACTIVATE);
    EXPECT_EQ(GetActiveWindow(), owner);
    hb_->Click(450, 50);
    EXPECT_EQ(Got({WM_LBUTTONDOWN}).back().hwnd, popup);
    hb_->FocusFromWindowManager(popup);
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(hb_->NativeFocus(), owner);
    Clear();
    hb_->KeyDown('A');
    ASSERT_EQ(Got({WM_KEYDOWN}).size(), 1u);
    EXPECT_EQ(Got({WM_KEYDOWN})[0].hwnd, edit);
    DestroyWindow(owner);
  }
}

TEST_F(WinActivation, ExtendedStyleChangesReachTheBackend) {
  HWND owner = Popup(Rect(0, 0, 100, 100));
  HWND h = Popup(Rect(200, 0, 300, 100), WS_EX_LAYERED, owner);
  struct Case {
    DWORD bit;
    bool NativeWindowInfo::*field;
  } const cases[] = {{WS_EX_NOACTIVATE, &NativeWindowInfo::no_activate},
                     {WS_EX_TOOLWINDOW, &NativeWindowInfo::tool},
                     {WS_EX_TOPMOST, &NativeWindowInfo::topmost},
                     {WS_EX_TRANSPARENT, &NativeWindowInfo::transparent}};
  for (const Case& c : cases) {
    SetWindowLong(h, GWL_EXSTYLE, GetWindowLong(h, GWL_EXSTYLE) | c.bit);
    EXPECT_TRUE(hb_->Native(h)->info.*c.field) << c.bit;
    SetWindowLong(h, GWL_EXSTYLE, GetWindowLong(h, GWL_EXSTYLE) & ~c.bit);
    EXPECT_FALSE(hb_->Native(h)->info.*c.field) << c.bit;
  }
  // A transparent layered window takes no clicks anywhere, in the layer too.
  SetLayeredWindowAttributes(h, 0, 255, LWA_ALPHA);
  EXPECT_EQ(WindowFromPoint(POINT{250, 50}), h);
  SetWindowLong(h, GWL_EXSTYLE, GetWindowLong(h, GWL_EXSTYLE) | WS_EX_TRANSPARENT);
  EXPECT_EQ(WindowFromPoint(POINT{250, 50}), nullptr);
}

// Fully transparent pixels of a pushed image take no clicks, in the native window too.
TEST_F(WinActivation, ThePushedAlphaShapesWhereTheWindowTakesClicks) {
  HWND h = Popup(Rect(0, 0, 10, 10), WS_EX_LAYERED);
  gdi::Surface image(8, 6);
  for (int y = 1; y < 5; ++y)
    for (int x = 2; x < 6; ++x) image.SetPixel(x, y, y == 4 && x > 3 ? 0x01010101 : 0xFF00FF00);
  SIZE size{8, 6};
  POINT zero{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(UpdateLayeredWindow(h, &zero, &size, &image, &zero, 0, &blend, ULW_ALPHA));
  ASSERT_TRUE(hb_->Native(h)->input_shape);
  EXPECT_EQ(*hb_->Native(h)->input_shape, (std::vector<RECT>{Rect(2, 1, 6, 5)}));
  image.SetPixel(3, 2, 0);  // a hole
  ASSERT_TRUE(UpdateLayeredWindow(h, &zero, &size, &image, &zero, 0, &blend, ULW_ALPHA));
  EXPECT_EQ(*hb_->Native(h)->input_shape, (std::vector<RECT>{Rect(2, 1, 6, 2), Rect(2, 2, 3, 3),
                                                             Rect(4, 2, 6, 3), Rect(2, 3, 6, 5)}));
  // Pushed opaque, the whole window takes clicks.
  ASSERT_TRUE(UpdateLayeredWindow(h, &zero, &size, &image, &zero, 0, &blend, ULW_OPAQUE));
  EXPECT_FALSE(hb_->Native(h)->input_shape);
}

// A soft shadow around an opaque body: the shadow and a corner under half alpha fall outside
// the solid shape that a screen without blending shows; the region cuts both shapes.
TEST_F(WinActivation, ThePushedAlphaGivesTheSolidShapeAtHalfAlpha) {
  HWND h = Popup(Rect(0, 0, 10, 8), WS_EX_LAYERED);
  gdi::Surface image(10, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x)
      image.SetPixel(x, y, x >= 2 && x < 8 && y >= 1 && y < 6 ? 0xFF3366CC : 0x20000000);
  image.SetPixel(2, 1, 0x7F1A3366);  // a soft corner, under half
  image.SetPixel(7, 1, 0x80193365);  // exactly half: kept
  SIZE size{10, 8};
  POINT zero{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(UpdateLayeredWindow(h, &zero, &size, &image, &zero, 0, &blend, ULW_ALPHA));
  const auto* native = hb_->Native(h);
  ASSERT_TRUE(native->input_shape && native->solid_shape);
  EXPECT_EQ(*native->input_shape, (std::vector<RECT>{Rect(0, 0, 10, 8)}));
  EXPECT_EQ(*native->solid_shape, (std::vector<RECT>{Rect(3, 1, 8, 2), Rect(2, 2, 8, 6)}));
  // A push to another place keeps both shapes.
  POINT moved{20, 20};
  ASSERT_TRUE(UpdateLayeredWindow(h, &moved, nullptr, nullptr, nullptr, 0, &blend, ULW_ALPHA));
  EXPECT_EQ(*native->solid_shape, (std::vector<RECT>{Rect(3, 1, 8, 2), Rect(2, 2, 8, 6)}));
  gdi::Region left(gdi::Rect{0, 0, 5, 8});
  ASSERT_TRUE(SetWindowRgn(h, &left, FALSE));
  EXPECT_EQ(*native->input_shape, (std::vector<RECT>{Rect(0, 0, 5, 8)}));
  EXPECT_EQ(*native->solid_shape, (std::vector<RECT>{Rect(3, 1, 5, 2), Rect(2, 2, 5, 6)}));
  // Pushed opaque, neither shape cuts the window.
  ASSERT_TRUE(UpdateLayeredWindow(h, &zero, &size, &image, &zero, 0, &blend, ULW_OPAQUE));
  EXPECT_FALSE(native->input_shape);
  EXPECT_FALSE(native->solid_shape);
}

// Each push of a repainted image gives the shapes of its own alpha: new colours keep them, any
// change of a pixel's alpha (also one that only crosses half, or one a colour key makes) is seen.
TEST_F(WinActivation, EveryPushedImageShapesTheWindowByItsOwnAlpha) {
  HWND h = Popup(Rect(0, 0, 6, 4), WS_EX_LAYERED);
  gdi::Surface image(6, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) image.SetPixel(x, y, 0xFF3366CC);
  SIZE size{6, 4};
  POINT zero{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  const auto* native = hb_->Native(h);
  auto push = [&](COLORREF key = 0, DWORD flags = ULW_ALPHA) {
    ASSERT_TRUE(UpdateLayeredWindow(h, &zero, &size, &image, &zero, key, &blend, flags));
    ASSERT_TRUE(native->input_shape && native->solid_shape);
  };
  push();
  const std::vector<RECT> whole{Rect(0, 0, 6, 4)};
  EXPECT_EQ(*native->solid_shape, whole);
  image.SetPixel(1, 1, 0xFF112233);  // another colour, the same alpha
  push();
  EXPECT_EQ(*native->input_shape, whole);
  EXPECT_EQ(*native->solid_shape, whole);
  image.SetPixel(5, 0, 0x7F3366CC);  // still shown, no longer solid
  push();
  EXPECT_EQ(*native->input_shape, whole);
  EXPECT_EQ(*native->solid_shape, (std::vector<RECT>{Rect(0, 0, 5, 1), Rect(0, 1, 6, 4)}));
  image.SetPixel(5, 0, 0xFF3366CC);
  push(gdi::MakeRgb(0x11, 0x22, 0x33), ULW_ALPHA | ULW_COLORKEY);  // keys pixel (1, 1) out
  EXPECT_EQ(*native->input_shape, (std::vector<RECT>{Rect(0, 0, 6, 1), Rect(0, 1, 1, 2),
                                                     Rect(2, 1, 6, 2), Rect(0, 2, 6, 4)}));
  push();
  EXPECT_EQ(*native->input_shape, whole);
}

TEST_F(WinActivation, OwnedPopupsHideWithTheirMinimisedOwnerAndComeBack) {
  HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, Rect(0, 0, 300, 300));
  HWND popup = Make(WS_POPUP, WS_EX_NOACTIVATE, Rect(400, 0, 500, 100), owner);
  ShowWindow(popup, SW_SHOWNOACTIVATE);
  HWND hidden = Make(WS_POPUP, 0, Rect(400, 200, 500, 300), owner);
  Clear();
  ShowWindow(owner, SW_MINIMIZE);
  EXPECT_FALSE(IsWindowVisible(popup));
  EXPECT_FALSE(hb_->Native(popup)->visible);
  auto shows = Got({WM_SHOWWINDOW});
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_EQ(shows[0].hwnd, popup);
  EXPECT_EQ(shows[0].lparam, SW_PARENTCLOSING);
  Clear();
  ShowWindow(owner, SW_RESTORE);
  EXPECT_TRUE(IsWindowVisible(popup));
  EXPECT_TRUE(hb_->Native(popup)->visible);
  EXPECT_FALSE(IsWindowVisible(hidden));  // it was not shown before
  shows = Got({WM_SHOWWINDOW});
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_EQ(shows[0].lparam, SW_PARENTOPENING);
  EXPECT_EQ(GetActiveWindow(), owner);
  // One hidden while its owner is minimised stays hidden when the owner comes back.
  ShowWindow(owner, SW_MINIMIZE);
  ShowWindow(popup, SW_HIDE);
  ShowWindow(owner, SW_RESTORE);
  EXPECT_FALSE(IsWindowVisible(popup));
}

// A menu-style popup (owned, topmost) holds the pointer grab while it is active; a press
// outside every window of ours is then another application taking the activation.
TEST_F(WinActivation, AMenuStylePopupGrabsThePointerAndAnOutsideClickDeactivates) {
  HWND owner = Popup(Rect(0, 0, 300, 300));
  HWND menu = Popup(Rect(400, 0, 500, 100), WS_EX_TOPMOST, owner);
  EXPECT_EQ(GetActiveWindow(), menu);
  EXPECT_EQ(hb_->PointerGrab(), menu);
  Clear();
  hb_->Click(1000, 800);  // nothing of ours there
  EXPECT_EQ(Deactivations(log_, menu), 1);
  EXPECT_EQ(Sequence(owner, {WM_ACTIVATEAPP}), (std::vector<UINT>{WM_ACTIVATEAPP}));
  EXPECT_EQ(hb_->PointerGrab(), nullptr);
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  // Back, a click on the owner activates it; the menu gives up the grab.
  hb_->Click(10, 10);
  EXPECT_EQ(GetActiveWindow(), owner);
  SetActiveWindow(menu);
  EXPECT_EQ(hb_->PointerGrab(), menu);
  DestroyWindow(menu);
  EXPECT_EQ(hb_->PointerGrab(), nullptr);
  // An owned popup that is not topmost does not grab.
  HWND dialog = Popup(Rect(400, 0, 500, 100), 0, owner);
  EXPECT_EQ(GetActiveWindow(), dialog);
  EXPECT_EQ(hb_->PointerGrab(), nullptr);
}

// The shown windows in the layer's z-order, the top first.
std::vector<HWND> ShownInZOrder() {
  std::vector<HWND> shown;
  for (HWND h : EnumWindows())
    if (IsWindowVisible(h)) shown.push_back(h);
  return shown;
}

// However the owner is raised, focused or activated while its topmost popups are open (a menu
// that took the activation and a sub-level that never takes it), the screen stacks the windows
// as the layer orders them: the popups stay above the owner, with no window manager to keep
// them there. The headless screen raises a focused window, as X does without one.
TEST_F(WinActivation, OwnedTopmostPopupsStayAboveTheirOwnerOnScreen) {
  struct Case {
    const char* what;
    std::function<void(HeadlessBackend&, HWND owner)> raise;
  };
  const Case cases[] = {
      {"the window manager focuses the owner",
       [](HeadlessBackend& hb, HWND owner) { hb.FocusFromWindowManager(owner); }},
      {"the program comes back through the owner",
       [](HeadlessBackend& hb, HWND owner) {
         hb.Click(1000, 800);  // another application takes the activation
         hb.FocusFromWindowManager(owner);
       }},
      {"the owner is put on top without activation",
       [](HeadlessBackend&, HWND owner) {
         SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
       }},
      {"the owner is brought to the top",
       [](HeadlessBackend&, HWND owner) { BringWindowToTop(owner); }},
      {"the owner is brought forward",
       [](HeadlessBackend&, HWND owner) { SetForegroundWindow(owner); }},
      {"the owner is shown again without activation",
       [](HeadlessBackend&, HWND owner) {
         ShowWindow(owner, SW_HIDE);
         ShowWindow(owner, SW_SHOWNOACTIVATE);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND owner = Popup(Rect(0, 0, 300, 300));
    HWND menu = Popup(Rect(50, 50, 150, 200), WS_EX_TOPMOST, owner);
    HWND sub = Popup(Rect(140, 60, 240, 160), WS_EX_TOPMOST | WS_EX_NOACTIVATE, owner);
    ASSERT_EQ(GetActiveWindow(), menu);
    c.raise(*hb_, owner);
    const std::vector<HWND> order = ShownInZOrder();
    EXPECT_EQ(hb_->NativeStack(), order);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order.back(), owner);
    for (HWND h : {sub, menu, owner}) DestroyWindow(h);
  }
}

TEST_F(WinActivation, TheCursorPositionIsCurrentOutsideOurWindows) {
  Popup(Rect(0, 0, 100, 100));
  hb_->MoveMouse(50, 50);
  hb_->WarpPointer(900, 700);  // over another program: no event reaches us
  POINT p;
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p, (POINT{900, 700}));
}

}  // namespace
}  // namespace vt::win::testing
