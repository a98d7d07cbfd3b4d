// The caption-button actions and the mouse on the form's own surface: the logo with its hint
// and click, dragging by the caption, the caption double click and leaving the form.
#include "classlib/application.h"
#include "platform/win/sizing_hit.h"
#include "platform/win/window.h"
#include "ui/direct/direct_form.h"
#include "ui/skin/popup_menu.h"

namespace vt::direct {

using namespace win;
using classlib::Application;
using classlib::TMouseButton;
using classlib::TShiftState;

void TVellDirectForm::CloseAction() {
  if (!host_) return;
  // The close query is asked for the application's main form or when in_dll_ is set; other hosts
  // close without it. With no handler the answer stays true.
  const bool ask = in_dll_ || (Application && Application->MainForm() == host_);
  if (ask) {
    bool can_close = true;
    if (OnVellCloseQuery) OnVellCloseQuery(this, can_close);
    if (!can_close) return;
  }
  host_->Close();
}

void TVellDirectForm::MaximizeAction() {
  if (!host_) return;
  paint_lock_ = true;
  SendMessage(host_->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  // The send returns after the host has handled the command, and HostSized clears the lock itself
  // when the size changes. This line covers a command that brought no WM_SIZE.
  paint_lock_ = false;
  if (OnVellFormMax) OnVellFormMax(this);
}

void TVellDirectForm::RestoreAction() {
  if (!host_) return;
  SendMessage(host_->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
  if (OnVellFormRestore) OnVellFormRestore(this);
}

void TVellDirectForm::MinimizeAction() {
  if (!host_) return;
  SendMessage(host_->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  if (OnMinSize) OnMinSize(this);
}

void TVellDirectForm::SetBtnPopuMenu(skin::TVellPopupMenu* menu) {
  popup_menu_ = menu;
  // The menu is not owned; this request lets Notification reset the pointer when the menu goes
  // away.
  if (menu) menu->FreeNotification(this);
}

void TVellDirectForm::MenuAction() {
  TVDFButton* b = Button(CaptionButton::Menu);
  // The handler runs before popup_menu_ is read, so it can still assign or clear the menu that is
  // about to open.
  if (OnBtnMenuClick) OnBtnMenuClick(b);
  if (!popup_menu_ || !b) return;
  const classlib::TPoint at = ClientToScreen({b->FormRect().left, b->FormRect().bottom});
  popup_menu_->Popup(at.x, at.y);
}

void TVellDirectForm::SkinAction() {
  if (OnBtnSkinClick) OnBtnSkinClick(Button(CaptionButton::Skin));
}

// Over the logo the move ends here: neither the move event nor a drag follows.
void TVellDirectForm::MouseMove(TShiftState shift, int x, int y) {
  TCustomControl::MouseMove(shift, x, y);
  if (logo_rect_.Contains({x, y})) {
    LogoEntered(x, y);
    return;
  }
  LogoLeft();
  if (OnVellFormMouseMove) OnVellFormMouseMove(this, shift, x, y);
  if (shift.Contains(classlib::TShiftStateItem::ssLeft)) DragMove(x, y);
}

void TVellDirectForm::LogoEntered(int x, int y) {
  // Acts on the first move inside the logo only; otherwise each mouse move would activate the hint
  // again.
  if (logo_hot_) return;
  logo_hot_ = true;
  if (logo_hint_.empty()) return;
  SetHint(logo_hint_);
  SetShowHint(true);
  if (Application) Application->ActivateHint(ClientToScreen({x, y}));
}

void TVellDirectForm::LogoLeft() {
  if (!logo_hot_) return;
  logo_hot_ = false;
  // A hint that someone else has set in the meantime is left alone.
  if (Hint() != logo_hint_) return;
  SetHint({});
  SetShowHint(false);
  if (Application) Application->CancelHint();
}

// A resizable form is sized by its frame: the shadow margin and a few pixels inside it grip
// the edges, a little more the corners.
LRESULT TVellDirectForm::SizingEdge(LPARAM screen_point) const {
  if (!support_resize_ || !host_ || !host_->HasOwnWindow() || HostMaximized()) return HTNOWHERE;
  // The casts keep the sign: on a monitor left of the primary one x can be negative, and a low
  // word of 0xFFF6 has to read as -10, not 65526.
  const classlib::TPoint p = host_->ScreenToClient(
      {static_cast<int16_t>(LOWORD(screen_point)), static_cast<int16_t>(HIWORD(screen_point))});
  // With a shadow margin of 10 the edges grip 14 pixels deep and the corners 22.
  const int grip = alpha_width_ + 4;
  return win::SizingHit(RECT{0, 0, host_->Width(), host_->Height()}, POINT{p.x, p.y}, grip,
                        grip + 8);
}

void TVellDirectForm::DragMove(int x, int y) {
  // can_move_any_ lifts the caption limit but not can_move_, and a press that began on the logo
  // does not drag.
  if (!can_move_ || !host_ || logo_pressed_) return;
  if (!can_move_any_ && !caption_rect_.Contains({x, y})) return;
  // The pressed button gave this control the mouse capture, and the system's move loop needs it.
  // The send below returns when the drag is over.
  ReleaseCapture();
  SendMessage(host_->Handle(), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
}

void TVellDirectForm::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button == TMouseButton::mbLeft && logo_hot_) logo_pressed_ = true;
}

// A logo click needs both press and release over the logo; releasing elsewhere just forgets the
// press.
void TVellDirectForm::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseUp(button, shift, x, y);
  if (!logo_pressed_) return;
  logo_pressed_ = false;
  if (logo_hot_ && OnLogoClick) OnLogoClick(this);
}

void TVellDirectForm::MouseLeft() {
  if (!Hint().empty()) {
    SetHint({});
    SetShowHint(false);
    if (Application) Application->CancelHint();
  }
  if (OnVellFormLeave) OnVellFormLeave(this);
}

// True means the message is used up and WndProc stops there; false lets it pass as an ordinary
// double click, as when the form has no maximise button.
bool TVellDirectForm::DoubleClick(const classlib::TMessage& m) {
  if (!form_btns_.Contains(TVellFormBtn::VbiMaximize)) return false;
  const classlib::TPoint p{static_cast<int16_t>(LOWORD(m.LParam)),
                           static_cast<int16_t>(HIWORD(m.LParam))};
  if (!caption_rect_.Contains(p)) return false;
  if (HostMaximized())
    RestoreAction();
  else
    MaximizeAction();
  return true;
}

}  // namespace vt::direct
