// The classic skinned form's mouse: hit test, resizing by the edges, moving by the caption,
// the logo's click and the caption's double click.
#include "platform/win/window.h"
#include "ui/skin/vell_form.h"

namespace vt::skin {

using namespace classlib;
using namespace win;

namespace {

// Thickness in pixels of the band along the form's edges that takes a resize.
constexpr int kEdge = 4;

// Anything but an edge or a corner gives crDefault. ResizeByMouse and DragWindow rely on that and
// read any other cursor as the pointer being over an edge.
TCursor CursorFor(LRESULT hit) {
  switch (hit) {
    case HTLEFT:
    case HTRIGHT:
      return crSizeWE;
    case HTTOP:
    case HTBOTTOM:
      return crSizeNS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
      return crSizeNWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
      return crSizeNESW;
  }
  return crDefault;
}

bool IsOneOf(LRESULT hit, std::initializer_list<LRESULT> codes) {
  for (LRESULT c : codes)
    if (hit == c) return true;
  return false;
}

}  // namespace

// The grip is tested before the edges and the corners before the sides, because a corner point
// also satisfies both side tests. In a form 300 wide and 200 high, the point 2, 2 gives HTTOPLEFT,
// 2, 100 gives HTLEFT and 297, 100 gives HTRIGHT.
LRESULT TVellForm::HitTestAt(int x, int y) const {
  if (!SupportResize) return HTCLIENT;
  const int w = host_ ? host_->Width() : Width(), h = host_ ? host_->Height() : Height();
  if (grip_rect_.right != -1 && grip_rect_.Contains({x, y})) return HTBOTTOMRIGHT;
  const bool left = x <= kEdge, right = x >= w - kEdge, top = y <= kEdge, bottom = y >= h - kEdge;
  if (left && top) return HTTOPLEFT;
  if (right && top) return HTTOPRIGHT;
  if (left && bottom) return HTBOTTOMLEFT;
  if (right && bottom) return HTBOTTOMRIGHT;
  if (left) return HTLEFT;
  if (top) return HTTOP;
  if (right) return HTRIGHT;
  if (bottom) return HTBOTTOM;
  return HTCLIENT;
}

bool TVellForm::SizeFits(int w, int h) const {
  const RECT screen = GetScreenRect();
  // A maximum of 0 means no constraint, and the screen's size is the limit then. The minimum is
  // the larger of the skin's own and the constraint.
  const int max_w = Constraints.MaxWidth ? Constraints.MaxWidth : screen.right - screen.left;
  const int max_h = Constraints.MaxHeight ? Constraints.MaxHeight : screen.bottom - screen.top;
  const int min_w = std::max(min_size_.cx, Constraints.MinWidth);
  const int min_h = std::max(min_size_.cy, Constraints.MinHeight);
  return min_w <= w && w <= max_w && min_h <= h && h <= max_h;
}

void TVellForm::MouseMove(TShiftState shift, int x, int y) {
  TCustomControl::MouseMove(shift, x, y);
  logo_hot_ = logo_rect_.right != -1 && logo_rect_.Contains({x, y});
  // Over the logo a move neither resizes nor drags, so that pressing it can end as a click.
  if (logo_hot_) return;
  if (SupportResize && state_ != TVellFormState::QorMax && ResizeByMouse(shift, x, y)) return;
  if (shift.Contains(TShiftStateItem::ssLeft)) DragWindow(x, y);
}

// True when the move was the resize's.
bool TVellForm::ResizeByMouse(TShiftState shift, int x, int y) {
  // With the button up, the move only records the edge under the pointer. A later drag keeps that
  // hit_code_, so it goes on resizing the same edge after the pointer has left the band.
  if (!shift.Contains(TShiftStateItem::ssLeft)) {
    hit_code_ = HitTestAt(x, y);
    SetCursor(CursorFor(hit_code_));
    return Cursor() != crDefault;
  }
  if (hit_code_ == HTCLIENT || !host_) return false;
  bool changed = false;
  // Each direction is checked and applied on its own, so a corner drag still changes the height
  // when the width has reached its limit.
  auto apply = [&](bool fits, auto change) {
    if (!fits) return;
    user_sizing_ = true;
    change();
    changed = true;
  };
  const int w = host_->Width(), h = host_->Height();
  // The left edge follows the pointer and the right one stays: with a width of 300 and x at -10,
  // the host moves 10 to the left and becomes 310 wide.
  if (IsOneOf(hit_code_, {HTLEFT, HTTOPLEFT, HTBOTTOMLEFT}))
    apply(SizeFits(w - x, h),
          [&] { host_->SetBounds(host_->Left() + x, host_->Top(), w - x, host_->Height()); });
  if (IsOneOf(hit_code_, {HTRIGHT, HTTOPRIGHT, HTBOTTOMRIGHT}))
    apply(SizeFits(x, h), [&] { host_->SetWidth(x); });
  // The width is read from the host again, because the horizontal step may just have changed it.
  if (IsOneOf(hit_code_, {HTTOP, HTTOPLEFT, HTTOPRIGHT}))
    apply(SizeFits(host_->Width(), h - y),
          [&] { host_->SetBounds(host_->Left(), host_->Top() + y, host_->Width(), h - y); });
  if (IsOneOf(hit_code_, {HTBOTTOM, HTBOTTOMLEFT, HTBOTTOMRIGHT}))
    apply(SizeFits(host_->Width(), y), [&] { host_->SetHeight(y); });
  if (changed) {
    // user_sizing_ is still set during this call and is cleared only after it.
    Resized(host_->Width(), host_->Height());
    user_sizing_ = false;
  }
  return true;
}

void TVellForm::DragWindow(int x, int y) {
  if (!CanMove || !host_ || state_ != TVellFormState::QorNormal || Cursor() != crDefault) return;
  if (!CanMoveAny && (!caption_rect_.Contains({x, y}) || logo_pressed_)) return;
  // The mouse capture from the button press has to go first, or the system's move loop started
  // below would not get the mouse.
  ReleaseCapture();
  SetCaptureControl(nullptr);
  SendMessage(host_->Handle(), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
}

void TVellForm::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button == TMouseButton::mbLeft && logo_hot_) logo_pressed_ = true;
}

void TVellForm::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseUp(button, shift, x, y);
  if (!logo_pressed_) return;
  logo_pressed_ = false;
  // The click counts only when the button is released while the pointer is still over the logo.
  if (logo_hot_ && OnLogoClick) OnLogoClick(this);
}

void TVellForm::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_ERASEBKGND:
      // A result of 1 tells Windows that the background is erased, which avoids a flash before
      // Paint copies the finished bitmap.
      m.Result = 1;
      return;
    case CM_MOUSELEAVE:
      TCustomControl::WndProc(m);
      if (Cursor() != crDefault) SetCursor(crDefault);
      return;
    case WM_LBUTTONDBLCLK: {
      const TPoint p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
      if (!logo_hot_ && Has(TVellFormBtn::VbiMaximize) && caption_rect_.Contains(p)) {
        if (state_ == TVellFormState::QorMax)
          Restore();
        else
          Maximize();
      }
      break;
    }
  }
  TCustomControl::WndProc(m);
}

}  // namespace vt::skin
