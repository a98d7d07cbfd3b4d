// The window of one menu level (TVellMenuForm): a borderless, stay-on-top layered form owned by
// the menu's owner form. A click never activates it; the level-1 window takes the activation
// when it is shown and mirrors it on its owner's frame, and any level window closes the menu
// when another program becomes active.
#pragma once

#include "classlib/form.h"

namespace vt::skin {

class TVellPopupMenu;

class TVellMenuForm : public classlib::TForm {
 public:
  // A sub-level (`activates` false) never takes the activation, not even from the window
  // manager on a click.
  TVellMenuForm(classlib::TComponent* owner, TVellPopupMenu* menu, bool activates = true);
  std::string ClassName() const override { return "TVellMenuForm"; }

  // True after the window was activated, false after it lost the keyboard focus.
  bool ReadyShow() const { return ready_show_; }
  void SetReadyShow(bool value) { ready_show_ = value; }
  TVellPopupMenu* Menu() const { return menu_; }

  // Shows the window without taking the activation from the window that has it.
  void ShowNoActivate();
  // Cuts the window off from its menu and hides it; the form is freed once the message being
  // handled has returned, so a handler of its own may close the menu.
  void Retire();

  void WndProc(classlib::TMessage& message) override;

 protected:
  void CreateParams(classlib::TCreateParams& params) override;

 private:
  TVellPopupMenu* menu_;
  bool activates_;
  bool ready_show_ = false;
};

}  // namespace vt::skin
