#include "base/dispatcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/debug_capture.h"
#include "base/debug_output.h"

namespace vt::base {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class CountingWakeUp : public WakeUp {
 public:
  void Wake() override { wakes.fetch_add(1); }
  std::atomic<int> wakes{0};
};

// Records what it receives; only the main thread touches `log`.
class Recorder : public MessageReceiver {
 public:
  intptr_t HandleMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam) override {
    log.push_back({msg, wparam, lparam});
    return static_cast<intptr_t>(msg) * 1000 + lparam;
  }
  struct Entry {
    uint32_t msg;
    uintptr_t wparam;
    intptr_t lparam;
    bool operator==(const Entry&) const = default;
  };
  std::vector<Entry> log;
};

using test::DebugCapture;

// Drains `d` on the calling (main) thread until `done` holds.
template <typename Pred>
void DrainUntil(Dispatcher& d, Pred done) {
  while (!done()) {
    d.ProcessMessages();
    if (!done()) d.WaitForWork(5);
  }
}

// Many workers post and send at once while the main thread drains: every call runs exactly
// once, on the main thread, in each sender's order, and a Send returns only after its call ran.
TEST(DispatcherThreaded, ManySendersNothingLostOrDoubledOrderKept) {
  constexpr int kThreads = 8;
  constexpr int kCalls = 2000;
  Dispatcher d;
  std::vector<std::vector<int>> seen(kThreads);      // main thread only
  std::vector<int> sent_done(kThreads * kCalls, 0);  // written on main, read by the sender
  std::atomic<int> finished{0};
  std::atomic<int> send_failures{0};
  const auto main_id = std::this_thread::get_id();
  std::atomic<int> off_main{0};

  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < kCalls; ++i) {
        auto call = [&, t, i] {
          if (std::this_thread::get_id() != main_id) off_main.fetch_add(1);
          seen[t].push_back(i);
          sent_done[t * kCalls + i] = 1;
        };
        if (i % 3 == 0) {
          d.Send(call);
          if (sent_done[t * kCalls + i] != 1) send_failures.fetch_add(1);
        } else {
          d.Post(call);
        }
      }
      finished.fetch_add(1);
    });
  }
  DrainUntil(d, [&] { return finished.load() == kThreads; });
  d.ProcessMessages();
  for (auto& w : workers) w.join();

  EXPECT_EQ(off_main.load(), 0);
  EXPECT_EQ(send_failures.load(), 0);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kCalls)) << "sender " << t;
    for (int i = 0; i < kCalls; ++i) ASSERT_EQ(seen[t][i], i) << "sender " << t;
  }
}

// Messages from many threads reach the receiver with their parameters, in each sender's order,
// and SendMessage hands back the receiver's result.
TEST(DispatcherThreaded, MessagesFromManyThreadsKeepParametersAndResults) {
  constexpr int kThreads = 4;
  constexpr int kMessages = 500;
  Dispatcher d;
  Recorder receiver;
  std::atomic<int> finished{0};
  std::atomic<int> wrong_results{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < kMessages; ++i) {
        const uint32_t msg = 0x590 + t;
        if (i % 2 == 0) {
          if (d.SendMessage(&receiver, msg, 0x595, i) != static_cast<intptr_t>(msg) * 1000 + i) {
            wrong_results.fetch_add(1);
          }
        } else {
          d.PostMessage(&receiver, msg, 0x592, i);
        }
      }
      finished.fetch_add(1);
    });
  }
  DrainUntil(d, [&] { return finished.load() == kThreads; });
  d.ProcessMessages();
  for (auto& w : workers) w.join();

  EXPECT_EQ(wrong_results.load(), 0);
  std::vector<int> next(kThreads, 0);
  for (const auto& e : receiver.log) {
    const int t = static_cast<int>(e.msg - 0x590);
    ASSERT_GE(t, 0);
    ASSERT_LT(t, kThreads);
    ASSERT_EQ(e.lparam, next[t]);
    ASSERT_EQ(e.wparam, next[t] % 2 == 0 ? 0x595u : 0x592u);
    ++next[t];
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kMessages);
}

TEST(Dispatcher, SendOnMainThreadRunsInlineAheadOfQueuedWork) {
  Dispatcher d;
  Recorder receiver;
  std::vector<std::string> order;
  d.Post([&] { order.push_back("posted"); });
  d.Send([&] { order.push_back("sent"); });
  EXPECT_EQ(d.SendMessage(&receiver, 7, 1, 2), 7002);
  EXPECT_THAT(order, ElementsAre("sent"));
  EXPECT_THAT(receiver.log, ElementsAre(Recorder::Entry{7, 1, 2}));
  EXPECT_EQ(d.ProcessMessages(), 1);
  EXPECT_THAT(order, ElementsAre("sent", "posted"));

  // A message to no receiver goes nowhere.
  d.PostMessage(nullptr, 1, 0, 0);
  EXPECT_EQ(d.SendMessage(nullptr, 1, 0, 0), 0);
  EXPECT_EQ(d.ProcessMessages(), 0);
}

