/*
 * Runs ThreadPause against a fake process: thread ids are constants, each real thread sets the id
 * it plays in a thread-local, and wakes and hook installs are merely counted. The unthreaded tests
 * call it from the test thread and look at the park list, the counters and errno. The threaded
 * ones start a Passer for each fake thread and watch whether it gets through the gates. A gate
 * must be opened before its Passer goes out of scope, because the destructor joins the thread.
 */
#include "crash/capture/thread_pause.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <unistd.h>
#include <utility>

namespace vt::crash {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Fake thread ids: each test thread says which one it is.
thread_local uint32_t t_id = 0;

// kForeign is the one id that the fake process does not count as a reporter thread. None of them
// is 0, so a spared id of 0 spares nobody.
constexpr uint32_t kMain = 1, kHandler = 2, kSpared = 3, kWorker = 4, kWorker2 = 5,
                   kForeign = 6;

// The hooks capture `this`, so the object has to stay where it was built. The counters are
// declared before `pause` and therefore exist before it and outlive it.
struct FakeProcess {
  std::atomic<int> wakes{0};
  std::atomic<int> installs{0};
  ThreadPause pause{ThreadPauseEnvironment{
      .list_threads = [] { return std::vector<uint32_t>{kMain, kHandler, kSpared, kWorker,
                                                        kWorker2, kForeign}; },
      .current_thread = [] { return t_id; },
      .main_thread = kMain,
      .is_reporter_thread = [](uint32_t id) { return id != kForeign; },
      .wake_main = [this] { wakes.fetch_add(1); },
      .install_hook = [this] { installs.fetch_add(1); },
  }};
};

// Runs PauseThreadIfRequested as `id` on a thread of its own; `passed` tells when it is through.
struct Passer {
  // The thread starts in the body, not in the initializer list: `passed` and `errno_after` are
  // declared after `thread` and must be initialized before the new thread writes to them.
  Passer(ThreadPause& pause, uint32_t id) {
    thread = std::thread([&pause, id, this] {
      t_id = id;
      errno = 4711;
      pause.PauseThreadIfRequested();
      // Read straight after the call, before anything else on this thread can change errno.
      errno_after = errno;
      passed.store(true);
    });
  }
  ~Passer() {
    // Join() may have been called already, and joining twice would throw.
    if (thread.joinable()) thread.join();
  }
  // Whether it is still parked after a while (it cannot show that it will stay parked).
  bool StillParked() {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return !passed.load();
  }
  void Join() { thread.join(); }
  std::thread thread;
  std::atomic<bool> passed{false};
  int errno_after = 0;
};

TEST(ThreadPause, ListsOnlyReporterThreadsOtherThanCallerMainAndSpared) {
  struct Case {
    uint32_t caller, spared;
    std::vector<uint32_t> parked;
  };
  // First row: of the ids 1 to 6, main (1), the caller (2), the spared one (3) and the foreign one
  // (6) drop out, which leaves 4 and 5. In the last row the caller is main itself, so four remain.
  const Case cases[] = {
      {kHandler, kSpared, {kWorker, kWorker2}},
      {kHandler, kWorker, {kSpared, kWorker2}},
      {kWorker, kMain, {kHandler, kSpared, kWorker2}},
      {kMain, 0, {kHandler, kSpared, kWorker, kWorker2}},
  };
  for (const Case& c : cases) {
    FakeProcess p;
    t_id = c.caller;
    p.pause.PauseOtherThreads(true, c.spared);
    EXPECT_EQ(p.pause.ParkList(), c.parked) << c.caller << " " << c.spared;
    p.pause.PauseOtherThreads(false, 0);
    EXPECT_THAT(p.pause.ParkList(), ElementsAre());
    // Still one after the release: only the pause installs the hook.
    EXPECT_EQ(p.installs.load(), 1);
    EXPECT_EQ(p.wakes.load(), 2);  // pausing and releasing both wake the main thread
  }
}

TEST(ThreadPause, NothingWaitsBeforeTheFirstPauseAndErrnoStays) {
  FakeProcess p;
  for (uint32_t id : {kMain, kWorker, kForeign}) {
    t_id = id;
    errno = 77;
    p.pause.PauseThreadIfRequested();
    EXPECT_EQ(errno, 77);
  }
  // False means that there was no closed main gate to open. PauseMainThread likewise does nothing
  // before a first PauseOtherThreads, as the zero counters show.
  EXPECT_FALSE(p.pause.ReleaseMainThreadPause());
  p.pause.PauseMainThread();
  EXPECT_EQ(p.wakes.load(), 0);
  EXPECT_EQ(p.installs.load(), 0);
}

TEST(ThreadPauseThreaded, ParksListedThreadsAndTheMainThreadUntilReleased) {
  FakeProcess p;
  t_id = kHandler;
  p.pause.PauseOtherThreads(true, kSpared);

  Passer worker(p.pause, kWorker), main(p.pause, kMain);
  {
    // The caller, the spared thread and a thread of another module go on.
    Passer handler(p.pause, kHandler), spared(p.pause, kSpared), foreign(p.pause, kForeign);
    handler.Join();
    spared.Join();
    foreign.Join();
    EXPECT_EQ(spared.errno_after, 4711);
  }
  EXPECT_TRUE(worker.StillParked());
  EXPECT_TRUE(main.StillParked());

  t_id = kHandler;
  p.pause.PauseOtherThreads(false, 0);
  worker.Join();
  main.Join();
  EXPECT_EQ(worker.errno_after, 4711);
  EXPECT_EQ(main.errno_after, 4711);
}

TEST(ThreadPauseThreaded, MainGateOpensAndClosesOnItsOwn) {
  FakeProcess p;
  t_id = kHandler;
  p.pause.PauseOtherThreads(true, kSpared);
  Passer worker(p.pause, kWorker);
  {
    Passer main(p.pause, kMain);
    EXPECT_TRUE(main.StillParked());
    EXPECT_TRUE(p.pause.ReleaseMainThreadPause());
    main.Join();
    EXPECT_FALSE(p.pause.ReleaseMainThreadPause());  // already open
  }
  EXPECT_TRUE(worker.StillParked());  // the other gate stays closed

  // Earlier calls have woken the main thread too, so only the difference counts.
  const int wakes = p.wakes.load();
  p.pause.PauseMainThread();
  EXPECT_EQ(p.wakes.load(), wakes + 1);
  Passer main(p.pause, kMain);
  EXPECT_TRUE(main.StillParked());

  // Opens both gates, the main one closed again by PauseMainThread and the workers' one; otherwise
  // the joins below would hang.
  p.pause.PauseOtherThreads(false, 0);
  main.Join();
  worker.Join();
}

TEST(ThreadPauseThreaded, MainThreadThatPausesOrIsSparedIsNeverParked) {
  for (const auto& [caller, spared] : {std::pair{kMain, kSpared}, std::pair{kHandler, kMain}}) {
    FakeProcess p;
    t_id = caller;
    p.pause.PauseOtherThreads(true, spared);
    Passer main(p.pause, kMain), worker(p.pause, kWorker);
    main.Join();
    EXPECT_TRUE(worker.StillParked());
    // Has to come before the end of the loop body, where the destructor of `worker` joins its
    // thread.
    p.pause.PauseOtherThreads(false, 0);
  }
}

TEST(ThreadPause, ProcessThreadsWithoutTheSymbolResourceAreNotTheReporters) {
  // This test program links no symbol resource: none of its threads counts.
  EXPECT_FALSE(IsReporterThread(uint32_t(getpid())));
  EXPECT_FALSE(IsReporterThread(0));
}

}  // namespace
}  // namespace vt::crash
