#include "base/thread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/debug_capture.h"
#include "base/debug_output.h"
#include "base/dispatcher.h"

namespace vt::base {
namespace {

using ::testing::HasSubstr;

// A thread whose work is a function of the test's choosing.
class WorkThread : public TThread {
 public:
  using Work = std::function<void(WorkThread&)>;
  WorkThread(Dispatcher& d, Work work, std::atomic<int>* destroyed = nullptr)
      : TThread(d), work_(std::move(work)), destroyed_(destroyed) {}
  ~WorkThread() override {
    if (destroyed_) destroyed_->fetch_add(1);
  }

  using TThread::Queue;
  using TThread::SetReturnValue;
  using TThread::Synchronize;

 protected:
  void Execute() override { work_(*this); }

 private:
  Work work_;
  std::atomic<int>* destroyed_;
};

using test::DebugCapture;

TEST(TThreadThreaded, RunsOnlyAfterStartAndWaitForReturnsTheValue) {
  Dispatcher d;
  std::atomic<bool> ran{false};
  WorkThread t(d, [&](WorkThread& self) {
    ran.store(true);
    self.SetReturnValue(42);
  });
  EXPECT_FALSE(t.Started());
  EXPECT_FALSE(ran.load());
  t.Start();
  EXPECT_TRUE(t.Started());
  EXPECT_EQ(t.WaitFor(), 42);
  EXPECT_TRUE(ran.load());
  EXPECT_TRUE(t.Finished());
  EXPECT_EQ(t.WaitFor(), 42);  // waiting again is harmless
  EXPECT_THROW(t.Start(), EThread);
  t.Resume();  // already started: nothing happens
}

TEST(TThreadThreaded, TerminateEndsTheWorkAndTerminatedBeforeStartSkipsIt) {
  Dispatcher d;
  Event running;
  std::atomic<int> rounds{0};
  WorkThread t(d, [&](WorkThread& self) {
    while (!self.Terminated()) {
      rounds.fetch_add(1);
      running.Set();
      std::this_thread::yield();
    }
  });
  t.Resume();
  running.WaitFor();
  t.Terminate();
  t.WaitFor();
  EXPECT_GT(rounds.load(), 0);

  std::atomic<bool> ran{false};
  WorkThread skipped(d, [&](WorkThread&) { ran.store(true); });
  skipped.Terminate();
  skipped.Start();
  skipped.WaitFor();
  EXPECT_FALSE(ran.load());
}

// Synchronize from the worker while the main thread sits in WaitFor: WaitFor keeps the queue
// moving, so neither side waits for the other forever.
TEST(TThreadThreaded, WaitForOnMainThreadRunsSynchronizeAndOnTerminate) {
  Dispatcher d;
  const auto main_id = std::this_thread::get_id();
  std::vector<std::string> events;  // main thread only
  WorkThread t(d, [&](WorkThread& self) {
    for (int i = 0; i < 3; ++i) {
      self.Synchronize([&] {
        EXPECT_EQ(std::this_thread::get_id(), main_id);
        events.push_back("sync");
      });
    }
    self.Queue([&] { events.push_back("queued"); });
  });
  t.SetOnTerminate([&](TThread* sender) {
    EXPECT_EQ(sender, &t);
    EXPECT_EQ(std::this_thread::get_id(), main_id);
    events.push_back("terminate");
  });
  t.Start();
  t.WaitFor();
  EXPECT_EQ(events, (std::vector<std::string>{"sync", "sync", "sync", "queued", "terminate"}));
}

// Many self-freeing threads: each OnTerminate runs once, on the main thread, before the
// object deletes itself; calls a thread queued without an OnTerminate still run first.
TEST(TThreadThreaded, FreeOnTerminateRunsOnTerminateOnceThenDeletesItself) {
  constexpr int kThreads = 16;
  Dispatcher d;
  const auto main_id = std::this_thread::get_id();
  std::vector<std::atomic<int>> destroyed(kThreads);
  std::vector<int> terminated(kThreads, 0);  // main thread only
  std::vector<int> queued_ran(kThreads, 0);  // main thread only
  std::atomic<int> off_main{0};
  std::atomic<int> terminate_after_delete{0};

  for (int i = 0; i < kThreads; ++i) {
    auto* t = new WorkThread(
        d,
        [&, i](WorkThread& self) {
          for (int k = 0; k < 50; ++k) self.Queue([&, i] { ++queued_ran[i]; });
        },
        &destroyed[i]);
    t->SetFreeOnTerminate(true);
    if (i % 2 == 0) {
      t->SetOnTerminate([&, i](TThread*) {
        if (std::this_thread::get_id() != main_id) off_main.fetch_add(1);
        if (destroyed[i].load() != 0) terminate_after_delete.fetch_add(1);
        ++terminated[i];
      });
    }
    EXPECT_THROW(t->WaitFor(), EThread);  // never started
    t->Start();
    EXPECT_THROW(t->WaitFor(), EThread);  // frees itself: nobody may wait for it
  }
  auto all_deleted = [&] {
    for (auto& n : destroyed) {
      if (n.load() == 0) return false;
    }
    return true;
  };
  while (!all_deleted()) {
    d.ProcessMessages();
    d.WaitForWork(5);
  }
  EXPECT_EQ(d.ProcessMessages(), 0);
  EXPECT_EQ(off_main.load(), 0);
  EXPECT_EQ(terminate_after_delete.load(), 0);
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(destroyed[i].load(), 1) << i;
    EXPECT_EQ(terminated[i], i % 2 == 0 ? 1 : 0) << i;
    EXPECT_EQ(queued_ran[i], 50) << i;
  }
}

TEST(TThreadThreaded, ExceptionEscapingExecuteIsKeptAndReported) {
  DebugCapture capture;
  Dispatcher d;
  int terminated = 0;
  WorkThread t(d, [](WorkThread&) { throw std::runtime_error("volume vanished"); });
  t.SetOnTerminate([&](TThread*) { ++terminated; });
  t.Start();
  t.WaitFor();
  EXPECT_EQ(t.FatalException(), "volume vanished");
  EXPECT_EQ(terminated, 1);
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_THAT(capture.Lines()[0], HasSubstr("volume vanished"));

  // An exception thrown by a synchronized call comes back to the worker.
  WorkThread s(d, [](WorkThread& self) {
    self.Synchronize([] { throw std::logic_error("main said no"); });
  });
  s.Start();
  s.WaitFor();
  EXPECT_EQ(s.FatalException(), "main said no");
}

TEST(TThreadThreaded, OnTerminateExceptionIsReportedAndTheThreadStillEnds) {
  DebugCapture capture;
  Dispatcher d;
  std::atomic<int> destroyed{0};
  auto* t = new WorkThread(
      d, [](WorkThread&) {}, &destroyed);
  t->SetFreeOnTerminate(true);
  t->SetOnTerminate([](TThread*) { throw std::runtime_error("handler broke"); });
  t->Start();
  while (destroyed.load() == 0) {
    d.ProcessMessages();
    d.WaitForWork(5);
  }
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_THAT(capture.Lines()[0], HasSubstr("handler broke"));
}

TEST(TThread, NeverStartedThreadCanBeDeleted) {
  Dispatcher d;
  std::atomic<int> destroyed{0};
  for (bool free_on_terminate : {false, true}) {
    auto* t = new WorkThread(
        d, [](WorkThread&) {}, &destroyed);
    t->SetFreeOnTerminate(free_on_terminate);
    t->SetOnTerminate([](TThread*) {});
    EXPECT_FALSE(t->Finished());
    delete t;
  }
  EXPECT_EQ(destroyed.load(), 2);
  EXPECT_EQ(d.ProcessMessages(), 0);
}

// Spins until terminated. Once started it works only through its TThread part and what it
// was handed, which is what stays valid while a running thread's object is being destroyed.
class SpinThread : public TThread {
 public:
  SpinThread(Dispatcher& d, Event* running, std::atomic<bool>* ended)
      : TThread(d), running_(running), ended_(ended) {}
  static inline int queued_ran = 0;