TEST(DispatcherThreaded, ExceptionsOfSentCallsReachTheSender) {
  Dispatcher d;
  struct Thrower : MessageReceiver {
    intptr_t HandleMessage(uint32_t, uintptr_t, intptr_t) override {
      throw std::logic_error("handler failed");
    }
  } thrower;

  EXPECT_THROW(d.Send([] { throw std::invalid_argument("inline"); }), std::invalid_argument);

  std::string caught_call, caught_message;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    try {
      d.Send([] { throw std::out_of_range("from main"); });
    } catch (const std::out_of_range& e) {
      caught_call = e.what();
    }
    try {
      d.SendMessage(&thrower, 1, 0, 0);
    } catch (const std::logic_error& e) {
      caught_message = e.what();
    }
    done.store(true);
  });
  DrainUntil(d, [&] { return done.load(); });
  worker.join();
  EXPECT_EQ(caught_call, "from main");
  EXPECT_EQ(caught_message, "handler failed");
}

// A posted call that throws has nobody to tell but the loop's handler, the debug output when
// none is set; the rest still runs.
TEST(Dispatcher, ExceptionOfPostedCallIsReportedAndProcessingGoesOn) {
  DebugCapture capture;
  Dispatcher d;
  int ran = 0;
  d.Post([] { throw std::runtime_error("broken call"); });
  d.Post([&] { ++ran; });
  EXPECT_EQ(d.ProcessMessages(), 2);
  EXPECT_EQ(ran, 1);
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_THAT(capture.Lines()[0], HasSubstr("broken call"));
}

// Work queued while the main thread runs a call waits for the next pass, so a call that
// re-posts itself cannot keep ProcessMessages from returning; nested processing works.
TEST(Dispatcher, ProcessMessagesRunsOnlyWhatWasQueuedBefore) {
  Dispatcher d;
  int runs = 0;
  std::function<void()> again = [&] {
    ++runs;
    d.Post(again);
  };
  d.Post(again);
  EXPECT_EQ(d.ProcessMessages(), 1);
  EXPECT_EQ(d.ProcessMessages(), 1);
  EXPECT_EQ(runs, 2);
  d.ForgetCalls(nullptr);  // no owner: nothing is dropped
  EXPECT_EQ(d.ProcessMessages(), 1);

  std::vector<int> order;
  Dispatcher e;
  e.Post([&] {
    order.push_back(1);
    e.Post([&] { order.push_back(3); });
    e.ProcessMessages();  // nested: runs 2 (queued before) and 3 (queued before this pass)
  });
  e.Post([&] { order.push_back(2); });
  e.ProcessMessages();
  EXPECT_THAT(order, ElementsAre(1, 2, 3));
  EXPECT_EQ(e.ProcessMessages(), 0);
}

// A worker sends while the main thread is inside a long call: the send waits for the next
// pass, nothing deadlocks.
TEST(DispatcherThreaded, SendWhileMainThreadIsBusyInACall) {
  Dispatcher d;
  CountingWakeUp wake;
  d.SetWakeUp(&wake);
  std::atomic<bool> sent{false};
  std::thread worker;
  d.Post([&] {
    const int before = wake.wakes.load();
    worker = std::thread([&] {
      d.Send([] {});
      sent.store(true);
    });
    while (wake.wakes.load() == before) std::this_thread::yield();
    d.Post([] {});  // the main thread posts to itself as well
  });
  EXPECT_EQ(d.ProcessMessages(), 1);
  EXPECT_FALSE(sent.load());
  EXPECT_EQ(d.ProcessMessages(), 2);
  worker.join();
  EXPECT_TRUE(sent.load());
  d.SetWakeUp(nullptr);
}

TEST(DispatcherThreaded, ForgetDropsMessagesAndReleasesSendersWithZero) {
  Dispatcher d;
  CountingWakeUp wake;
  d.SetWakeUp(&wake);
  Recorder gone, kept;
  d.PostMessage(&gone, 1, 0, 0);
  d.PostMessage(&kept, 2, 0, 0);
  std::atomic<intptr_t> result{-1};
  std::thread worker([&] { result.store(d.SendMessage(&gone, 3, 0, 0)); });
  while (wake.wakes.load() < 3) std::this_thread::yield();
  d.Forget(&gone);
  worker.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(d.ProcessMessages(), 1);
  EXPECT_TRUE(gone.log.empty());
  EXPECT_THAT(kept.log, ElementsAre(Recorder::Entry{2, 0, 0}));

  int owned = 0, other = 0;
  int owner_tag = 0;
  d.Post([&] { ++owned; }, &owner_tag);
  d.Post([&] { ++other; });
  d.ForgetCalls(&owner_tag);
  EXPECT_EQ(d.ProcessMessages(), 1);
  EXPECT_EQ(owned, 0);
  EXPECT_EQ(other, 1);
  d.SetWakeUp(nullptr);
}

