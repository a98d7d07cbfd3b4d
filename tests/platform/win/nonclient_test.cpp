// The non-client protocol the layer synthesises, and system move and size with the mouse.
#include "win_fixture.h"

namespace vt::win::testing {
namespace {

using WinNonClient = WinTest;

TEST_F(WinNonClient, DefaultHitTestOfAFramedWindow) {
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, Rect(100, 100, 400, 300));
  struct Case {
    POINT p;
    LRESULT hit;
  } cases[] = {
      {{200, 200}, HTCLIENT},     {{200, 115}, HTCAPTION},     {{101, 200}, HTLEFT},
      {{398, 200}, HTRIGHT},      {{200, 101}, HTTOP},         {{200, 298}, HTBOTTOM},
      {{101, 101}, HTTOPLEFT},    {{398, 298}, HTBOTTOMRIGHT}, {{398, 101}, HTTOPRIGHT},
      {{101, 298}, HTBOTTOMLEFT}, {{50, 50}, HTNOWHERE},
  };
  // The points are screen coordinates in a window spanning 100 to 400 by 100 to 300, so 101 and
  // 398 lie just inside its edges. Where two edges meet the corner wins, and at the top the sizing
  // edge (y = 101) wins over the caption (y = 115).
  for (const Case& c : cases)
    EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(c.p.x, c.p.y)), c.hit)
        << c.p.x << "," << c.p.y;
}

TEST_F(WinNonClient, FrameMessagesReachAWindowThatDrawsItsOwnFrame) {
  // Captured by reference, so the test can later change what the window says about the same area.
  LRESULT own_hit = HTCAPTION;
  HWND h = Make(WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, Rect(0, 0, 200, 100), nullptr,
                [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                  if (m == WM_NCHITTEST) return own_hit;
                  // Answering WM_NCLBUTTONDOWN keeps the default from starting a system move,
                  // which would take the release; that is why WM_NCLBUTTONUP arrives below.
                  if (m == WM_NCPAINT || m == WM_NCLBUTTONDOWN) return 0;
                  // TRUE lets the change of activation go ahead.
                  if (m == WM_NCACTIVATE) return TRUE;
                  return std::nullopt;
                });
  ProcessPendingMessages();
  EXPECT_EQ(Sequence(h, {WM_NCPAINT}).size(), 1u);
  Clear();
  hb_->MoveMouse(50, 50);
  // TME_NONCLIENT asks for WM_NCMOUSELEAVE rather than the client area's leave message.
  TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE | TME_NONCLIENT, h, 0};
  TrackMouseEvent(&tme);
  hb_->Press(0);
  hb_->Release(0);
  auto got = Got({WM_NCMOUSEMOVE, WM_NCLBUTTONDOWN, WM_NCLBUTTONUP});
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].wparam, WPARAM(HTCAPTION));
  EXPECT_EQ(got[1].lparam, MAKELPARAM(50, 50));  // screen coordinates
  EXPECT_EQ(GetCapture(), nullptr);              // no implicit capture outside the client
  own_hit = HTCLIENT;
  hb_->MoveMouse(60, 50);
  // The pointer is still over the window, but the hit is now HTCLIENT, so it has left the
  // non-client area and the tracked leave is due.
  EXPECT_EQ(Got({WM_NCMOUSELEAVE}).size(), 1u);
  EXPECT_EQ(Got({WM_MOUSEMOVE}).size(), 1u);
  HWND other = Popup(Rect(300, 0, 400, 100));
  (void)other;
  auto act = Got({WM_NCACTIVATE});
  ASSERT_EQ(act.size(), 2u);
  // The window that loses activation hears of it first.
  EXPECT_EQ(act[0].hwnd, h);
  EXPECT_EQ(act[0].wparam, WPARAM(FALSE));
}

TEST_F(WinNonClient, CaptionDragMovesTheWindowThroughSystemMove) {
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, Rect(100, 100, 400, 300));
  hb_->MoveMouse(200, 110);
  hb_->Press(0);
  EXPECT_TRUE(hb_->Dragging());
  hb_->MoveMouse(230, 150);
  hb_->Release(0);
  EXPECT_FALSE(hb_->Dragging());
  RECT r;
  GetWindowRect(h, &r);
  // The pointer went from (200, 110) to (230, 150), so the window moves by 30 and 40 and keeps its
  // size.
  EXPECT_EQ(r, Rect(130, 140, 430, 340));
  // The release ended the drag, and the key state must still show the button as up.
  EXPECT_EQ(GetKeyState(VK_LBUTTON) & 0x8000, 0);
  auto sc = Got({WM_SYSCOMMAND});
  ASSERT_EQ(sc.size(), 1u);
  // The low four bits of the command carry the hit code: SC_MOVE is 0xF010 and HTCAPTION is 2,
  // giving 0xF012.
  EXPECT_EQ(sc[0].wparam, SC_MOVE | HTCAPTION);
}

