#include "base/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace vt::base {
namespace {

TEST(LockThreaded, ReentrantForTheHolderExclusiveForOthers) {
  Lock lock;
  lock.Enter();
  EXPECT_TRUE(lock.TryEnter());  // the holder may enter again
  lock.Leave();
  bool other_got_it = true;
  std::thread([&] { other_got_it = lock.TryEnter(); }).join();
  EXPECT_FALSE(other_got_it);
  lock.Leave();
  std::thread([&] {
    other_got_it = lock.TryEnter();
    if (other_got_it) lock.Leave();
  }).join();
  EXPECT_TRUE(other_got_it);
}

TEST(LockThreaded, GuardsACounterUnderContention) {
  Lock lock;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        LockGuard g(lock);
        LockGuard again(lock);
        ++counter;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 20000);
}

TEST(EventThreaded, ManualResetStaysSetAutoResetReleasesOne) {
  struct Case {
    bool manual;
    bool set_after_one_wait;
  };
  for (Case c : {Case{true, true}, Case{false, false}}) {
    Event e(c.manual);
    EXPECT_EQ(e.WaitFor(0), WaitResult::Timeout);
    std::thread setter([&] { e.Set(); });
    EXPECT_EQ(e.WaitFor(), WaitResult::Signaled);
    setter.join();
    EXPECT_EQ(e.IsSet(), c.set_after_one_wait) << c.manual;
    e.Reset();
    EXPECT_EQ(e.WaitFor(1), WaitResult::Timeout);
  }
  Event initially(false, true);
  EXPECT_EQ(initially.WaitFor(0), WaitResult::Signaled);
  EXPECT_EQ(initially.WaitFor(0), WaitResult::Timeout);
}

// An auto-reset event set N times for N waiters releases each waiter exactly once.
TEST(EventThreaded, AutoResetHandsEachSetToOneWaiter) {
  Event e(false);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&] {
      e.WaitFor();
      released.fetch_add(1);
    });
  }
  for (int i = 0; i < 4; ++i) {
    while (e.IsSet()) std::this_thread::yield();  // the last set is taken by a waiter
    e.Set();
  }
  for (auto& w : waiters) w.join();
  EXPECT_EQ(released.load(), 4);
  EXPECT_FALSE(e.IsSet());
}

// The waiter may destroy the event as soon as it wakes; Set must be done with it by then (a
// sanitizer build sees a Set that is not). Each wake comes from that Set, which the event keeps.
TEST(EventThreaded, WaiterMayDestroyTheEventRightAfterWaking) {
  for (bool manual : {true, false}) {
    for (int i = 0; i < 200; ++i) {
      auto e = std::make_unique<Event>(manual);
      Event* raw = e.get();
      std::thread setter([raw] { raw->Set(); });
      EXPECT_EQ(e->WaitFor(), WaitResult::Signaled);
      EXPECT_EQ(e->IsSet(), manual) << "manual " << manual;  // an auto-reset wake takes the set
      e.reset();
      setter.join();
    }
  }
}

}  // namespace
}  // namespace vt::base
