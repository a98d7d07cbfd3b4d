#include "crash/capture/watchdog.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/dispatcher.h"
#include "crash/core/thread_names.h"

namespace vt::crash {

namespace {

constexpr int64_t kLongestStep = std::numeric_limits<int32_t>::max();
constexpr auto kStopWait = std::chrono::milliseconds(500);
// A paused watch looks for its resume this often: resuming stays free of locks.
constexpr auto kPausePoll = std::chrono::milliseconds(20);

DispatchArgs FreezeRequest() {
  DispatchArgs args;
  args.kind = kDispatchFreeze;
  args.can_continue = true;
  args.origin = 1;
  return args;
}

}  // namespace

int64_t FreezeStepFor(int32_t timeout_ms) {
  if (timeout_ms <= 0) return 0;
  return std::max<int64_t>(1, timeout_ms / 10);
}

struct FreezeWatch::Core {
  Core(int32_t timeout, FreezeWatchEnvironment e)
      : base_step(FreezeStepFor(timeout)), env(std::move(e)), step(base_step) {}

  bool WaitForStop(int64_t ms) {
    if (env.wait_for_stop) return env.wait_for_stop(ms);
    std::unique_lock hold(m);
    return cv.wait_for(hold, std::chrono::milliseconds(ms), [&] { return stopping; });
  }

  // Waits while paused; false when stopped.
  bool WaitForResume() {
    std::unique_lock hold(m);
    while (!stopping && depth.load() >= 0) cv.wait_for(hold, kPausePoll);
    return !stopping;
  }

  bool Step();
  void Run();

  const int64_t base_step;
  FreezeWatchEnvironment env;
  // The ping on its way and the main thread's answers; shared with a ping still queued, which
  // may outlive the watch.
  struct Pings {
    std::atomic<bool> outstanding{false};
    std::atomic<int> answers{0};
  };
  std::shared_ptr<Pings> pings = std::make_shared<Pings>();
  std::atomic<int> depth{-1};  // pause nesting: -1 runs
  std::atomic<int> unanswered{0};
  std::atomic<int64_t> step;
  std::atomic<uint32_t> thread_id{0};

  std::mutex m;
  std::condition_variable cv;
  bool stopping = false;
  bool ended = false;
  std::thread thread;
};

bool FreezeWatch::Core::Step() {
  // A main thread that has not taken the last ping yet gets no other: a long freeze does not
  // fill its queue.
  if (!pings->outstanding.exchange(true))
    env.post_to_main([pings = pings] {
      pings->answers.fetch_add(1);
      pings->outstanding.store(false);
    });
  if (WaitForStop(step.load())) return false;
  const bool answered = pings->answers.exchange(0) > 0;
  if (depth.load() >= 0) return true;
  if (answered) {
    unanswered.store(0);
    step.store(base_step);
    return true;
  }
  if (unanswered.fetch_add(1) + 1 < kFreezeSteps) return true;
  unanswered.store(0);
  if (depth.load() >= 0) return true;
  if (env.dispatch) env.dispatch(FreezeRequest());
  step.store(std::min(kLongestStep, step.load() + step.load() / 2));
  return true;
}

void FreezeWatch::Core::Run() {
  const uint32_t id = CurrentThreadId();
  thread_id.store(id);
  NameThread(id, u"qelExcept - AntiFreezeThread");
  try {
    while (WaitForResume() && Step()) {
    }
  } catch (...) {
    // The watch ends; the program goes on without it.
  }
  SetThreadNameEntry(id, ThreadNameUpdate{});
  std::lock_guard hold(m);
  ended = true;
  cv.notify_all();
}

FreezeWatch::FreezeWatch(int32_t timeout_ms, FreezeWatchEnvironment env)
    : core_(std::make_shared<Core>(timeout_ms, std::move(env))) {
  if (!core_->env.post_to_main)
    core_->env.post_to_main = [](std::function<void()> call) {
      base::Dispatcher::Main().Post(std::move(call));
    };
}

FreezeWatch::~FreezeWatch() {
  Stop();
}

bool FreezeWatch::Start() {
  if (core_->base_step == 0) return false;
  std::lock_guard hold(core_->m);
  if (core_->thread.joinable() || core_->stopping) return false;
  core_->thread = std::thread([core = core_] { core->Run(); });
  return true;
}

void FreezeWatch::Stop() {
  Core& c = *core_;
  std::unique_lock hold(c.m);
  c.stopping = true;
  c.cv.notify_all();
  if (!c.thread.joinable()) return;
  const bool ended = c.cv.wait_for(hold, kStopWait, [&] { return c.ended; });
  std::thread thread = std::move(c.thread);
  hold.unlock();
  // A thread still inside a report holds its own reference to the core.
  if (ended)
    thread.join();
  else
    thread.detach();
}

bool FreezeWatch::Running() const {
  std::lock_guard hold(core_->m);
  return core_->thread.joinable() && !core_->stopping;
}

bool FreezeWatch::Step() {
  return core_->Step();
}

void FreezeWatch::Pause(bool pause) {
  Core& c = *core_;
  const uint32_t watchdog = c.thread_id.load();
  if (watchdog != 0 && watchdog == CurrentThreadId()) return;
  c.unanswered.store(0);
  if (pause)
    c.depth.fetch_add(1);
  else if (c.depth.fetch_sub(1) - 1 < -1)
    c.depth.fetch_add(1);  // an unmatched resume leaves it running
  c.unanswered.store(0);
}

bool FreezeWatch::Paused() const {
  return core_->depth.load() >= 0;
}

void FreezeWatch::ResetUnanswered() {
  core_->unanswered.store(0);
}

int FreezeWatch::Unanswered() const {
  return core_->unanswered.load();
}

int64_t FreezeWatch::StepMs() const {
  return core_->step.load();
}

namespace {

// The running watch. Watches are never freed: a pause may still be reaching one that stopped.
std::atomic<FreezeWatch*> g_watch{nullptr};
std::mutex g_start_lock;
std::vector<FreezeWatch*>& StoppedWatches() {
  static auto* stopped = new std::vector<FreezeWatch*>;
  return *stopped;
}

}  // namespace

bool StartFreezeWatch(int32_t timeout_ms, FreezeWatchEnvironment env) {
  std::lock_guard hold(g_start_lock);
  if (g_watch.load() || FreezeStepFor(timeout_ms) == 0) return false;
  auto* watch = new FreezeWatch(timeout_ms, std::move(env));
  if (!watch->Start()) {
    StoppedWatches().push_back(watch);
    return false;
  }
  g_watch.store(watch);
  return true;
}

void StopFreezeWatch() {
  std::lock_guard hold(g_start_lock);
  FreezeWatch* watch = g_watch.exchange(nullptr);
  if (!watch) return;
  watch->Stop();
  StoppedWatches().push_back(watch);
}

void PauseFreezeWatch(bool pause) {
  if (FreezeWatch* watch = g_watch.load()) watch->Pause(pause);
}

void ResetFreezeWatchCount() {
  if (FreezeWatch* watch = g_watch.load()) watch->ResetUnanswered();
}

}  // namespace vt::crash
