/*
 * Sets up the window of a menu level and answers the messages that decide activation and closing.
 * Messages that WndProc does not answer outright go on to TForm. The form does not own menu_, and
 * Retire clears it, so messages arriving before the form is freed no longer reach the menu.
 */
#include "ui/skin/menu_form.h"

#include "platform/win/window.h"
#include "ui/skin/popup_menu.h"

namespace vt::skin {

using namespace win;
using classlib::TCustomForm;

TVellMenuForm::TVellMenuForm(classlib::TComponent* owner, TVellPopupMenu* menu, bool activates)
    : TForm(owner), menu_(menu), activates_(activates) {
  SetBorderStyle(classlib::TFormBorderStyle::bsNone);
  SetPosition(classlib::TPosition::poDesigned);
  SetFormStyle(classlib::TFormStyle::fsStayOnTop);
}

void TVellMenuForm::CreateParams(classlib::TCreateParams& p) {
  TForm::CreateParams(p);
  p.ex_style |= WS_EX_LAYERED;
  if (!activates_) p.ex_style |= WS_EX_NOACTIVATE;
  if (auto* form = dynamic_cast<TCustomForm*>(Owner())) p.owner = form->Handle();
}

void TVellMenuForm::ShowNoActivate() {
  InitVisible(true);
  ShowWindow(Handle(), SW_SHOWNOACTIVATE);
}

void TVellMenuForm::Retire() {
  // The pointer and the handlers go first, because hiding the window can send messages that would
  // call back into the menu.
  menu_ = nullptr;
  OnDeactivate = nullptr;
  OnMouseMove = nullptr;
  OnMouseDown = nullptr;
  OnMouseUp = nullptr;
  OnMouseWheel = nullptr;
  if (HasOwnWindow()) SetVisible(false);
  Release();
}

void TVellMenuForm::WndProc(classlib::TMessage& m) {
  switch (m.Msg) {
    case WM_MOUSEACTIVATE:
      // The click still arrives as a mouse message; only the activation is refused.
      m.Result = MA_NOACTIVATE;
      return;
    case WM_ERASEBKGND:
      m.Result = 1;
      return;
    case WM_ACTIVATE:
      ready_show_ = true;
      // A nonzero low word draws the owner's title bar as active, zero as inactive.
      if (auto* form = dynamic_cast<TCustomForm*>(Owner()); form && form->HasOwnWindow())
        SendMessage(form->Handle(), WM_NCACTIVATE, LOWORD(m.WParam), 0);
      break;
    case WM_KILLFOCUS:
      ready_show_ = false;
      break;
    case WM_ACTIVATEAPP:
      if (m.WParam == 0 && menu_) menu_->CloseMenu();
      break;
  }
  TForm::WndProc(m);
}

}  // namespace vt::skin
