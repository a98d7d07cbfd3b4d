/*
 * Drives the window layer through its public calls and checks both the messages a window receives
 * and the state the headless backend holds for it. Windows come from the fixture, whose procedure
 * logs a message before an optional handler can answer it, so even a message that a handler
 * swallows shows up in the log. Tests clear that log after set-up when creation messages would
 * spoil their counts. Activation and stacking depend on what was shown earlier, so the order in
 * which windows are created is part of those tests.
 */
#include "win_fixture.h"

namespace vt::win::testing {
namespace {

using WinWindows = WinTest;

// WS_VISIBLE makes creation itself show, activate and focus the window, so the last three messages
// arrive without a call to ShowWindow.
TEST_F(WinWindows, CreationSendsTheCreateSequenceAndShowsWhenVisible) {
  HWND h = Popup(Rect(10, 20, 110, 70));
  ASSERT_TRUE(IsWindow(h));
  EXPECT_EQ(
      Sequence(h, {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS}),
      (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SHOWWINDOW, WM_ACTIVATE,
                         WM_SETFOCUS}));
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_TRUE(hb_->Native(h)->visible);
  EXPECT_EQ(GetActiveWindow(), h);
  EXPECT_EQ(GetFocus(), h);
}

TEST_F(WinWindows, TheNativeTitleFollowsATopLevelWindowsText) {
  HWND h = Popup(Rect(0, 0, 100, 100));
  EXPECT_EQ(hb_->Native(h)->title, "test");
  SetWindowText(h, u"Vell Tarvik – Ä");
  EXPECT_EQ(hb_->Native(h)->title, "Vell Tarvik \u2013 \u00c4");
  // A child has no native title of its own, and changing its text must not leak into the title of
  // the top-level window that holds it.
  HWND child = Make(WS_CHILD | WS_VISIBLE, 0, Rect(0, 0, 10, 10), h);
  SetWindowText(child, u"child");
  EXPECT_EQ(hb_->Native(h)->title, "Vell Tarvik \u2013 \u00c4");
}

TEST_F(WinWindows, CreateFailsWhenWmCreateAnswersMinusOne) {
  HWND h = Make(WS_POPUP, 0, Rect(0, 0, 10, 10), nullptr,
                [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                  if (m == WM_CREATE) return -1;
                  return std::nullopt;
                });
  EXPECT_EQ(h, nullptr);
  // Creation returned null, so the test has no handle to filter by. A null handle makes Sequence
  // accept messages of any window, which shows that the half-made window was still torn down with
  // both messages.
  EXPECT_EQ(Sequence(nullptr, {WM_DESTROY, WM_NCDESTROY}),
            (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
}

// Each window is 200 by 100 with its corner at (50, 60). The captioned popup loses 3 pixels on
// each side and 23 more at the top, which gives a client from (3, 26) to (197, 97). The overlapped
// window has a frame of 8, so its top inset is 8 + 23 = 31.
TEST_F(WinWindows, ClientAreaAndCoordinateConversionFollowTheFrame) {
  struct Case {
    DWORD style;
    RECT client;  // in window coordinates
  } cases[] = {
      {WS_POPUP, Rect(0, 0, 200, 100)},
      {WS_POPUP | WS_BORDER, Rect(1, 1, 199, 99)},
      {WS_POPUP | WS_CAPTION, Rect(3, 26, 197, 97)},
      {WS_OVERLAPPEDWINDOW, Rect(8, 31, 192, 92)},
  };
  for (const Case& c : cases) {
    HWND h = Make(c.style, 0, Rect(50, 60, 250, 160));
    RECT client;
    GetClientRect(h, &client);
    EXPECT_EQ(client, Rect(0, 0, c.client.Width(), c.client.Height())) << c.style;
    POINT p{0, 0};
    ClientToScreen(h, &p);
    // For the captioned popup the client origin lands at (50 + 3, 60 + 26), that is (53, 86).
    // Converting back must give zero again.
    EXPECT_EQ(p, (POINT{50 + c.client.left, 60 + c.client.top})) << c.style;
    ScreenToClient(h, &p);
    EXPECT_EQ(p, (POINT{0, 0}));
    DestroyWindow(h);
  }
}

// Answering WM_NCCALCSIZE without touching the rectangle leaves the proposed window rectangle as
// the client area, so even an overlapped window ends up with no frame inset.
TEST_F(WinWindows, OwnNonClientCalculationMakesTheWholeWindowClient) {
  HWND h = Make(WS_OVERLAPPEDWINDOW, 0, Rect(0, 0, 300, 200), nullptr,
                [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                  if (m == WM_NCCALCSIZE) return 0;  // rectangle left as proposed
                  return std::nullopt;
                });
  RECT client;
  GetClientRect(h, &client);
  EXPECT_EQ(client, Rect(0, 0, 300, 200));
}

TEST_F(WinWindows, MoveAndSizeReportClientOriginAndSize) {
  HWND h = Popup(Rect(0, 0, 100, 100));
  Clear();
  SetWindowPos(h, nullptr, 30, 40, 120, 90, SWP_NOZORDER | SWP_NOACTIVATE);
  auto got = Got({WM_MOVE, WM_SIZE});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].msg, UINT(WM_MOVE));
  // The popup has no frame, so the client origin in WM_MOVE equals the window corner. With a frame
  // it would be offset by the insets.
  EXPECT_EQ(got[0].lparam, MAKELPARAM(30, 40));
  EXPECT_EQ(got[1].msg, UINT(WM_SIZE));
  EXPECT_EQ(got[1].wparam, SIZE_RESTORED);
  EXPECT_EQ(got[1].lparam, MAKELPARAM(120, 90));
  // Bounds are stored as edges, not as a size: 30 + 120 = 150 and 40 + 90 = 130.
  EXPECT_EQ(hb_->Native(h)->bounds, Rect(30, 40, 150, 130));
  Clear();
  // Asking for the rectangle the window already has must produce neither message.
  MoveWindow(h, 30, 40, 120, 90, TRUE);
  EXPECT_TRUE(Got({WM_MOVE, WM_SIZE}).empty());
}

TEST_F(WinWindows, FrameChangeRecalculatesTheClientAndReportsIt) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, 0, Rect(0, 0, 200, 100));
  SetWindowLong(h, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_CAPTION));
  RECT c;
  GetClientRect(h, &c);
  EXPECT_EQ(c, Rect(0, 0, 200, 100));  // the frame waits for SWP_FRAMECHANGED
  Clear();
  // Position, size and order are all held, so the recalculation comes from SWP_FRAMECHANGED alone.
  SetWindowPos(h, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  GetClientRect(h, &c);
  // The caption frame takes 3 + 3 from the width and 26 + 3 from the height: 200 - 6 = 194 and 100
  // - 29 = 71.
  EXPECT_EQ(c, Rect(0, 0, 194, 71));
  auto got = Got({WM_NCCALCSIZE, WM_MOVE, WM_SIZE});
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].msg, UINT(WM_NCCALCSIZE));
  // The window has not moved, but its client origin has, from (0, 0) to (3, 26), and WM_MOVE
  // reports the client origin.
  EXPECT_EQ(got[1].lparam, MAKELPARAM(3, 26));
  EXPECT_EQ(got[2].lparam, MAKELPARAM(194, 71));
}

