/*
 * Shares one event stream among waiters for different dialogs. A waiter looks through the kept
 * events first, then reads one new event and sets it aside if it belongs to another dialog.
 */
#include "crash/ui/shared_presenter.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace vt::crash {
namespace {

using Event = win::PresenterClient::Event;

// Events of dialogs that nobody waits for (a progress alert the user closed) are dropped from
// the front beyond this.
constexpr size_t kMaxKept = 64;

}  // namespace

Event SharedPresenter::TakeLocked(int dialog, int timeout_ms) {
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if (it->dialog != dialog) continue;
    Event e = std::move(*it);
    kept_.erase(it);
    return e;
  }
  Event e = client_.Next(timeout_ms);
  // Dialog 0 reports the loss of the presenter and goes to whichever waiter reads it.
  if (e.kind == Event::Kind::kTimeout || e.dialog == dialog || e.dialog == 0) return e;
  kept_.push_back(std::move(e));
  if (kept_.size() > kMaxKept) kept_.pop_front();
  return Event{};
}

Event SharedPresenter::NextFor(int dialog, int timeout_ms) {
  constexpr int kStepMs = 20;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
  // A mutex promises no fairness, so the loop first yields to threads counted in `waiting_`. A
  // timeout of 50 ms is split into steps of at most 20 ms; a timeout of 0 still takes one look.
  for (;;) {
    while (waiting_ > 0) std::this_thread::yield();
    int step = kStepMs;
    if (timeout_ms >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      step = static_cast<int>(std::clamp<int64_t>(left.count(), 0, kStepMs));
    }
    win::PresenterClient::Event e;
    {
      std::lock_guard guard(lock_);
      e = TakeLocked(dialog, step);
    }
    if (e.kind != win::PresenterClient::Event::Kind::kTimeout) return e;
    if (timeout_ms >= 0 && std::chrono::steady_clock::now() >= end) return e;
  }
}

}  // namespace vt::crash
