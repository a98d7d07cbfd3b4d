/*
 * Drives simulated mouse, wheel and keyboard input through hb_ and checks the window messages,
 * focus, capture and cursor that result. A test makes its windows, calls Clear to drop the
 * messages their creation caused, injects input, and then reads the record through Got or
 * Sequence, filtered by message. The order matters: without the Clear, earlier messages would be
 * counted too. Key state, capture and the clock carry over from one injected event to the next,
 * which several tests rely on.
 */
#include "win_fixture.h"

namespace vt::win::testing {
namespace {

using WinInput = WinTest;

TEST_F(WinInput, ButtonMessagesCarryClientPointAndKeyState) {
  HWND h = Popup(Rect(100, 100, 300, 200));
  Clear();
  hb_->KeyDown(VK_CONTROL);
  hb_->MoveMouse(110, 120);
  hb_->Press(0);
  hb_->Press(1);
  hb_->Release(1);
  hb_->Release(0);
  hb_->KeyUp(VK_CONTROL);
  auto got = Got({WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_LBUTTONUP});
  ASSERT_EQ(got.size(), 5u);
  // Client coordinates: screen point 110,120 less the window's corner at 100,100 is 10,20.
  EXPECT_EQ(got[0].lparam, MAKELPARAM(10, 20));
  EXPECT_EQ(got[0].wparam, WPARAM(MK_CONTROL));
  EXPECT_EQ(got[1].msg, UINT(WM_LBUTTONDOWN));
  // The key state is that after the change: a press includes its own button, while a release no
  // longer does, as the two up messages below show.
  EXPECT_EQ(got[1].wparam, WPARAM(MK_LBUTTON | MK_CONTROL));
  EXPECT_EQ(got[2].wparam, WPARAM(MK_LBUTTON | MK_RBUTTON | MK_CONTROL));
  EXPECT_EQ(got[3].wparam, WPARAM(MK_LBUTTON | MK_CONTROL));
  EXPECT_EQ(got[4].wparam, WPARAM(MK_CONTROL));
  EXPECT_EQ(got[4].hwnd, h);
}

// The table brackets the limits: a second click 2 pixels away still counts and one 3 away does
// not; 100 ms is soon enough and 600 ms is too late.
TEST_F(WinInput, DoubleClickNeedsTheClassStyleTimeAndPlace) {
  struct Case {
    UINT class_style;
    uint64_t gap_ms;
    int dx;
    bool dbl;
  } cases[] = {
      {CS_DBLCLKS, 100, 0, true},  {CS_DBLCLKS, 100, 2, true}, {CS_DBLCLKS, 100, 3, false},
      {CS_DBLCLKS, 600, 0, false}, {0, 100, 0, false},
  };
  for (const Case& c : cases) {
    HWND h = Make(WS_POPUP | WS_VISIBLE, 0, Rect(0, 0, 100, 100), nullptr, nullptr, c.class_style);
    Clear();
    hb_->Click(10, 10);
    hb_->AdvanceTime(c.gap_ms);
    hb_->Click(10 + c.dx, 10);
    EXPECT_EQ(Got({WM_LBUTTONDBLCLK}).size(), c.dbl ? 1u : 0u) << c.gap_ms << " " << c.dx;
    // The double click replaces the second button-down, so only the first click leaves a
    // WM_LBUTTONDOWN.
    EXPECT_EQ(Got({WM_LBUTTONDOWN}).size(), c.dbl ? 1u : 2u);
    DestroyWindow(h);
    // Lets the double-click time run out, so the last click of this case cannot pair with the
    // first of the next.
    hb_->AdvanceTime(1000);
  }
}

// As on Windows 10, the wheel goes to the window under the pointer, unfocused or not; over no
// window of ours it goes to the focus.
TEST_F(WinInput, WheelGoesToTheWindowUnderThePointerElseToTheFocus) {
  HWND back = Popup(Rect(0, 0, 500, 500));
  HWND front = Popup(Rect(600, 0, 700, 100));
  // The window made last took the focus. The third point, 550,700, lies in neither window, so its
  // wheel message must come here.
  ASSERT_EQ(GetFocus(), front);
  struct Case {
    POINT at;
    HWND want;
  } const cases[] = {{{50, 60}, back}, {{650, 50}, front}, {{550, 700}, front}};
  for (const Case& c : cases) {
    Clear();
    hb_->MoveMouse(c.at.x, c.at.y);
    hb_->Wheel(-WHEEL_DELTA);
    auto got = Got({WM_MOUSEWHEEL});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].hwnd, c.want);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(got[0].wparam), -120);
    // Wheel messages carry screen coordinates, unlike mouse moves: over front, 650,50 stays as it
    // is and does not become 50,50.
    EXPECT_EQ(got[0].lparam, MAKELPARAM(c.at.x, c.at.y));
  }
}

