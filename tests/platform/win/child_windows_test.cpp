// Child windows: places in their parent, mouse and hit tests, focus and keys, the wheel,
// timers, the input method and drawing through their top-level window.
#include "platform/gdi/color.h"
#include "win_fixture.h"

namespace vt::win::testing {
namespace {

class WinChildren : public WinTest {
 protected:
  // A framed top-level window at (100, 100) whose client area starts at (103, 126), with a
  // child at (10, 20) of it, 50 x 30.
  void SetUp() override {
    WinTest::SetUp();
    top_ = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, Rect(100, 100, 400, 300));
    child_ = Child(top_, Rect(10, 20, 60, 50));
    Clear();
  }
  HWND Child(HWND parent, RECT r, Handler handler = nullptr) {
    return Make(WS_CHILD | WS_VISIBLE, 0, r, parent, std::move(handler));
  }
  POINT ClientOrigin(HWND h) {
    POINT p{0, 0};
    ClientToScreen(h, &p);
    return p;
  }

  HWND top_ = nullptr;
  HWND child_ = nullptr;
};

TEST_F(WinChildren, AChildLivesInItsParentsClientAreaWithoutANativeWindow) {
  EXPECT_EQ(GetParent(child_), top_);
  EXPECT_EQ(GetAncestor(child_, GA_ROOT), top_);
  EXPECT_TRUE(IsChild(top_, child_));
  EXPECT_EQ(hb_->Native(child_), nullptr);
  EXPECT_EQ(EnumWindows(), (std::vector<HWND>{top_}));
  EXPECT_EQ(GetChildWindows(top_), (std::vector<HWND>{child_}));
  RECT r;
  GetWindowRect(child_, &r);
  EXPECT_EQ(r, Rect(113, 146, 163, 176));
  // Moving the parent carries the child; moving the child reports its parent-relative place.
  MoveWindow(top_, 200, 100, 300, 200, TRUE);
  GetWindowRect(child_, &r);
  EXPECT_EQ(r, Rect(213, 146, 263, 176));
  MoveWindow(child_, 5, 6, 50, 30, TRUE);
  auto moves = Got({WM_MOVE});
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back().hwnd, child_);
  EXPECT_EQ(moves.back().lparam, MAKELPARAM(5, 6));
  EXPECT_EQ(ClientOrigin(child_), (POINT{208, 132}));
  // Destroying the parent destroys the child.
  DestroyWindow(top_);
  EXPECT_FALSE(IsWindow(child_));
}

TEST_F(WinChildren, TheMouseGoesToTheDeepestChildUnderThePointerInItsCoordinates) {
  HWND grandchild = Child(child_, Rect(5, 5, 15, 15));
  struct Case {
    POINT at;
    HWND want;
    LPARAM point;
  } const cases[] = {
      {{115, 150}, child_, MAKELPARAM(2, 4)},
      {{120, 153}, grandchild, MAKELPARAM(2, 2)},
      {{200, 200}, top_, MAKELPARAM(97, 74)},
  };
  for (const Case& c : cases) {
    Clear();
    hb_->Click(c.at.x, c.at.y);
    auto downs = Got({WM_LBUTTONDOWN});
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].hwnd, c.want);
    EXPECT_EQ(downs[0].lparam, c.point);
    EXPECT_EQ(WindowFromPoint(c.at), c.want);
    hb_->AdvanceTime(1000);
  }
  // A hidden or disabled child leaves the mouse to its parent.
  ShowWindow(grandchild, SW_HIDE);
  EnableWindow(child_, FALSE);
  Clear();
  hb_->Click(120, 153);
  auto downs = Got({WM_LBUTTONDOWN});
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].hwnd, top_);
}

// The hint window answers HTTRANSPARENT: the mouse goes to whatever lies beneath it.
TEST_F(WinChildren, HitTestTransparentPassesTheMouseToTheWindowBeneath) {
  auto transparent = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_NCHITTEST) return HTTRANSPARENT;
    return std::nullopt;
  };
  HWND hint = Make(WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST | WS_EX_NOACTIVATE,
                   Rect(110, 140, 200, 180), nullptr, transparent);
  HWND see_through_child = Child(top_, Rect(100, 100, 150, 150), transparent);
  struct Case {
    POINT at;
    HWND want;
  } const cases[] = {{{120, 150}, child_}, {{170, 170}, top_}, {{220, 240}, top_}};
  for (const Case& c : cases) {
    Clear();
    hb_->Click(c.at.x, c.at.y);
    auto downs = Got({WM_LBUTTONDOWN});
    ASSERT_EQ(downs.size(), 1u) << c.at.x;
    EXPECT_EQ(downs[0].hwnd, c.want) << c.at.x;
    hb_->AdvanceTime(1000);
  }
  EXPECT_NE(GetActiveWindow(), hint);
  (void)see_through_child;
}

