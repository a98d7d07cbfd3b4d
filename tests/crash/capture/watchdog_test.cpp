#include "crash/capture/watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/dispatcher.h"
#include "crash/core/thread_names.h"

namespace vt::crash {
namespace {

// A main thread on a fake clock: pings wait in its queue, and it takes them (and so answers)
// at the end of every wait while it is responsive.
struct FakeMain {
  FreezeWatchEnvironment Environment() {
    FreezeWatchEnvironment env;
    env.post_to_main = [this](std::function<void()> call) { queue.push_back(std::move(call)); };
    env.dispatch = [this](const DispatchArgs& args) {
      freezes.push_back(args);
      freeze_times.push_back(now);
      if (on_freeze) on_freeze();
    };
    env.wait_for_stop = [this](int64_t ms) {
      waits.push_back(ms);
      now += ms;
      if (during_wait) during_wait();
      if (responsive) {
        for (auto& call : queue) call();
        queue.clear();
      }
      return false;
    };
    return env;
  }
  void Steps(FreezeWatch& watch, int count) {
    for (int i = 0; i < count; ++i) ASSERT_TRUE(watch.Step());
  }

  int64_t now = 0;
  bool responsive = false;
  std::vector<std::function<void()>> queue;
  std::vector<int64_t> waits;
  std::vector<DispatchArgs> freezes;
  std::vector<int64_t> freeze_times;
  std::function<void()> during_wait, on_freeze;
};

TEST(Watchdog, StepIsATenthOfTheTimeoutAtLeastOneMillisecondAndOffAtZeroOrLess) {
  const std::pair<int32_t, int64_t> cases[] = {
      {60000, 6000}, {999, 99}, {10, 1}, {9, 1}, {1, 1}, {0, 0}, {-1, 0}, {-60000, 0}};
  for (const auto& [timeout, step] : cases) EXPECT_EQ(FreezeStepFor(timeout), step) << timeout;

  for (int32_t off : {0, -1}) {
    FakeMain main;
    FreezeWatch watch(off, main.Environment());
    EXPECT_FALSE(watch.Start());
    EXPECT_FALSE(watch.Running());
    EXPECT_FALSE(StartFreezeWatch(off, main.Environment()));
  }
}

TEST(Watchdog, TenSilentStepsReportAFreezeAndEachNextOneWaitsHalfAsLongAgain) {
  FakeMain main;
  FreezeWatch watch(60000, main.Environment());
  main.Steps(watch, 9);
  EXPECT_TRUE(main.freezes.empty());
  main.Steps(watch, 1);
  ASSERT_EQ(main.freezes.size(), 1u);
  const DispatchArgs& f = main.freezes[0];
  EXPECT_EQ(f.kind, kDispatchFreeze);
  EXPECT_EQ(f.origin, 1);
  EXPECT_TRUE(f.can_continue);
  EXPECT_EQ(f.object, nullptr);
  EXPECT_EQ(f.address, 0u);
  EXPECT_EQ(f.stack_pointer, 0u);
  EXPECT_EQ(f.context, nullptr);

  EXPECT_EQ(main.queue.size(), 1u);  // one ping waits; no more are piled up behind it

  main.Steps(watch, 20);
  EXPECT_EQ(main.freeze_times, (std::vector<int64_t>{60000, 60000 + 90000, 60000 + 90000 + 135000}));
  EXPECT_EQ(main.waits[10], 9000);
  EXPECT_EQ(main.waits[20], 13500);
  EXPECT_EQ(watch.StepMs(), 20250);

  // The main thread answers again: the step is a tenth of the timeout once more.
  main.responsive = true;
  main.Steps(watch, 1);
  EXPECT_EQ(watch.StepMs(), 6000);
  EXPECT_EQ(watch.Unanswered(), 0);
}

TEST(Watchdog, AnAnswerStartsTheCountAgain) {
  FakeMain main;
  FreezeWatch watch(100, main.Environment());
  main.Steps(watch, 9);
  main.responsive = true;
  main.Steps(watch, 1);
  main.responsive = false;
  main.Steps(watch, 9);
  EXPECT_TRUE(main.freezes.empty());
  main.Steps(watch, 1);
  EXPECT_EQ(main.freezes.size(), 1u);

  // The handler's reset after a request does the same.
  main.Steps(watch, 9);
  EXPECT_EQ(watch.Unanswered(), 9);
  watch.ResetUnanswered();
  main.Steps(watch, 9);
  EXPECT_EQ(main.freezes.size(), 1u);
}

TEST(Watchdog, PausesNestAndNothingIsCountedWhilePaused) {
  FakeMain main;
  FreezeWatch watch(100, main.Environment());
  main.Steps(watch, 9);
  // A request is handed over during the tenth wait: that round does not count.
  main.during_wait = [&] { watch.Pause(true); };
  main.Steps(watch, 1);
  main.during_wait = nullptr;
  EXPECT_TRUE(main.freezes.empty());
  EXPECT_TRUE(watch.Paused());
  EXPECT_EQ(watch.Unanswered(), 0);

  watch.Pause(true);
  watch.Pause(false);
  EXPECT_TRUE(watch.Paused());
  watch.Pause(false);
  EXPECT_FALSE(watch.Paused());
  watch.Pause(false);  // an unmatched resume changes nothing
  watch.Pause(true);
  EXPECT_TRUE(watch.Paused());
  watch.Pause(false);

  main.Steps(watch, 9);
  EXPECT_TRUE(main.freezes.empty());
  main.Steps(watch, 1);
  EXPECT_EQ(main.freezes.size(), 1u);
}

// A main thread that never takes its queue, on the real clock.
struct SilentMainThreaded {
  FreezeWatchEnvironment Environment() {
    FreezeWatchEnvironment env;
    env.post_to_main = [](std::function<void()>) {};
    env.dispatch = [this](const DispatchArgs&) {
      // The dispatcher pauses the watch around its hand-over; from the watchdog's own
      // thread that pause is ignored, or no second freeze would come.
      PauseFreezeWatch(true);
      std::lock_guard hold(m);
      ++freezes;
      cv.notify_all();
    };
    return env;
  }
  bool WaitForFreezes(int count) {
    std::unique_lock hold(m);
    return cv.wait_for(hold, std::chrono::seconds(30), [&] { return freezes >= count; });
  }
  int Freezes() {
    std::lock_guard hold(m);
    return freezes;
  }
  std::mutex m;
  std::condition_variable cv;
  int freezes = 0;
};

TEST(WatchdogThreaded, ReportsAFrozenMainThreadUntilPausedAndStopsOnce) {
  SilentMainThreaded main;
  ASSERT_TRUE(StartFreezeWatch(10, main.Environment()));
  EXPECT_FALSE(StartFreezeWatch(10, main.Environment()));
  ASSERT_TRUE(main.WaitForFreezes(2));

  PauseFreezeWatch(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a round under way ends
  const int before = main.Freezes();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(main.Freezes(), before);
  PauseFreezeWatch(false);
  EXPECT_TRUE(main.WaitForFreezes(before + 1));

  StopFreezeWatch();
  StopFreezeWatch();
  PauseFreezeWatch(true);  // no watch: nothing
  ResetFreezeWatchCount();
}

bool WatchdogNamed() {
  for (uint32_t id : EnumProcessThreads()) {
    const std::optional<ThreadNameEntry> entry = FindThreadNameEntry(id);
    if (entry && entry->name == u"qelExcept - AntiFreezeThread") return true;
  }
  return false;
}

// With its default queue the watch pings the main dispatcher: a main thread that drains it is
// never reported; one that stops draining is.
TEST(WatchdogThreaded, PingsTheMainDispatcherByDefault) {
  base::Dispatcher& dispatcher = base::Dispatcher::Main();
  dispatcher.BindToCurrentThread();
  std::atomic<int> freezes{0};
  FreezeWatchEnvironment env;
  env.dispatch = [&](const DispatchArgs&) { freezes.fetch_add(1); };
  FreezeWatch watch(2000, env);
  ASSERT_TRUE(watch.Start());

  const auto drain_until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < drain_until) {
    dispatcher.ProcessMessages();
    dispatcher.WaitForWork(10);
  }
  EXPECT_EQ(freezes.load(), 0);
  EXPECT_TRUE(WatchdogNamed());

  for (int i = 0; i < 1000 && freezes.load() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(freezes.load(), 1);
  watch.Stop();
  EXPECT_FALSE(WatchdogNamed());  // its entry went with it
  dispatcher.ProcessMessages();  // the pings still queued answer nobody
}

}  // namespace
}  // namespace vt::crash