// The handler destroys its own window while SendMessage is still running it. The handle turns
// invalid at once, but the procedure and its captures must outlive the call, otherwise the
// increment and the return value would use freed state.
TEST_F(WinWindows, DestroyInsideOwnHandlerIsDeferredSafely) {
  int after = 0;
  HWND h = Make(WS_POPUP, 0, Rect(0, 0, 10, 10), nullptr,
                [&](HWND self, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                  if (m == WM_USER) {
                    DestroyWindow(self);
                    ++after;  // the procedure's own state is still there
                    EXPECT_FALSE(IsWindow(self));
                    return 7;
                  }
                  return std::nullopt;
                });
  EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 7);
  EXPECT_EQ(after, 1);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);  // a stale handle reaches nobody
  EXPECT_EQ(hb_->Native(h), nullptr);
  // Runs whatever the destruction left queued while the captured counter is still in scope.
  ProcessPendingMessages();
}

TEST_F(WinWindows, DestroyTakesOwnedWindowsFirstAndForgetsTimers) {
  HWND owner = Popup(Rect(0, 0, 100, 100));
  HWND owned = Popup(Rect(10, 10, 50, 50), 0, owner);
  SetTimer(owner, 1, 50);
  Clear();
  DestroyWindow(owner);
  EXPECT_FALSE(IsWindow(owned));
  auto got = Got({WM_DESTROY});
  ASSERT_EQ(got.size(), 2u);
  // The owned window goes first, so its owner still exists while it handles WM_DESTROY.
  EXPECT_EQ(got[0].hwnd, owned);
  EXPECT_EQ(got[1].hwnd, owner);
  Clear();
  // The step is longer than the timer's interval of 50, so a timer that outlived its window would
  // have fired by now.
  hb_->AdvanceTime(200);
  EXPECT_TRUE(Got({WM_TIMER}).empty());
}

