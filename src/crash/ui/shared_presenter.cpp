#include "crash/ui/shared_presenter.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace vt::crash {

win::PresenterClient::Event SharedPresenter::Next(int timeout_ms) {
  constexpr int kStepMs = 20;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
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
      e = client_.Next(step);
    }
    if (e.kind != win::PresenterClient::Event::Kind::kTimeout) return e;
    if (timeout_ms >= 0 && std::chrono::steady_clock::now() >= end) return e;
  }
}

}  // namespace vt::crash
