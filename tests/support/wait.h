// Waiting in tests for what another process or thread does some time after the step that
// caused it: later still in a sanitizer build or on a busy machine, so the test polls for the
// condition itself, with a generous timeout, and never sleeps a fixed time before a check.
#pragma once

#include <chrono>
#include <thread>

namespace vt::test {

// Polls `done` every `poll_ms` until it holds or `timeout_ms` have passed; whether it held.
template <typename Done>
bool WaitUntil(Done done, int timeout_ms = 20000, int poll_ms = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms));
  }
  return true;
}

}  // namespace vt::test