TEST_F(WinWindows, StylesAreStoredAndLayeredStyleHidesUntilPushed) {
  HWND h = Popup(Rect(0, 0, 20, 20));
  // Painting happens when pending messages are processed; without this call there would be no
  // image for the layered style to drop.
  ProcessPendingMessages();
  EXPECT_FALSE(hb_->Native(h)->image.Empty());  // painted, opaque
  LONG style = GetWindowLong(h, GWL_STYLE);
  EXPECT_TRUE(style & WS_VISIBLE);
  SetWindowLong(h, GWL_EXSTYLE, GetWindowLong(h, GWL_EXSTYLE) | WS_EX_LAYERED);
  EXPECT_EQ(GetWindowLong(h, GWL_EXSTYLE) & WS_EX_LAYERED, LONG(WS_EX_LAYERED));
  EXPECT_TRUE(hb_->Native(h)->image.Empty());  // nothing shows until pushed
  EXPECT_EQ(Sequence(h, {WM_STYLECHANGING, WM_STYLECHANGED}),
            (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
  // The visible bit changes only through ShowWindow.
  SetWindowLong(h, GWL_STYLE, static_cast<LONG>(WS_POPUP));
  EXPECT_TRUE(IsWindowVisible(h));
}

// Showing the dialog took activation from its owner. Hiding it must hand back both activation and
// keyboard focus.
TEST_F(WinWindows, HidingTheActiveWindowActivatesItsOwner) {
  HWND owner = Popup(Rect(0, 0, 100, 100));
  HWND dialog = Popup(Rect(10, 10, 50, 50), 0, owner);
  EXPECT_EQ(GetActiveWindow(), dialog);
  ShowWindow(dialog, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_EQ(GetFocus(), owner);
}

TEST_F(WinWindows, ShowNoActivateLeavesTheActiveWindowAlone) {
  HWND main = Popup(Rect(0, 0, 100, 100));
  // Created without WS_VISIBLE, because a visible popup would be activated during creation and the
  // later show call would prove nothing.
  HWND tip = Make(WS_POPUP, 0, Rect(10, 10, 50, 50), main);
  ShowWindow(tip, SW_SHOWNOACTIVATE);
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_EQ(GetActiveWindow(), main);
  // Here the extended style does the work: even a plain SW_SHOW must not activate the window.
  HWND noact = Make(WS_POPUP, WS_EX_NOACTIVATE, Rect(10, 10, 50, 50), main);
  ShowWindow(noact, SW_SHOW);
  EXPECT_EQ(GetActiveWindow(), main);
}

TEST_F(WinWindows, TopmostWindowsStayAboveAndOwnedAboveOwner) {
  HWND a = Popup(Rect(0, 0, 100, 100));
  HWND top = Popup(Rect(0, 0, 100, 100));
  SetWindowPos(top, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  HWND b = Popup(Rect(0, 0, 100, 100));
  HWND owned = Popup(Rect(0, 0, 100, 100), 0, a);
  // Raising an owner carries its owned window along and keeps it directly above. Both pass b,
  // which was created after a, but neither passes the topmost window. EnumWindows lists from the
  // top down.
  BringWindowToTop(a);
  std::vector<HWND> z = EnumWindows();
  ASSERT_EQ(z.size(), 4u);
  EXPECT_EQ(z[0], top);
  EXPECT_EQ(z[1], owned);
  EXPECT_EQ(z[2], a);
  EXPECT_EQ(z[3], b);
  EXPECT_TRUE(hb_->Native(top)->topmost);
}

TEST_F(WinWindows, SystemCommandsMaximiseRestoreMinimiseAndClose) {
  HWND h = Make(WS_POPUP | WS_VISIBLE | WS_MAXIMIZEBOX, 0, Rect(100, 100, 300, 250));
  Clear();
  SendMessage(h, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  EXPECT_TRUE(IsZoomed(h));
  RECT r;
  GetWindowRect(h, &r);
  // A maximised popup covers the work area, and its earlier rectangle has to be remembered for the
  // restore below.
  EXPECT_EQ(r, GetWorkArea());
  auto sizes = Got({WM_SIZE});
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back().wparam, SIZE_MAXIMIZED);
  EXPECT_EQ(Sequence(h, {WM_GETMINMAXINFO}).size(), 1u);

  SendMessage(h, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsZoomed(h));
  GetWindowRect(h, &r);
  EXPECT_EQ(r, Rect(100, 100, 300, 250));

  Clear();
  SendMessage(h, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(h));
  EXPECT_TRUE(hb_->Native(h)->minimized);
  EXPECT_EQ(Got({WM_SIZE}).back().wparam, SIZE_MINIMIZED);
  // Minimising gives up activation, and restoring takes it back.
  EXPECT_NE(GetActiveWindow(), h);
  SendMessage(h, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(h));
  EXPECT_EQ(GetActiveWindow(), h);

  Clear();
  SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
  // The default procedure turns SC_CLOSE into WM_CLOSE, and with no handler objecting WM_CLOSE
  // destroys the window.
  EXPECT_EQ(Sequence(h, {WM_CLOSE, WM_DESTROY}), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(WinWindows, WindowManagerCloseAsksTheWindow) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, 0, Rect(0, 0, 50, 50), nullptr,
                [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                  if (m == WM_CLOSE) return 0;  // refuses
                  return std::nullopt;
                });
  hb_->CloseFromWindowManager(h);
  EXPECT_TRUE(IsWindow(h));
  // The request travels as a system command first, so a window can intercept it there or, as here,
  // at WM_CLOSE.
  EXPECT_EQ(Got({WM_SYSCOMMAND}).at(0).wparam, SC_CLOSE);
}

}  // namespace
}  // namespace vt::win::testing
