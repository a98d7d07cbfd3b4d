#include "classlib/timer.h"

#include "platform/win/window.h"

namespace vt::classlib {

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

TTimer::~TTimer() {
  enabled_ = false;
  try {
    UpdateTimer();
  } catch (const win::WinError&) {
    // The window system went first, and its timers with it.
  }
}

void TTimer::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  UpdateTimer();
}

void TTimer::SetInterval(unsigned ms) {
  if (ms == interval_) return;
  interval_ = ms;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
  on_timer_ = std::move(handler);
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  if (id_) {
    win::KillTimer(nullptr, id_);
    id_ = 0;
  }
  if (!enabled_ || interval_ == 0 || !on_timer_) return;
  id_ =
      win::SetTimer(nullptr, 0, interval_, [this](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
        // The handler may disable or free the timer; it runs on a copy.
        TNotifyEvent handler = on_timer_;
        if (handler) handler(this);
      });
}

}  // namespace vt::classlib