TEST_F(WinInput, ImplicitCaptureKeepsTheWindowWhileTheButtonIsHeld) {
  HWND a = Popup(Rect(100, 100, 200, 200));
  HWND b = Popup(Rect(300, 100, 400, 200));
  hb_->MoveMouse(150, 150);
  TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, a, 0};
  TrackMouseEvent(&tme);
  Clear();
  hb_->Press(0);
  EXPECT_EQ(GetCapture(), a);
  hb_->MoveMouse(50, 40);    // left and above: negative client coordinates
  hb_->MoveMouse(350, 150);  // over b, still a's
  auto moves = Got({WM_MOUSEMOVE});
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].hwnd, a);
  // 50 - 100 is -50. GET_X_LPARAM keeps the sign; LOWORD would read 65486.
  EXPECT_EQ(GET_X_LPARAM(moves[0].lparam), -50);
  EXPECT_EQ(GET_Y_LPARAM(moves[0].lparam), -60);
  EXPECT_EQ(moves[1].hwnd, a);
  EXPECT_TRUE(Got({WM_MOUSELEAVE}).empty());  // the leave waits for the release
  hb_->Release(0);
  EXPECT_EQ(GetCapture(), nullptr);
  // The release comes first and ends the capture; only then is the pointer found to be outside a,
  // and the pending leave sent.
  auto ups = Got({WM_LBUTTONUP, WM_MOUSELEAVE});
  ASSERT_EQ(ups.size(), 2u);
  EXPECT_EQ(ups[0].msg, UINT(WM_LBUTTONUP));
  EXPECT_EQ(ups[0].hwnd, a);
  EXPECT_EQ(ups[1].msg, UINT(WM_MOUSELEAVE));
  EXPECT_EQ(ups[1].hwnd, a);
  Clear();
  hb_->MoveMouse(360, 150);
  EXPECT_EQ(Got({WM_MOUSEMOVE}).at(0).hwnd, b);
}

TEST_F(WinInput, LeaveIsReportedOnceWhenThePointerLeavesWithoutButtons) {
  HWND a = Popup(Rect(100, 100, 200, 200));
  hb_->MoveMouse(150, 150);
  TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, a, 0};
  TrackMouseEvent(&tme);
  ProcessPendingMessages();
  EXPECT_TRUE(Got({WM_MOUSELEAVE}).empty());
  hb_->MoveMouse(10, 10);
  hb_->MoveMouse(11, 10);
  // One leave for two moves outside: the message uses up the tracking request, so a window that
  // wants another must ask again.
  EXPECT_EQ(Got({WM_MOUSELEAVE}).size(), 1u);
  // Tracking asked for while outside answers at once.
  Clear();
  TrackMouseEvent(&tme);
  ProcessPendingMessages();
  EXPECT_EQ(Got({WM_MOUSELEAVE}).size(), 1u);
}

TEST_F(WinInput, ExplicitCaptureSurvivesTheReleaseUntilReleased) {
  HWND a = Popup(Rect(100, 100, 200, 200));
  hb_->MoveMouse(150, 150);
  hb_->Press(0);
  // Called while the button still holds the implicit capture, this makes it explicit, so the
  // release below no longer ends it.
  SetCapture(a);
  hb_->Release(0);
  EXPECT_EQ(GetCapture(), a);
  Clear();
  hb_->MoveMouse(500, 500);
  EXPECT_EQ(Got({WM_MOUSEMOVE}).at(0).hwnd, a);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Sequence(a, {WM_CAPTURECHANGED}).size(), 1u);
}

