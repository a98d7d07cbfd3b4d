/*
 * Installs hooks that log to a shared list, starts threads through StartThread and through a
 * TThread, and compares the log with the expected order of events. The last test clears the hooks
 * and checks that the routine still runs.
 */
#include "base/thread_start.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/dispatcher.h"
#include "base/thread.h"

namespace vt::base {
namespace {

// Guards g_seen while threads add to it. The tests read the list without the lock, which is sound
// only after the thread has been joined or waited for.
std::mutex g_m;
std::vector<std::string> g_seen;

void Note(std::string text) {
  std::lock_guard g(g_m);
  g_seen.push_back(std::move(text));
}

// The hook wraps the thread's work and has to call routine itself, or the thread would do nothing.
void RecordingRun(const ThreadStartInfo& info, const std::function<void()>& routine) {
  Note("start " + info.name + (info.type ? " typed" : "") +
       (info.creating_thread != 0 && info.creation_address != 0 ? " from-creator" : ""));
  routine();
  Note("end");
}

// A bare throw rethrows the exception being handled, so this must be called from within a catch
// block; elsewhere it would terminate the process.
void RecordingFailed(TThread*) {
  try {
    throw;
  } catch (const std::exception& e) {
    Note(std::string("failed ") + e.what());
  }
}

class ThreadHooksThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    SetThreadHooks({&RecordingRun, &RecordingFailed});
  }
  // The hooks outlive a test, so they are cleared to keep later threads out of this log.
  void TearDown() override { SetThreadHooks({}); }
};

class Failing : public TThread {
 public:
  explicit Failing(Dispatcher& d) : TThread(d) {}
  void Execute() override { throw std::runtime_error("broken"); }
};

TEST_F(ThreadHooksThreaded, AStartedThreadRunsItsRoutineThroughTheHookWithItsName) {
  bool ran = false;
  StartThread("reader", [&] { ran = true; }).join();
  EXPECT_TRUE(ran);
  EXPECT_EQ(g_seen, (std::vector<std::string>{"start reader from-creator", "end"}));
}

TEST_F(ThreadHooksThreaded, AThreadObjectStartsThroughTheHookAndReportsWhatEscapesExecute) {
  Dispatcher d;
  Failing thread(d);
  thread.Start();
  thread.WaitFor();
  EXPECT_EQ(thread.FatalException(), "broken");
  // The thread has no name, hence the two spaces before "typed". "end" still follows the failure,
  // so the exception was caught inside the routine and did not pass through the hook.
  EXPECT_EQ(g_seen,
            (std::vector<std::string>{"start  typed from-creator", "failed broken", "end"}));
}

TEST(ThreadStartThreaded, WithoutHooksTheRoutineSimplyRuns) {
  SetThreadHooks({});
  int runs = 0;
  StartThread("plain", [&] { ++runs; }).join();
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace vt::base
