// The click-through layered window that shows the classic form's outer border.
#include "platform/win/window.h"
#include "ui/skin/vell_form.h"

namespace vt::skin {

using namespace classlib;
using namespace win;

TBorderForm::TBorderForm(TCustomForm* host) : TForm(host), host_(host) {
  SetBorderStyle(TFormBorderStyle::bsNone);
}

void TBorderForm::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  // The host's window owns this one, so Windows keeps the border above it in the z-order and hides
  // it when the host is minimised. WS_EX_TOOLWINDOW keeps it off the taskbar.
  params.owner = host_->Handle();
  params.ex_style |= WS_EX_TOOLWINDOW;
}

void TVellForm::ShowBorder() {
  if (!exborder_ || state_ != TVellFormState::QorNormal || !host_) return;
  if (!border_) {
    border_ = new TBorderForm(host_);
    const HWND h = border_->Handle();
    const DWORD ex = static_cast<DWORD>(GetWindowLongPtr(h, GWL_EXSTYLE));
    // UpdateLayeredWindow works only on a window with WS_EX_LAYERED, so the style is set before
    // the first UpdateBorder. WS_EX_TRANSPARENT beside it lets the mouse reach the windows
    // beneath.
    SetWindowLongPtr(h, GWL_EXSTYLE, ex | WS_EX_LAYERED | WS_EX_TRANSPARENT);
  }
  if (border_shown_) return;
  // border_back_ is larger than the form by ShadowWidth on each side, so the window starts that
  // much up and left: with a ShadowWidth of 5 and the host at 100, 80 it stands at 95, 75.
  border_->SetBounds(host_->Left() - ShadowWidth, host_->Top() - ShadowWidth, border_back_->Width(),
                     border_back_->Height());
  UpdateBorder();
  ShowWindow(border_->Handle(), SW_SHOWNOACTIVATE);
  border_shown_ = true;
}

void TVellForm::UpdateBorder() {
  if (!border_) return;
  const HWND h = border_->Handle();
  const SIZE size{border_back_->Width(), border_back_->Height()};
  border_->SetBounds(border_->Left(), border_->Top(), size.cx, size.cy);
  const POINT dst{border_->Left(), border_->Top()}, src{0, 0};
  // AC_SRC_ALPHA takes the opacity from the bitmap's own pixels, and 255 adds no fading on top.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  UpdateLayeredWindow(h, &dst, &size, &border_back_->Surface(), &src, 0, &blend, ULW_ALPHA);
}

void TVellForm::MoveBorder(int x, int y) {
  if (!border_) return;
  border_->SetBounds(x - ShadowWidth, y - ShadowWidth, border_back_->Width(),
                     border_back_->Height());
  UpdateBorder();
}

void TVellForm::HideBorder() {
  if (!border_) return;
  border_shown_ = false;
  ShowWindow(border_->Handle(), SW_HIDE);
}

}  // namespace vt::skin