 protected:
  void Execute() override {
    Queue([] { ++queued_ran; });
    Spin(*this, running_, ended_);
  }

 private:
  static void Spin(const TThread& self, Event* running, std::atomic<bool>* ended) {
    running->Set();
    while (!self.Terminated()) std::this_thread::yield();
    ended->store(true);
  }

  Event* running_;
  std::atomic<bool>* ended_;
};

// Deleting a running thread stops and joins it; its OnTerminate, sent meanwhile, is handled
// inside the wait instead of deadlocking the main thread.
TEST(TThreadThreaded, DeletingARunningThreadTerminatesAndJoinsIt) {
  Dispatcher d;
  Event running;
  std::atomic<bool> ended{false};
  int terminated = 0;
  SpinThread::queued_ran = 0;
  auto* t = new SpinThread(d, &running, &ended);
  t->SetOnTerminate([&](TThread*) { ++terminated; });
  t->Start();
  running.WaitFor();
  delete t;
  EXPECT_TRUE(ended.load());
  EXPECT_EQ(terminated, 1);
  // Queued before OnTerminate was sent, so the wait ran it first.
  EXPECT_EQ(SpinThread::queued_ran, 1);
  EXPECT_EQ(d.ProcessMessages(), 0);
}

TEST(TThreadThreaded, CallsQueuedByADeletedThreadAreDropped) {
  Dispatcher d;
  int queued_ran = 0;
  {
    WorkThread t(d, [&](WorkThread& self) { self.Queue([&] { ++queued_ran; }); });
    t.Start();
    std::thread([&] { t.WaitFor(); }).join();  // waits without draining the queue
  }
  EXPECT_EQ(d.ProcessMessages(), 0);
  EXPECT_EQ(queued_ran, 0);
}

TEST(TThreadThreaded, WaitForMisuseIsRefused) {
  Dispatcher d;
  WorkThread never(d, [](WorkThread&) {});
  EXPECT_THROW(never.WaitFor(), EThread);

  std::string own_wait;
  WorkThread self_wait(d, [&](WorkThread& self) {
    try {
      self.WaitFor();
    } catch (const EThread& e) {
      own_wait = e.what();
    }
  });
  self_wait.Start();
  self_wait.WaitFor();
  EXPECT_FALSE(own_wait.empty());
}

// A thread blocked in its own wait is woken by TerminatedSet, so Terminate reaches it.
class BlockingThread : public TThread {
 public:
  explicit BlockingThread(Dispatcher& d) : TThread(d) {}
  ~BlockingThread() override {
    Terminate();
    if (Started()) WaitFor();
  }
  Event entered;

