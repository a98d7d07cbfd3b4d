/*
 * Drives the message loop, routes escaped exceptions and follows the pointer to show hints. The
 * constructor installs a pre-dispatch hook and a loop exception handler that call back into the
 * object. Pointer reports reach MouseOver, which starts the hover delay; HintTimerFired then shows
 * the hint, and the same timer slot counts down to hiding it. Controls and forms have to report
 * their destruction, since the object keeps plain pointers to them.
 */
#include "classlib/application.h"

#include <algorithm>

#include "base/debug_output.h"
#include "base/dispatcher.h"
#include "classlib/error.h"
#include "classlib/form.h"
#include "classlib/hint_window.h"
#include "classlib/win_control.h"
#include "platform/win/window.h"

namespace vt::classlib {

using namespace win;

TApplication* Application = nullptr;

namespace {
constexpr int kHintMaxWidth = 300;
constexpr int kCursorHeight = 20;
}  // namespace

TControl* GetHintControl(TControl* control) {
  TControl* c = control;
  while (c && !c->ShowHint()) c = c->Parent();
  return c;
}

TApplication::TApplication(TComponent* owner) : TComponent(owner) {
  // Thrown before anything is installed, so a failed second construction leaves the first object's
  // hooks and the Application pointer as they were.
  if (Application) throw Error("An application object exists already");
  SetPreDispatchHook([this](MSG& m) { return PreDispatch(m); });
  // Timers, posted calls and queued messages hand their exceptions here, as events do.
  base::SetLoopExceptionHandler([this](const std::exception_ptr& error) {
    try {
      std::rethrow_exception(error);
    } catch (...) {
      HandleException(this);
    }
  });
  Application = this;
}

TApplication::~TApplication() {
  // The window system may have gone first; then there is nothing left to unhook.
  try {
    StopHintTimer();
    SetPreDispatchHook(nullptr);
  } catch (const WinError&) {
  }
  // Forms and their controls still report to the application while they go.
  DestroyComponents();
  base::SetLoopExceptionHandler(nullptr);
  Application = nullptr;
}

bool TApplication::PreDispatch(MSG& m) {
  bool handled = false;
  if (OnMessage) OnMessage(m, handled);
  if (handled) return true;
  if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) CancelHint();
  // Dialog keys before the key is dispatched or translated: one the form takes (Tab moving
  // the focus, say) types no character either.
  if (m.message == WM_KEYDOWN) {
    if (TWinControl* control = FindControl(m.hwnd))
      return control->DialogKey(static_cast<uint16_t>(m.wParam), m.lParam);
  }
  return false;
}

void TApplication::Run() {
  if (main_form_) main_form_->Show();
  // Terminate may already have been called, for instance while the main form was being shown; the
  // loop is then never entered.
  if (!terminated_) RunMessageLoop();
  terminated_ = true;
}

void TApplication::Terminate() {
  // Repeated calls post only one quit message.
  if (terminated_) return;
  terminated_ = true;
  PostQuitMessage(0);
}

void TApplication::ProcessMessages() {
  ProcessPendingMessages();
}

void TApplication::HandleMessage() {
  if (!PumpMessages(true)) terminated_ = true;
}

namespace {

// The exception being handled when it is `e` itself (so a reporter sees the object that was
// thrown, with its throw site), else a copy of its text.
std::exception_ptr ExceptionPointerOf(const std::exception& e) {
  // Compares addresses, not types or texts. When HandleException passes on the exception it
  // caught, both references name one object and the original pointer is returned. The Error made
  // for a thrown non-standard type matches nothing, so a new pointer is made from its text.
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& same) {
      if (&same == &e) return current;
    } catch (...) {
    }
  }
  return std::make_exception_ptr(Error(e.what()));
}

void ShowExceptionAs(const std::exception& e, base::EscapedFrom where) {
  if (base::OfferEscapedException(ExceptionPointerOf(e), where)) return;
  base::DebugOutput(base::FromUtf8(std::string("Unhandled exception: ") + e.what()));
}

}  // namespace

void ShowException(const std::exception& E) {
  ShowExceptionAs(E, base::EscapedFrom::kShowException);
}

void TApplication::ShowException(const std::exception& E) {
  ShowExceptionAs(E, base::EscapedFrom::kAppShowException);
}

void TApplication::HandleException(TObject* Sender) {
  // Null outside a catch block, where there is nothing to handle and the call returns without
  // effect.
  const std::exception_ptr error = std::current_exception();
  if (!error || base::OfferEscapedException(error, base::EscapedFrom::kHandleException)) return;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    if (OnException)
      OnException(Sender, e);
    else
      ShowException(e);
  } catch (...) {
    const Error unknown("unknown exception");
    if (OnException)
      OnException(Sender, unknown);
    else
      ShowException(unknown);
  }
}

void TApplication::SetShowHint(bool value) {
  show_hint_ = value;
  if (!value) CancelHint();
}