TEST_F(WinInput, ClickActivatesUnlessTheWindowSaysNoActivate) {
  HWND main = Popup(Rect(0, 0, 100, 100));
  HWND menu = Popup(Rect(200, 0, 300, 100), 0, main,
                    [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                      // Refuses activation but does not eat the click, so the button messages
                      // still reach the menu.
                      if (m == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
                      return std::nullopt;
                    });
  SetActiveWindow(main);
  Clear();
  hb_->Click(250, 50);
  EXPECT_EQ(GetActiveWindow(), main);
  EXPECT_EQ(Sequence(menu, {WM_MOUSEACTIVATE, WM_LBUTTONDOWN, WM_LBUTTONUP}),
            (std::vector<UINT>{WM_MOUSEACTIVATE, WM_LBUTTONDOWN, WM_LBUTTONUP}));
  HWND other = Popup(Rect(400, 0, 500, 100));
  // Creating other made it active; main is put back so that the click itself has to change the
  // activation.
  SetActiveWindow(main);
  Clear();
  hb_->Click(450, 50);
  EXPECT_EQ(GetActiveWindow(), other);
  auto act = Got({WM_ACTIVATE});
  ASSERT_EQ(act.size(), 2u);
  // The window losing activation hears first, and WA_CLICKACTIVE tells the new one that the mouse
  // was the cause.
  EXPECT_EQ(act[0].hwnd, main);
  EXPECT_EQ(LOWORD(act[0].wparam), WA_INACTIVE);
  EXPECT_EQ(act[1].hwnd, other);
  EXPECT_EQ(LOWORD(act[1].wparam), WA_CLICKACTIVE);
  EXPECT_EQ(Sequence(nullptr, {WM_KILLFOCUS, WM_SETFOCUS}),
            (std::vector<UINT>{WM_KILLFOCUS, WM_SETFOCUS}));
}

TEST_F(WinInput, SwitchingApplicationsSendsActivateApp) {
  HWND h = Popup(Rect(0, 0, 100, 100));
  Clear();
  hb_->SwitchAway();
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  auto app = Got({WM_ACTIVATEAPP});
  ASSERT_EQ(app.size(), 1u);
  EXPECT_EQ(app[0].wparam, WPARAM(FALSE));
  hb_->SwitchBack(nullptr);
  EXPECT_EQ(GetActiveWindow(), h);
  // The record was not cleared after SwitchAway, so the last entry is the one from coming back.
  EXPECT_EQ(Got({WM_ACTIVATEAPP}).back().wparam, WPARAM(TRUE));
}

// Control with a letter gives the letter's place in the alphabet: C is 3 and Z is 26. Arrow keys
// give no character, and Alt with F arrives as a system key without WM_CHAR.
TEST_F(WinInput, KeysBecomeKeyAndCharMessages) {
  HWND h = Popup(Rect(0, 0, 100, 100));
  struct Case {
    std::vector<UINT> down;  // held in this order
    char16_t expected_char;  // 0: none
    UINT expected_msg;
  } cases[] = {
      {{VK_CONTROL, 'C'}, 3, WM_KEYDOWN}, {{VK_CONTROL, 'Z'}, 26, WM_KEYDOWN},
      {{VK_RETURN}, 13, WM_KEYDOWN},      {{VK_BACK}, 8, WM_KEYDOWN},
      {{VK_ESCAPE}, 27, WM_KEYDOWN},      {{VK_LEFT}, 0, WM_KEYDOWN},
      {{VK_MENU, 'F'}, 0, WM_SYSKEYDOWN},
  };
  for (const Case& c : cases) {
    Clear();
    for (UINT vk : c.down) hb_->KeyDown(vk);
    auto downs = Got({WM_KEYDOWN, WM_SYSKEYDOWN});
    // The held modifier leaves a key-down of its own, so the key under test is the last entry.
    ASSERT_FALSE(downs.empty());
    EXPECT_EQ(downs.back().msg, c.expected_msg);
    EXPECT_EQ(downs.back().wparam, WPARAM(c.down.back()));
    auto chars = Got({WM_CHAR});
    if (c.expected_char) {
      ASSERT_EQ(chars.size(), 1u);
      EXPECT_EQ(chars[0].wparam, WPARAM(c.expected_char));
      EXPECT_EQ(chars[0].hwnd, h);
    } else {
      EXPECT_TRUE(chars.empty());
    }
    // The sign bit of GetKeyState means down, hence the comparisons with zero.
    EXPECT_LT(GetKeyState(static_cast<int>(c.down.back())), 0);
    for (auto it = c.down.rbegin(); it != c.down.rend(); ++it) hb_->KeyUp(*it);
    EXPECT_GE(GetKeyState(static_cast<int>(c.down.back())), 0);
  }
}

TEST_F(WinInput, TextArrivesAsUtf16CodeUnits) {
  Popup(Rect(0, 0, 100, 100));
  Clear();
  hb_->Type(u"\u00e4\U0001F600");
  auto chars = Got({WM_CHAR});
  // Two characters but three messages: U+1F600 lies beyond 16 bits and is sent as the surrogates
  // D83D and DE00.
  ASSERT_EQ(chars.size(), 3u);
  EXPECT_EQ(chars[0].wparam, 0xE4u);
  EXPECT_EQ(chars[1].wparam, 0xD83Du);
  EXPECT_EQ(chars[2].wparam, 0xDE00u);
}

TEST_F(WinInput, KeyRepeatAndToggleState) {
  Popup(Rect(0, 0, 100, 100));
  Clear();
  hb_->KeyDown('A');
  hb_->KeyDown('A');
  hb_->KeyUp('A');
  auto keys = Got({WM_KEYDOWN, WM_KEYUP});
  ASSERT_EQ(keys.size(), 3u);
  // Bit 30 says whether the key was already down, and bit 31 is set on a release.
  EXPECT_EQ((keys[0].lparam >> 30) & 1, 0);
  EXPECT_EQ((keys[1].lparam >> 30) & 1, 1);  // already down: a repeat
  EXPECT_EQ((static_cast<uint32_t>(keys[2].lparam) >> 31) & 1, 1u);
  // The low bit flips on a fresh press but not on a repeat, so two key-downs leave it at 1 and the
  // next real press returns it to 0.
  EXPECT_EQ(GetKeyState('A') & 1, 1);
  hb_->KeyDown('A');
  EXPECT_EQ(GetKeyState('A') & 1, 0);
}

TEST_F(WinInput, PreDispatchHookSeesInputFirstAndCanEatIt) {
  HWND h = Popup(Rect(0, 0, 100, 100));
  std::vector<UINT> seen;
  // Returning true eats the message before it reaches a window or is turned into a character.
  SetPreDispatchHook([&](MSG& m) {
    seen.push_back(m.message);
    return m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE;
  });
  Clear();
  hb_->KeyDown(VK_ESCAPE);
  hb_->KeyDown(VK_RETURN);
  PostMessage(h, WM_USER + 1, 0, 0);
  ProcessPendingMessages();
  EXPECT_EQ(seen, (std::vector<UINT>{WM_KEYDOWN, WM_KEYDOWN, WM_CHAR, WM_USER + 1}));
  // The eaten Escape produced neither its key message nor its character.
  EXPECT_EQ(Sequence(h, {WM_KEYDOWN, WM_CHAR, WM_USER + 1}),
            (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_USER + 1}));
  EXPECT_EQ(Got({WM_CHAR}).at(0).wparam, WPARAM(13));
  // The hook refers to the local vector seen, so it must be removed before the test returns.
  SetPreDispatchHook(nullptr);
}

