/*
 * Runs the picker's window around CatchModel. Show takes the picture, freezes it in the model and
 * brings up the window; WindowProc then turns mouse and key messages into model calls. Act
 * repaints what the model marks as changed and closes the picker on a final result. Close ends the
 * modal loop that ShowModal waits in.
 */
#include "services/frm_catch.h"

namespace vt::services {

using namespace win;

namespace {

constexpr UINT_PTR kShowTimer = 1;

CatchButton ButtonOf(UINT msg) {
  switch (msg) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      return CatchButton::kRight;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      return CatchButton::kMiddle;
    default:
      return CatchButton::kLeft;
  }
}

}  // namespace

// The window starts hidden, as WS_POPUP alone does not make it visible. Its procedure captures
// this, so the object must stay where it is while the window lives.
TFrmCatch::TFrmCatch(ScreenGrabber grabber) : grabber_(std::move(grabber)) {
  const RECT screen = GetScreenRect();
  hwnd_ = CreateWindowEx(
      WS_EX_TOPMOST, u"FrmCatch", WS_POPUP, 0, 0, screen.Width(), screen.Height(), nullptr,
      [this](HWND h, UINT m, WPARAM w, LPARAM l) { return WindowProc(h, m, w, l); });
}

TFrmCatch::~TFrmCatch() {
  if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

void TFrmCatch::Show() {
  const RECT screen = GetScreenRect();
  const RECT area{0, 0, screen.Width(), screen.Height()};
  gdi::Surface picture = grabber_(area);
  // Frame and window must be equal in size, because mouse and paint coordinates are used on the
  // frame unchanged.
  if (picture.Width() != area.Width() || picture.Height() != area.Height()) {
    picture.Resize(area.Width(), area.Height());
  }
  // The picture is taken before ShowWindow, otherwise the picker could appear in its own capture.
  model_.Freeze(picture);
  result_ = 0;
  MoveWindow(hwnd_, 0, 0, area.Width(), area.Height(), FALSE);
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
  SetFocus(hwnd_);
  // The picture is shown a moment later, once the window stands.
  SetTimer(hwnd_, kShowTimer, 10);
}

int TFrmCatch::ShowModal() {
  Show();
  const LRESULT r = RunModalLoop(hwnd_);
  // If the loop ended without Close, result_ is still 0; everything but kCatchOk then counts as
  // cancelled.
  if (!result_) result_ = r == kCatchOk ? kCatchOk : kCatchCancel;
  ShowWindow(hwnd_, SW_HIDE);
  return result_;
}

void TFrmCatch::Close(int result) {
  result_ = result;
  ReleaseCapture();
  KillTimer(hwnd_, kShowTimer);
  EndModalLoop(hwnd_, result);
}

void TFrmCatch::Act(CatchResult result) {
  // Painted before closing, so the outline removed by MouseUp also leaves the window.
  ShowChanges();
  if (result == CatchResult::kPicked) Close(kCatchOk);
  if (result == CatchResult::kCancelled) Close(kCatchCancel);
}

void TFrmCatch::ShowChanges() {
  const gdi::Rect& dirty = model_.Dirty();
  if (dirty.IsEmpty()) return;
  InvalidateRect(hwnd_, &dirty, FALSE);
  // Paints at once instead of waiting for the message queue to run dry, so the outline keeps up
  // with the pointer.
  UpdateWindow(hwnd_);
}

// Whatever part of the window needs it is painted from the frame, so the picture comes back
// when the window is uncovered.
void TFrmCatch::Paint() {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd_, &ps);
  if (!dc) return;
  std::unique_ptr<gdi::Canvas> canvas = CanvasFor(dc);
  const RECT& r = ps.rcPaint;
  canvas->BitBlt(r.left, r.top, r.Width(), r.Height(), model_.Frame().Surface(), r.left, r.top);
  EndPaint(hwnd_, &ps);
}

LRESULT TFrmCatch::WindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  const int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
  switch (msg) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Claims the background is erased, which avoids a flash before Paint covers it.
      return 1;
    case WM_SETCURSOR:
      SetCursor(LoadCursor(nullptr, IDC_CROSS));
      return TRUE;
    case WM_TIMER:
      if (wp != kShowTimer) break;
      // Stopped at the first tick, since the timer is needed only once.
      KillTimer(h, kShowTimer);
      InvalidateRect(h, nullptr, FALSE);
      UpdateWindow(h);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // Capture keeps moves and the release coming when the pointer leaves the window.
      SetCapture(h);
      model_.MouseDown(ButtonOf(msg), x, y);
      return 0;
    case WM_MOUSEMOVE:
      if (wp & MK_LBUTTON) {
        model_.MouseMove(x, y);
        ShowChanges();
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP:
      // On a release wp holds the buttons still down, so capture ends only with the last of them.
      if (!(wp & (MK_LBUTTON | MK_MBUTTON | MK_RBUTTON))) ReleaseCapture();
      Act(model_.MouseUp(ButtonOf(msg), x, y));
      return 0;
    case WM_CHAR:
      Act(model_.KeyPressed(static_cast<char16_t>(wp)));
      return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace vt::services