void TApplication::MouseOver(TWinControl* window_control, TPoint client) {
  TControl* now = window_control ? window_control->FindControlAt(client, true) : nullptr;
  if (now == mouse_control_) return;
  TControl* old = mouse_control_;
  // Stored before the notifications, because their handlers may move the pointer to another
  // control or destroy one. ControlDestroyed clears the field in that case, so the comparisons
  // below keep `now` from being used once it is no longer current.
  mouse_control_ = now;
  if (old) old->Perform(CM_MOUSELEAVE);
  if (now && mouse_control_ == now) now->Perform(CM_MOUSEENTER);
  if (mouse_control_ != now) return;
  // The hint follows the control under the pointer: a new control waits the hover delay.
  TControl* hint_now = GetHintControl(now);
  // Moving between children that take their hint from the same parent neither restarts the delay
  // nor hides a hint on show.
  if (hint_now == hint_control_) return;
  // Has to come before the assignment, since CancelHint clears hint_control_.
  CancelHint();
  hint_control_ = hint_now;
  if (hint_now && show_hint_ && hints_held_ == 0 && !hint_now->Hint().empty())
    StartHintTimer(static_cast<unsigned>(HintPause), false);
}

void TApplication::ActivateHint(TPoint screen_pos) {
  TControl* control = GetHintControl(mouse_control_);
  hint_control_ = control;
  StopHintTimer();
  ShowHintFor(control, screen_pos);
}

void TApplication::ShowHintFor(TControl* control, TPoint pos) {
  if (!control || !show_hint_ || hints_held_ > 0 || control->Hint().empty()) return;
  if (!hint_window_) hint_window_ = new THintWindow(this);
  RECT screen = GetScreenRect();
  const base::String text =
      hint_window_->FittingText(kHintMaxWidth, static_cast<int>(screen.Height()), control->Hint());
  TRect r = hint_window_->CalcHintRect(kHintMaxWidth, text);
  r.bottom = std::min(r.bottom, r.top + static_cast<int>(screen.Height()));
  // Pulled left to fit the right edge, then placed below the pointer, or above it when there is no
  // room. On a 1920 by 1080 screen with the pointer at (1800, 1050), a hint of 200 by 18 gets x =
  // 1720; y = 1070 would end at 1088, so it becomes 1032.
  int x = std::min(pos.x, static_cast<int>(screen.right) - r.Width());
  int y = pos.y + kCursorHeight;
  if (y + r.Height() > screen.bottom)
    y = std::max(pos.y - r.Height(), static_cast<int>(screen.top));
  hint_window_->ActivateHint(TRect{x, y, x + r.Width(), y + r.Height()}, text);
  // Takes over the timer slot from the hover delay, so showing a hint always restarts the hide
  // countdown.
  StartHintTimer(static_cast<unsigned>(HintHidePause), true);
}

void TApplication::CancelHint() {
  StopHintTimer();
  hint_control_ = nullptr;
  // Only the window handle goes; the THintWindow object stays for the next hint.
  if (hint_window_ && hint_window_->IsShowing()) hint_window_->ReleaseHandle();
}

void TApplication::HoldHints(bool hold) {
  // An unmatched release stops at 0, so it cannot cancel out a later hold.
  hints_held_ = hold ? hints_held_ + 1 : std::max(0, hints_held_ - 1);
  if (hold) CancelHint();
}

void TApplication::StartHintTimer(unsigned ms, bool hide) {
  // One timer serves both purposes, and hint_timer_hides_ tells which; the old one must be stopped
  // before its id is overwritten.
  StopHintTimer();
  hint_timer_hides_ = hide;
  hint_timer_ = SetTimer(nullptr, 0, std::max(ms, 10u),
                         [this](HWND, UINT, UINT_PTR, DWORD) { HintTimerFired(); });
}

void TApplication::StopHintTimer() {
  if (!hint_timer_) return;
  KillTimer(nullptr, hint_timer_);
  hint_timer_ = 0;
}

void TApplication::HintTimerFired() {
  // Stopped first, so each start leads to one action only.
  StopHintTimer();
  if (hint_timer_hides_) {
    if (hint_window_ && hint_window_->IsShowing()) hint_window_->ReleaseHandle();
    return;
  }
  POINT p;
  // The hint appears where the pointer is now, which may be far from where it entered the control.
  GetCursorPos(&p);
  ShowHintFor(hint_control_, {p.x, p.y});
}

// Uses the pointer only for comparison, so a control may report while it is partly destroyed.
void TApplication::ControlDestroyed(TControl* control) {
  if (mouse_control_ == control) mouse_control_ = nullptr;
  if (hint_control_ == control) CancelHint();
  if (control == hint_window_) hint_window_ = nullptr;
}

void TApplication::FormDestroyed(TCustomForm* form) {
  if (main_form_ == form) main_form_ = nullptr;
}

void TApplication::AppActivated(bool active) {
  // Events fire on a change only. As active_ starts out true, a first report of activation raises
  // nothing.
  if (active == active_) return;
  active_ = active;
  if (!active) CancelHint();
  if (active && OnActivate) OnActivate(this);
  if (!active && OnDeactivate) OnDeactivate(this);
}

void TApplication::Restored() {
  if (OnRestore) OnRestore(this);
}

}  // namespace vt::classlib