TEST_F(WinInput, DisabledWindowsGetNoInput) {
  HWND h = Popup(Rect(0, 0, 100, 100));
  EnableWindow(h, FALSE);
  Clear();
  hb_->Click(50, 50);
  hb_->KeyDown('A');
  EXPECT_TRUE(Got({WM_LBUTTONDOWN, WM_KEYDOWN}).empty());
}

// The window spans 100 to 300, so 101 and 298 fall on its sizing border and 150 inside it.
// Opposite corners share a diagonal cursor: top left and bottom right give IDC_SIZENWSE.
TEST_F(WinInput, CursorFollowsTheHitTestAndSetCursor) {
  struct Case {
    POINT at;
    UINT cursor;
  } cases[] = {
      {{150, 150}, IDC_ARROW},    {{101, 150}, IDC_SIZEWE},   {{298, 150}, IDC_SIZEWE},
      {{150, 101}, IDC_SIZENS},   {{150, 298}, IDC_SIZENS},   {{101, 101}, IDC_SIZENWSE},
      {{298, 298}, IDC_SIZENWSE}, {{298, 101}, IDC_SIZENESW}, {{101, 298}, IDC_SIZENESW},
  };
  HWND h = Make(WS_POPUP | WS_VISIBLE | WS_THICKFRAME, 0, Rect(100, 100, 300, 300));
  for (const Case& c : cases) {
    hb_->MoveMouse(c.at.x, c.at.y);
    EXPECT_EQ(hb_->CursorShown(), c.cursor) << c.at.x << "," << c.at.y;
    EXPECT_EQ(hb_->CursorWindow(), h);
  }
  // A window that sets its own cursor keeps it.
  HWND edit = Popup(Rect(400, 0, 500, 100), 0, nullptr,
                    [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                      if (m != WM_SETCURSOR) return std::nullopt;
                      SetCursor(LoadCursor(nullptr, IDC_IBEAM));
                      // TRUE marks the message as handled, so default processing does not put the
                      // class cursor back over the I-beam.
                      return TRUE;
                    });
  (void)edit;
  for (UINT id : {IDC_CROSS, IDC_HAND}) EXPECT_NE(LoadCursor(nullptr, id), nullptr);
  hb_->MoveMouse(450, 50);
  EXPECT_EQ(hb_->CursorShown(), IDC_IBEAM);
}

}  // namespace
}  // namespace vt::win::testing