TEST_F(WinChildren, AChildTakesTheFocusAndTheKeysAndLosesThemWhenHiddenOrDestroyed) {
  HWND other = Child(top_, Rect(100, 20, 150, 50));
  ASSERT_EQ(GetFocus(), top_);
  EXPECT_EQ(SetFocus(child_), top_);
  EXPECT_EQ(GetFocus(), child_);
  EXPECT_EQ(GetActiveWindow(), top_);
  hb_->KeyDown('A');
  hb_->Type(u"a");
  EXPECT_EQ(Sequence(nullptr, {WM_KEYDOWN, WM_CHAR}), (std::vector<UINT>{WM_KEYDOWN, WM_CHAR}));
  EXPECT_EQ(Got({WM_KEYDOWN})[0].hwnd, child_);
  EXPECT_EQ(Got({WM_CHAR})[0].hwnd, child_);
  Clear();
  SetFocus(other);
  EXPECT_EQ(Sequence(nullptr, {WM_KILLFOCUS, WM_SETFOCUS}),
            (std::vector<UINT>{WM_KILLFOCUS, WM_SETFOCUS}));
  // Hidden, the focused child gives the focus to its top-level window; destroyed, too.
  ShowWindow(other, SW_HIDE);
  EXPECT_EQ(GetFocus(), top_);
  SetFocus(child_);
  DestroyWindow(child_);
  EXPECT_EQ(GetFocus(), top_);
  // Another application taking the activation takes the focus from the child.
  SetFocus(other);
  ShowWindow(other, SW_SHOW);
  SetFocus(other);
  hb_->SwitchAway();
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WinChildren, TheWheelGoesToTheChildUnderThePointerAndUpToItsParent) {
  HWND other = Child(top_, Rect(100, 20, 150, 50));
  SetFocus(other);
  Clear();
  hb_->MoveMouse(120, 150);  // over child_, which leaves the wheel to DefWindowProc
  hb_->Wheel(WHEEL_DELTA);
  auto got = Got({WM_MOUSEWHEEL});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].hwnd, child_);
  EXPECT_EQ(got[1].hwnd, top_);
  EXPECT_EQ(got[1].lparam, MAKELPARAM(120, 150));
}

TEST_F(WinChildren, ATimerOnAChildIsDeliveredToTheChild) {
  SetTimer(child_, 7, 50);
  SetTimer(top_, 8, 80);
  hb_->AdvanceTime(100);
  auto ticks = Got({WM_TIMER});
  ASSERT_EQ(ticks.size(), 3u);
  EXPECT_EQ(ticks[0].hwnd, child_);
  EXPECT_EQ(ticks[0].wparam, 7u);
  EXPECT_EQ(ticks[1].hwnd, top_);
  EXPECT_EQ(ticks[2].hwnd, child_);
  DestroyWindow(child_);
  Clear();
  hb_->AdvanceTime(100);
  EXPECT_EQ(Got({WM_TIMER}).size(), 1u);
}

TEST_F(WinChildren, TheInputMethodServesTheFocusedChildAtItsPoint) {
  SetFocus(child_);
  HIMC imc = ImmGetContext(child_);
  COMPOSITIONFORM form;
  form.dwStyle = CFS_POINT;
  form.ptCurrentPos = POINT{5, 3};
  ASSERT_TRUE(ImmSetCompositionWindow(imc, &form));
  EXPECT_EQ(hb_->ImeWindow(), top_);
  EXPECT_EQ(hb_->ImeArea(), Rect(118, 149, 119, 165));
  hb_->StartComposition();
  hb_->EndComposition();
  EXPECT_EQ(Sequence(child_, {WM_IME_STARTCOMPOSITION, WM_IME_ENDCOMPOSITION}),
            (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_IME_ENDCOMPOSITION}));
  // The focus coming back to the child puts the input method at its point again.
  SetFocus(top_);
  hb_->SwitchAway();
  hb_->SwitchBack(top_);
  SetFocus(child_);
  EXPECT_EQ(hb_->ImeArea(), Rect(118, 149, 119, 165));
}

// A modal loop disables the other top-level windows; the dialog's own children stay usable,
// and only top-level windows hear that the application's activation changed.
TEST_F(WinChildren, AModalLoopLeavesTheDialogsChildrenAloneAndActivateAppIsForTopLevels) {
  HWND dialog = Make(WS_POPUP, 0, Rect(500, 100, 700, 300));
  HWND button = Child(dialog, Rect(10, 10, 60, 30));
  SetTimer(nullptr, 0, 10, [&](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    EXPECT_FALSE(IsWindowEnabled(top_));
    EXPECT_TRUE(IsWindowEnabled(button));
    EXPECT_TRUE(IsWindowEnabled(child_));  // inside a disabled window, but not disabled
    Clear();
    hb_->SwitchAway();
    EXPECT_EQ(Sequence(button, {WM_ACTIVATEAPP}).size(), 0u);
    EXPECT_EQ(Sequence(dialog, {WM_ACTIVATEAPP}).size(), 1u);
    EndModalLoop(dialog, 7);
  });
  EXPECT_EQ(RunModalLoop(dialog), 7);
  EXPECT_TRUE(IsWindowEnabled(top_));
}

TEST_F(WinChildren, AChildDrawsThroughItsTopLevelWindowInItsPlace) {
  HDC dc = GetDC(child_);
  ASSERT_NE(dc, nullptr);
  auto canvas = CanvasFor(dc);
  canvas->FillRect(Rect(0, 0, 100, 100), 0x0000FF);  // clipped to the child
  ReleaseDC(child_, dc);
  const gdi::Surface& shown = hb_->Native(top_)->image;
  RECT client{3, 26, 0, 0};  // the top-level window's client origin in window coordinates
  EXPECT_EQ(shown.Pixel(client.left + 10, client.top + 20) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(shown.Pixel(client.left + 59, client.top + 49) & 0xFFFFFF, 0xFF0000u);
  EXPECT_NE(shown.Pixel(client.left + 60, client.top + 20) & 0xFFFFFF, 0xFF0000u);
  // Invalidating the child has its top-level window repaint that place.
  UpdateWindow(top_);
  Clear();
  InvalidateRect(child_, nullptr, TRUE);
  UpdateWindow(child_);
  EXPECT_EQ(Sequence(top_, {WM_PAINT}), (std::vector<UINT>{WM_PAINT}));
  EXPECT_TRUE(Sequence(child_, {WM_PAINT}).empty());
}

}  // namespace
}  // namespace vt::win::testing
