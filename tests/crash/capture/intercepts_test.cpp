/*
 * Lets exceptions escape from worker threads, from calls sent to the main thread, from the message
 * loop and from noexcept code, and checks what each intercept dispatches. In the fixture's tests
 * dispatches are recorded in-process and read back once the thread has been joined or the loop has
 * run. The terminate tests run in a child process, which prints its dispatch before it aborts. The
 * origin number tells which intercept caught the exception, and the recorded throw site shows that
 * the report starts where the exception was thrown, not where it was caught.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/dispatcher.h"
#include "base/text.h"
#include "base/thread.h"
#include "base/thread_start.h"
#include "child_process.h"
#include "crash/capture/cxa_throw.h"
#include "crash/capture/loop_intercept.h"
#include "crash/capture/terminate_handler.h"
#include "crash/capture/thread_wrapper.h"
#include "crash/core/raised_object.h"
#include "crash/core/thread_names.h"
#include "platform/win/headless/headless_backend.h"
#include "platform/win/window.h"
#include "recorded_dispatch.h"
#include "support/send_from_worker.h"
#include "throw_sites.h"

namespace vt::crash {
namespace {

using test::CallThrowDeep;
using test::InFunction;
using test::RecordedDispatches;
using test::ThrowDeep;

// Recording starts before the intercepts go in and stops after they are out, so no dispatch can
// happen while they are installed but nothing records. The intercepts are process-wide, so each
// test has to remove them again.
class InterceptsThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    test::StartRecording();
    SetThrowRecording(true);
    InstallThreadWrapper();
    InstallLoopIntercept();
  }
  void TearDown() override {
    UninstallLoopIntercept();
    UninstallThreadWrapper();
    SetThrowRecording(false);
    test::StopRecording();
  }
};

TEST_F(InterceptsThreaded, AnExceptionEscapingAWorkerIsReportedFromWhereItWasThrown) {
  // The join comes before the recorded dispatches are read, so the worker has finished its report
  // by then.
  base::StartThread("qa worker", [] { CallThrowDeep(); }).join();
  auto seen = RecordedDispatches();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].origin, 16);
  EXPECT_TRUE(seen[0].can_continue);
  EXPECT_EQ(seen[0].class_name, "std::runtime_error");
  EXPECT_EQ(seen[0].message, "thrown deep.");
  EXPECT_EQ(seen[0].thread_name, "qa worker");
  EXPECT_TRUE(InFunction(seen[0].address, &ThrowDeep));
  ASSERT_GE(seen[0].stack.size(), 2u);
  // The stack runs from the outermost frame to the innermost: the last entry is the throw in
  // ThrowDeep and the one before it is the caller, CallThrowDeep. The size check above keeps that
  // second index in range.
  EXPECT_EQ(seen[0].stack.back(), seen[0].address);
  EXPECT_TRUE(InFunction(seen[0].stack[seen[0].stack.size() - 2], &CallThrowDeep));
}

TEST_F(InterceptsThreaded, AWorkersEntryIsRemovedWhenItEnds) {
  uint32_t id = 0;
  base::StartThread("short-lived", [&] {
    // The id is taken inside the worker, where the entry must already exist. After the join the
    // same id must find nothing.
    id = CurrentThreadId();
    EXPECT_TRUE(FindThreadNameEntry(id).has_value());
  }).join();
  EXPECT_FALSE(FindThreadNameEntry(id).has_value());
  EXPECT_TRUE(RecordedDispatches().empty());
}

// Holds each thread the wrapper would enter in the registry until it is let go.
std::atomic<uint32_t> g_held_thread{0};
// The test and the held thread wait for each other: g_held_thread becomes non-zero once the thread
// has reached the hook, and g_let_go then lets it enter the wrapper.
std::atomic<bool> g_let_go{false};
void HoldBeforeTheWrapper(const base::ThreadStartInfo& info, const std::function<void()>& routine) {
  g_held_thread = CurrentThreadId();
  while (!g_let_go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  RunWrappedThread(info, routine);
}

// A report that catches a thread between its start and its entry in the registry names it all
// the same.
TEST(ThreadWrapperThreaded, AThreadNotYetEnteredInTheRegistryIsNamed) {
  // This test is outside the fixture because it installs a start hook of its own, which delays the
  // wrapper. Both flags are reset before the thread starts, since the hook uses them at once.
  base::SetThreadHooks({&HoldBeforeTheWrapper, nullptr});
  g_held_thread = 0;
  g_let_go = false;
  std::thread thread = base::StartThread("qa starting", [] {});
  while (g_held_thread == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Must be asked before g_let_go is set; afterwards the wrapper could enter the thread and the
  // name might come from the registry.
  const std::u16string name = ThreadDisplayName(g_held_thread, false);
  g_let_go = true;
  thread.join();
  base::SetThreadHooks({});
  // Only the first 13 characters are compared, the name and the opening bracket.
  EXPECT_EQ(name.substr(0, 13), u"qa starting (") << base::ToUtf8(name);
}

class FailingThread : public base::TThread {
 public:
  explicit FailingThread(base::Dispatcher& d) : TThread(d) {}
  void Execute() override { CallThrowDeep(); }
};

TEST_F(InterceptsThreaded, AnExceptionEscapingExecuteIsReportedWithTheThreadsClass) {
  base::Dispatcher d;
  FailingThread thread(d);
  thread.Start();
  thread.WaitFor();
  auto seen = RecordedDispatches();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].origin, 17);
  // The sender is an untyped pointer, so the thread is first converted to its TThread base to
  // compare the same address that the base class would pass.
  EXPECT_EQ(seen[0].sender, static_cast<const void*>(static_cast<base::TThread*>(&thread)));
  EXPECT_TRUE(InFunction(seen[0].address, &ThrowDeep));
  // The thread keeps the plain exception text, while the dispatched message has a full stop added.
  EXPECT_EQ(thread.FatalException(), "thrown deep");
}

TEST_F(InterceptsThreaded, ACallRunOnTheMainThreadForAWorkerIsReportedAndTheWorkerGoesOn) {
  base::Dispatcher d;
  // The exception is dealt with on the main thread, with an origin of its own, 10, and does not
  // travel back to the sending worker.
  EXPECT_EQ(vt::test::SendFromWorker(d, [] { CallThrowDeep(); }), "nothing");
  auto seen = RecordedDispatches();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].origin, 10);
  EXPECT_TRUE(InFunction(seen[0].address, &ThrowDeep));
}

// The intercept's code cannot refer to this local type, so it must recognise an abort by what the
// exception carries at run time, such as its class name.
struct EAbort : std::runtime_error {
  EAbort() : std::runtime_error("stopped") {}
};

TEST_F(InterceptsThreaded, AnAbortGoesBackToTheSenderAndIsSilentInTheLoop) {
  // False leaves the exception with the caller, which for a send is the way back to the sender.
  // True means it has been dealt with, so the loop goes on. Neither case dispatches a report.
  EXPECT_FALSE(InterceptEscapedException(std::make_exception_ptr(EAbort()),
                                         base::EscapedFrom::kSend));
  EXPECT_TRUE(InterceptEscapedException(std::make_exception_ptr(EAbort()),
                                        base::EscapedFrom::kLoop));
  EXPECT_TRUE(RecordedDispatches().empty());
}

TEST_F(InterceptsThreaded, AnExceptionEscapingTheMainLoopsWorkIsReported) {
  base::Dispatcher d;
  d.Post([] { CallThrowDeep(); });
  // Runs the posted call on this thread. The exception has to be stopped inside, or it would leave
  // ProcessMessages and fail the test.
  d.ProcessMessages();
  auto seen = RecordedDispatches();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].origin, 5);
  EXPECT_TRUE(seen[0].can_continue);
  EXPECT_TRUE(InFunction(seen[0].address, &ThrowDeep));
}

TEST_F(InterceptsThreaded, AWindowHoldingTheMouseCaptureIsToldToCancelItsModeFirst) {
  win::HeadlessBackend::Install();
  // Declared before the window because the window procedure writes to it through a reference until
  // the window system is shut down.
  std::vector<std::string> order;
  win::HWND h = win::CreateWindowEx(
      0, u"test", win::WS_POPUP, 0, 0, 10, 10, nullptr,
      [&](win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) -> win::LRESULT {
        if (m == win::WM_CANCELMODE) order.push_back("cancel mode");
        return win::DefWindowProc(w, m, wp, lp);
      },
      nullptr, 0);
  win::SetCapture(h);
  // Passes the exception straight to the loop's handler while the window holds the capture, so no
  // real drag or posted work is needed.
  base::HandleLoopException(std::make_exception_ptr(std::runtime_error("in a drag")));
  win::ShutdownWindowSystem();
  EXPECT_EQ(order, std::vector<std::string>{"cancel mode"});
  auto seen = RecordedDispatches();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].origin, 5);
  EXPECT_EQ(seen[0].message, "in a drag.");
}

// Prints what the terminate handler dispatched, since the process ends right after.
void PrintDispatch(const DispatchArgs& a) {
  // The throw address differs between builds, so it is printed as yes or no and the whole line can
  // be compared exactly.
  std::printf("origin=%d %s class=%s message=%s throw-site=%s\n", a.origin,
              a.can_continue ? "may-continue" : "cannot-continue",
              base::ToUtf8(ExceptionClassText(a.object.get())).c_str(),
              base::ToUtf8(ExceptionMessageText(a.object.get())).c_str(),
              InFunction(a.address, &ThrowDeep) ? "yes" : "no");
  // An abort does not flush stdio buffers, so without this the line could be lost.
  std::fflush(stdout);
}

TEST(TerminateHandler, AnUncaughtExceptionIsReportedFromItsThrowSiteBeforeTheAbort) {
  auto result = test::RunInChild([] {
    SetInterceptDispatch(&PrintDispatch);
    // Recording is switched on before the throw so that the handler can find the throw site. The
    // next test throws nothing and leaves it off.
    SetThrowRecording(true);
    InstallTerminateHandler();
    // Nothing may catch it: the test framework around the child would.
    []() noexcept { CallThrowDeep(); }();
  });
  EXPECT_TRUE(test::KilledBy(result, SIGABRT)) << result.status;
  EXPECT_EQ(result.output,
            "origin=2 cannot-continue class=std::runtime_error message=thrown deep. "
            "throw-site=yes\n");
}

TEST(TerminateHandler, ATerminationWithoutAnExceptionIsAnAbnormalProgramTermination) {
  auto result = test::RunInChild([] {
    SetInterceptDispatch(&PrintDispatch);
    InstallTerminateHandler();
    // With no exception in flight there is no object to describe, so the handler supplies a
    // BcbTermination, and the process still ends by SIGABRT.
    std::terminate();
  });
  EXPECT_TRUE(test::KilledBy(result, SIGABRT)) << result.status;
  EXPECT_EQ(result.output,
            "origin=2 cannot-continue class=vt::crash::BcbTermination message=Abnormal program "
            "termination. throw-site=no\n");
}

}  // namespace
}  // namespace vt::crash
