// The anti-freeze watchdog: a thread, "qelExcept - AntiFreezeThread", pings the main thread's
// queue every tenth of the freeze timeout and reports a freeze (a request of the freeze kind,
// origin 1) when ten pings in a row went unanswered. Each further report of the same freeze
// waits half as long again; an answer brings the step back. The dispatcher pauses the watch
// while it hands over a request.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "crash/capture/dispatch.h"

namespace vt::crash {

class TIQESettings;

// Unanswered pings that make a freeze.
inline constexpr int kFreezeSteps = 10;

// What the watchdog needs; tests put a fake queue, a fake clock and a fake dispatch in its place.
struct FreezeWatchEnvironment {
  // Queues a call for the main thread (its dispatcher's Post). Default: the main dispatcher.
  std::function<void(std::function<void()>)> post_to_main;
  // Reports a freeze (InstallWatchdog gives DispatchException).
  std::function<void(const DispatchArgs&)> dispatch;
  // Waits up to `ms` milliseconds or until the watch is stopped; true when it was stopped.
  // Default: the steady clock.
  std::function<bool(int64_t ms)> wait_for_stop;
};

// The step for a timeout: a tenth of it, at least 1 ms; 0 when the timeout switches the watch
// off (0 or less).
int64_t FreezeStepFor(int32_t timeout_ms);

class FreezeWatch {
 public:
  FreezeWatch(int32_t timeout_ms, FreezeWatchEnvironment env);
  ~FreezeWatch();  // stops the thread
  FreezeWatch(const FreezeWatch&) = delete;
  FreezeWatch& operator=(const FreezeWatch&) = delete;

  // Starts the thread; false when the timeout switches the watch off or it runs already.
  bool Start();
  // Ends the thread: waits up to 500 ms for it, and leaves one that is still inside a report
  // to end on its own (what it uses stays alive until then).
  void Stop();
  bool Running() const;

  // One round of the thread: ping, wait one step, count. False when the watch was stopped
  // meanwhile. Nothing is counted for a round that a pause overlapped.
  bool Step();
  // Pauses (nesting) and resumes the counting; both start it again from 0. A pause asked for
  // by the watchdog thread itself (its own report) is ignored. Lock-free: callable from the
  // dispatcher in any state.
  void Pause(bool pause);
  bool Paused() const;
  // Forgets the unanswered pings (the handler does so after every request).
  void ResetUnanswered();

  int Unanswered() const;
  int64_t StepMs() const;

 private:
  struct Core;
  std::shared_ptr<Core> core_;
};

// The process's watchdog.
// Starts it once (later calls do nothing); false when it does not run (timeout 0 or less).
bool StartFreezeWatch(int32_t timeout_ms, FreezeWatchEnvironment env);
void StopFreezeWatch();
// Nothing when no watchdog runs. Async-signal-safe.
void PauseFreezeWatch(bool pause);
void ResetFreezeWatchCount();

// Start-up and shut-down: starts the watchdog when the settings' CheckFreeze is set and their
// FreezeTimeout is above 0, pinging the main dispatcher and reporting through
// DispatchException; true when it runs. UninstallWatchdog stops it (nothing when none runs).
bool InstallWatchdog(const TIQESettings& settings);
void UninstallWatchdog();

}  // namespace vt::crash