TEST_F(WinNonClient, ReleaseCaptureAndSystemMoveFromTheClientArea) {
  // What a borderless self-drawn window does to let its caption band drag it.
  HWND h = Popup(Rect(0, 0, 200, 100), 0, nullptr,
                 [](HWND self, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
                   if (m == WM_MOUSEMOVE && (w & MK_LBUTTON)) {
                     // A press in the client area captures the mouse, and the system move needs it
                     // released first.
                     ReleaseCapture();
                     SendMessage(self, WM_SYSCOMMAND, 0xF012, 0);
                     return 0;
                   }
                   return std::nullopt;
                 });
  hb_->MoveMouse(10, 10);
  hb_->Press(0);
  hb_->MoveMouse(12, 10);  // starts the drag, which keeps this first step
  RECT r;
  GetWindowRect(h, &r);
  // The offset counts from the press at x = 10, not from where the move began, so the step to 12
  // is kept.
  EXPECT_EQ(r, Rect(2, 0, 202, 100));
  // A second system move within the same press (a window asking again on a later move)
  // changes nothing: one press, one move.
  SendMessage(h, WM_SYSCOMMAND, 0xF012, 0);
  hb_->MoveMouse(52, 30);
  hb_->Release(0);
  GetWindowRect(h, &r);
  // Still measured from the press: 52 - 10 = 42 and 30 - 10 = 20. A second start would have moved
  // that anchor.
  EXPECT_EQ(r, Rect(42, 20, 242, 120));
}

TEST_F(WinNonClient, EdgeDragResizesThroughSystemSize) {
  HWND h = Make(WS_POPUP | WS_VISIBLE | WS_THICKFRAME, 0, Rect(100, 100, 300, 300));
  hb_->MoveMouse(299, 200);
  hb_->Press(0);
  hb_->MoveMouse(349, 220);
  hb_->Release(0);
  RECT r;
  GetWindowRect(h, &r);
  // Only the right edge was grabbed, so the 50 across count and the 20 down are ignored.
  EXPECT_EQ(r, Rect(100, 100, 350, 300));
  // WM_SIZE carries the client size, and the sizing frame takes 16 off each dimension: 234 by 184.
  EXPECT_EQ(Got({WM_SIZE}).back().lparam, MAKELPARAM(250 - 16, 200 - 16));
}

TEST_F(WinNonClient, SizeDragKeepsTheTrackSizesTheWindowAsksFor) {
  HWND h = Make(WS_POPUP | WS_VISIBLE | WS_THICKFRAME, 0, Rect(100, 100, 300, 300), nullptr,
                [](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
                  if (m != WM_GETMINMAXINFO) return std::nullopt;
                  auto* mmi = reinterpret_cast<MINMAXINFO*>(l);
                  mmi->ptMinTrackSize = POINT{150, 120};
                  mmi->ptMaxTrackSize = POINT{260, 400};
                  return 0;
                });
  struct Case {
    POINT grab, to;
    RECT expected;
  } cases[] = {
      {{299, 200}, {400, 200}, Rect(100, 100, 360, 300)},  // right edge, held at the maximum
      {{101, 200}, {250, 200}, Rect(150, 100, 300, 300)},  // left edge, held at the minimum
      {{200, 101}, {200, 350}, Rect(100, 180, 300, 300)},  // top edge, held at the minimum
  };
  for (const Case& c : cases) {
    // Each case starts from the same rectangle, as the drag before it left the window changed.
    MoveWindow(h, 100, 100, 200, 200, TRUE);
    hb_->MoveMouse(c.grab.x, c.grab.y);
    hb_->Press(0);
    hb_->MoveMouse(c.to.x, c.to.y);
    hb_->Release(0);
    RECT r;
    GetWindowRect(h, &r);
    // The edge opposite the grabbed one stays put. Dragging right asks for a width of 301, held at
    // 260: 100 + 260 = 360. Dragging left asks for 51, held at 150: 300 - 150 = 150. Dragging the
    // top would turn the height negative, held at 120: 300 - 120 = 180.
    EXPECT_EQ(r, c.expected) << c.grab.x << "," << c.grab.y;
  }
}

TEST_F(WinNonClient, CaptionDoubleClickMaximisesAndRestores) {
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, Rect(100, 100, 400, 300));
  hb_->MoveMouse(200, 110);
  hb_->Press(0);
  hb_->Release(0);
  // The pointer has not moved and the clock was not advanced since the first press, so this one
  // counts as a double click.
  hb_->Press(0);
  hb_->Release(0);
  EXPECT_TRUE(IsZoomed(h));
  EXPECT_EQ(Got({WM_NCLBUTTONDBLCLK}).size(), 1u);
}

}  // namespace
}  // namespace vt::win::testing