// A sender still waiting when its dispatcher goes away is released with DispatcherClosed.
TEST(DispatcherThreaded, TeardownReleasesWaitingSenders) {
  auto d = std::make_unique<Dispatcher>();
  CountingWakeUp wake;
  d->SetWakeUp(&wake);
  Recorder receiver;
  std::atomic<int> closed{0};
  std::atomic<bool> ran{false};
  std::thread a([&] {
    try {
      d->Send([&] { ran.store(true); });
    } catch (const DispatcherClosed&) {
      closed.fetch_add(1);
    }
  });
  std::thread b([&] {
    try {
      d->SendMessage(&receiver, 1, 0, 0);
    } catch (const DispatcherClosed&) {
      closed.fetch_add(1);
    }
  });
  while (wake.wakes.load() < 2) std::this_thread::yield();
  d.reset();
  a.join();
  b.join();
  EXPECT_EQ(closed.load(), 2);
  EXPECT_FALSE(ran.load());
  EXPECT_TRUE(receiver.log.empty());
}

TEST(DispatcherThreaded, WakeUpAndWaitForWork) {
  Dispatcher d;
  CountingWakeUp wake;
  EXPECT_FALSE(d.WaitForWork(1));  // nothing queued: times out

  d.SetWakeUp(&wake);
  std::thread poster([&] { d.Post([] {}); });
  EXPECT_TRUE(d.WaitForWork(10000));
  poster.join();
  EXPECT_EQ(wake.wakes.load(), 1);
  EXPECT_EQ(d.ProcessMessages(), 1);

  std::thread interrupter([&] { d.Interrupt(); });
  EXPECT_FALSE(d.WaitForWork(10000));  // woken without work
  interrupter.join();

  d.SetWakeUp(nullptr);
  d.Post([] {});
  EXPECT_EQ(wake.wakes.load(), 1);
  EXPECT_EQ(d.ProcessMessages(), 1);
}

TEST(DispatcherThreaded, MainThreadIsTheCreatorUntilRebound) {
  Dispatcher d;
  EXPECT_TRUE(d.IsMainThread());
  bool worker_is_main = true;
  int worker_processed = -1;
  d.Post([] {});
  std::thread([&] {
    worker_is_main = d.IsMainThread();
    worker_processed = d.ProcessMessages();  // not the main thread: runs nothing
  }).join();
  EXPECT_FALSE(worker_is_main);
  EXPECT_EQ(worker_processed, 0);
  EXPECT_EQ(d.ProcessMessages(), 1);

  // Once another thread is bound, a Send from here queues instead of running inline.
  std::atomic<bool> sent{false};
  std::thread other([&] {
    d.BindToCurrentThread();
    while (!sent.load()) {
      d.ProcessMessages();
      d.WaitForWork(10);
    }
  });
  while (d.IsMainThread()) std::this_thread::yield();
  std::thread::id ran_on;
  d.Send([&] { ran_on = std::this_thread::get_id(); });
  sent.store(true);
  const auto other_id = other.get_id();
  other.join();
  EXPECT_EQ(ran_on, other_id);
}

// The entry hook sees every taker of work and every worker that posts or sends, never the
// main thread's own posting (it parks a thread where it touches the queue).
std::atomic<int> g_hook_calls{0};
thread_local bool t_hooked = false;
void CountEntry() {
  if (t_hooked) g_hook_calls.fetch_add(1);
}

TEST(DispatcherThreaded, EntryHookRunsWhereAThreadTouchesTheQueue) {
  Dispatcher d;
  Recorder r;
  SetQueueEntryHook(&CountEntry);
  t_hooked = true;
  d.Post([] {});
  d.PostMessage(&r, 1, 0, 0);
  EXPECT_EQ(g_hook_calls.exchange(0), 0);
  d.ProcessMessages();
  d.WaitForWork(0);
  EXPECT_EQ(g_hook_calls.exchange(0), 2);

  t_hooked = false;  // only the worker counts now
  std::thread worker([&] {
    t_hooked = true;
    d.Post([] {});
    d.PostMessage(&r, 2, 0, 0);
    d.Send([] {});
    d.SendMessage(&r, 3, 0, 0);
  });
  DrainUntil(d, [&] { return r.log.size() == 3; });
  worker.join();
  SetQueueEntryHook(nullptr);
  EXPECT_EQ(g_hook_calls.exchange(0), 4);
}

TEST(Dispatcher, MainIsOneInstance) {
  EXPECT_EQ(&Dispatcher::Main(), &Dispatcher::Main());
}

TEST(Dispatcher, ExceptionTextTable) {
  struct Case {
    std::exception_ptr error;
    std::string text;
  };
  const Case cases[] = {
      {std::make_exception_ptr(std::runtime_error("disk gone")), "disk gone"},
      {std::make_exception_ptr(std::runtime_error("")), "unknown exception"},
      {std::make_exception_ptr(42), "unknown exception"},
      {nullptr, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExceptionText(c.error), c.text);
}

}  // namespace
}  // namespace vt::base