 protected:
  void Execute() override {
    entered.Set();
    wake_.WaitFor();
  }
  void TerminatedSet() override { wake_.Set(); }

 private:
  Event wake_;
};

TEST(TThreadThreaded, TerminatedSetWakesABlockedThread) {
  Dispatcher d;
  BlockingThread t(d);
  t.Start();
  t.entered.WaitFor();
  t.Terminate();
  t.WaitFor();
  EXPECT_TRUE(t.Finished());
}

// Threads waited for from another worker thread: WaitFor there simply blocks, while the main
// thread keeps draining.
TEST(TThreadThreaded, WaitForFromAWorkerThread) {
  Dispatcher d;
  std::atomic<int> sum{0};
  std::vector<std::unique_ptr<WorkThread>> threads;
  for (int i = 1; i <= 4; ++i) {
    threads.push_back(std::make_unique<WorkThread>(d, [i, &sum](WorkThread& self) {
      self.Synchronize([i, &sum] { sum.fetch_add(i); });
      self.SetReturnValue(i);
    }));
    threads.back()->Start();
  }
  std::atomic<int> returned{0};
  std::atomic<bool> done{false};
  std::thread waiter([&] {
    for (auto& t : threads) returned.fetch_add(t->WaitFor());
    done.store(true);
  });
  while (!done.load()) {
    d.ProcessMessages();
    d.WaitForWork(5);
  }
  waiter.join();
  EXPECT_EQ(sum.load(), 10);
  EXPECT_EQ(returned.load(), 10);
}

}  // namespace
}  // namespace vt::base
