// The application object (TApplication): the main form, the message loop, the pre-dispatch
// message hook, activation and restore events, the control under the pointer with its mouse
// enter and leave, and the hint window with its hover delay.
//
// One application object exists at a time; `Application` points at it (null when there is
// none, and then nothing tracks the pointer or shows hints).
#pragma once

#include <exception>
#include <memory>

#include "classlib/component.h"
#include "classlib/types.h"
#include "platform/win/win_types.h"

namespace vt::classlib {

class TControl;
class TCustomForm;
class THintWindow;
class TWinControl;

using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;

class TApplication : public TComponent {
 public:
  explicit TApplication(TComponent* owner = nullptr);
  ~TApplication() override;
  std::string ClassName() const override { return "TApplication"; }

  TCustomForm* MainForm() const { return main_form_; }
  // The first form made with CreateForm becomes the main form.
  template <class T, class... Args>
  T* CreateForm(Args&&... args) {
    T* form = new T(this, std::forward<Args>(args)...);
    if (!main_form_) main_form_ = form;
    return form;
  }
  void SetMainForm(TCustomForm* form) { main_form_ = form; }

  // Shows the main form and handles messages until Terminate.
  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }
  void ProcessMessages();
  // Handles one batch of messages, waiting for some when there are none.
  void HandleMessage();
  // Called while an exception is handled (in a catch block): that exception goes to the crash
  // reporter when one takes it, else to OnException, else to ShowException.
  void HandleException(TObject* Sender);
  // Shows an exception: the crash reporter when one takes it, else the debug output.
  void ShowException(const std::exception& E);
  bool Active() const { return active_; }

  bool ShowHint() const { return show_hint_; }
  void SetShowHint(bool value);
  int HintPause = 500;
  int HintHidePause = 2500;
  // Shows the hint of the control under the pointer at once, at `screen_pos`.
  void ActivateHint(TPoint screen_pos);
  // Hides the hint and forgets the control it was for until the pointer enters another one.
  void CancelHint();
  // While held (a popup menu is open) no hint shows: the hint of the control that opened the
  // menu would come back over it when the pointer moves on and back. Holds nest.
  void HoldHints(bool hold);
  THintWindow* HintWindow() const { return hint_window_; }
  TControl* MouseControl() const { return mouse_control_; }

  // Reports from windows and controls.
  void MouseOver(TWinControl* window_control, TPoint client);
  void ControlDestroyed(TControl* control);
  void FormDestroyed(TCustomForm* form);
  void AppActivated(bool active);
  void Restored();

  TMessageEvent OnMessage;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnRestore;
  TExceptionEvent OnException;

 private:
  bool PreDispatch(win::MSG& msg);
  void StartHintTimer(unsigned ms, bool hide);
  void StopHintTimer();
  void HintTimerFired();
  void ShowHintFor(TControl* control, TPoint screen_pos);

  TCustomForm* main_form_ = nullptr;
  bool terminated_ = false;
  bool active_ = true;
  bool show_hint_ = true;
  int hints_held_ = 0;
  TControl* mouse_control_ = nullptr;
  TControl* hint_control_ = nullptr;
  THintWindow* hint_window_ = nullptr;
  uintptr_t hint_timer_ = 0;
  bool hint_timer_hides_ = false;
};

extern TApplication* Application;

// Shows an exception outside the application object: the crash reporter when one takes it,
// else the debug output.
void ShowException(const std::exception& E);

// The control whose hint shows for `control`: it or the nearest parent with ShowHint on.
TControl* GetHintControl(TControl* control);

}  // namespace vt::classlib
