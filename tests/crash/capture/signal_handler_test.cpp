/*
 * Raises real faults in child processes and checks from outside how each child died and what its
 * handler handed over. The child installs a recorder as the intercept dispatch, then the signal
 * handlers, then faults; the recorder writes a line to the output, which the parent searches along
 * with the exit status. Children are needed because a handled fault still ends its process. The
 * last test calls the overflow check directly, on made-up addresses.
 */
#include "crash/capture/signal_handler.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "child_process.h"
#include "crash/capture/alternate_stack.h"
#include "fault_code.h"

namespace vt::crash {
namespace {

using test::KilledBy;
using test::RunInChild;
using test::WriteNumber;
using test::WriteOut;

// Writes what the handler hands over, as one line.
void Record(const DispatchArgs& a) {
  // This runs inside the signal handler, where printf and memory allocation are not
  // async-signal-safe, so the line goes out piece by piece.
  WriteOut("dispatch signo=");
  WriteNumber(a.fault.signo);
  WriteOut(" code=");
  // Just the low byte: a negative code such as SI_TKILL, which is -6, prints as 250 instead of a
  // 20-digit number.
  WriteNumber(static_cast<uint64_t>(a.fault.code) & 0xff);
  WriteOut(" address=");
  WriteNumber(a.fault.fault_address);
  WriteOut(a.fault.write ? " write" : " read");
  WriteOut(a.fault.near_guard ? " overflow" : " plain");
  WriteOut(a.fault.abort ? " abort" : "");
  WriteOut(" origin=");
  WriteNumber(a.origin);
  WriteOut(a.can_continue ? " may-continue" : " cannot-continue");
  WriteOut(a.in_signal_handler ? " in-handler" : " outside");
  // The saved context must agree with the three values passed beside it; the test for a nonzero
  // address keeps an unfilled pair of zeros from passing.
  const bool registers = a.context && a.context->rip == a.address && a.address != 0 &&
                         a.context->rsp == a.stack_pointer && a.context->rbp == a.frame_pointer;
  WriteOut(registers ? " registers" : " no-registers");
  WriteOut("\n");
}

// The recorder goes in first, so that it is there for any signal the new handlers catch.
void InstallRecorder() {
  SetInterceptDispatch(&Record);
  ASSERT_TRUE(InstallSignalHandlers());
}

// An alternate signal stack belongs to one thread, so the worker sets up its own. Without it a
// handler would have no room to run after a stack overflow.
void OnWorker(void (*fault)()) {
  std::thread worker([fault] {
    EnsureAlternateStack();
    fault();
  });
  worker.join();
}

// As a library starts its threads: every signal blocked, no alternate stack.
void OnThreadBlockingEverySignal(void (*fault)()) {
  std::thread worker([fault] {
    sigset_t all;
    sigfillset(&all);
    // The kernel normally kills a process whose fault signal is blocked without running its
    // handler; the cases using this expect a dispatch all the same.
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    fault();
  });
  worker.join();
}

// A SIGABRT from another process, as `kill -ABRT` sends it.
void AbortSentFromOutside() {
  // Taken before the fork, since getpid() in the child would name the child.
  const pid_t parent = getpid();
  if (fork() == 0) {
    kill(parent, SIGABRT);
    _exit(0);
  }
  // The signal arrives at some later moment; returning early would let the caller write
  // "survived".
  for (;;) pause();
}

// The line is searched for as a part of the output, so a case can leave out what varies, such as
// the address of a division.
struct DispatchCase {
  const char* name;
  void (*body)();
  int signo;
  const char* line;  // null: nothing is dispatched
};

TEST(SignalHandler, EachFaultIsDispatchedOnceAndThenEndsTheProcessWithItsSignal) {
  VT_SKIP_UNDER_SANITIZERS();
  // Where a case checks the origin, 11 goes with abort() called by the process itself and 14 with
  // the other signals, a SIGABRT from another process included.
  const DispatchCase cases[] = {
      {"null write on the main thread", [] { test::WriteThroughNull(); }, SIGSEGV,
       "dispatch signo=11 code=1 address=0 write plain origin=14 cannot-continue in-handler "
       "registers\n"},
      {"null read on the main thread", [] { test::ReadThroughNull(); }, SIGSEGV,
       "dispatch signo=11 code=1 address=0 read plain origin=14 cannot-continue in-handler "
       "registers\n"},
      {"null write on a worker", [] { OnWorker([] { test::WriteThroughNull(); }); }, SIGSEGV,
       "dispatch signo=11 code=1 address=0 write plain"},
      {"integer division by zero", [] { test::DivideByZero(); }, SIGFPE,
       "dispatch signo=8 code=1 address="},
      {"stack overflow on the main thread", [] { test::OverflowStack(0); }, SIGSEGV,
       " write overflow origin=14 cannot-continue in-handler registers\n"},
      {"stack overflow on a worker", [] { OnWorker([] { test::OverflowStack(0); }); }, SIGSEGV,
       " write overflow origin=14"},
      {"a signal sent to the process", [] { kill(getpid(), SIGBUS); }, SIGBUS,
       "dispatch signo=7 code=0 address=0 read plain origin=14"},
      {"null write on a thread that blocks every signal",
       [] { OnThreadBlockingEverySignal([] { test::WriteThroughNull(); }); }, SIGSEGV,
       "dispatch signo=11 code=1 address=0 write plain origin=14"},
      {"the C library's abort", [] { std::abort(); }, SIGABRT,
       " abort origin=11 cannot-continue in-handler registers\n"},
      {"abort on a thread that blocks every signal",
       [] { OnThreadBlockingEverySignal([] { std::abort(); }); }, SIGABRT, " abort origin=11"},
      {"SIGABRT sent by another process", &AbortSentFromOutside, SIGABRT, " plain origin=14"},
      {"an abort after a failure already reported",
       [] {
         // Announces the abort, so the handler dispatches nothing, yet the child must still die of
         // SIGABRT.
         ExpectAbort();
         std::abort();
       },
       SIGABRT, nullptr},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = RunInChild([&] {
      InstallRecorder();
      c.body();
      WriteOut("survived\n");
    });
    EXPECT_TRUE(KilledBy(result, c.signo)) << result.status;
    if (c.line)
      EXPECT_NE(result.output.find(c.line), std::string::npos) << result.output;
    else
      EXPECT_EQ(result.output.find("dispatch"), std::string::npos) << result.output;
    // Equal first and last positions mean at most one dispatch; with none, both are npos, which
    // suits the case without a line.
    EXPECT_EQ(result.output.find("dispatch"), result.output.rfind("dispatch")) << result.output;
    EXPECT_EQ(result.output.find("survived"), std::string::npos);
  }
}

TEST(SignalHandler, AFaultWhileTheFaultIsDispatchedEndsTheProcessWithoutASecondReport) {
  VT_SKIP_UNDER_SANITIZERS();
  auto result = RunInChild([] {
    // Records first and then faults on the same thread, still inside the dispatch. Either signal
    // may end the child, but a second line must not appear.
    SetInterceptDispatch([](const DispatchArgs& a) {
      Record(a);
      test::DivideByZero();
    });
    InstallSignalHandlers();
    test::WriteThroughNull();
  });
  EXPECT_TRUE(KilledBy(result, SIGSEGV) || KilledBy(result, SIGFPE)) << result.status;
  EXPECT_EQ(result.output.find("dispatch"), result.output.rfind("dispatch")) << result.output;
}

// Set by the first dispatch once its line is written and polled by the second thread, which fixes
// the order of the two faults.
std::atomic<bool> g_first_dispatched{false};

TEST(SignalHandler, AFaultOnAnotherThreadWhileOneIsHandledEndsTheProcessWithItsSignal) {
  VT_SKIP_UNDER_SANITIZERS();
  auto result = RunInChild([] {
    SetInterceptDispatch([](const DispatchArgs& a) {
      Record(a);
      g_first_dispatched.store(true);
      sleep(15);  // a handling that would never end in time
    });
    InstallSignalHandlers();
    std::thread second([] {
      EnsureAlternateStack();
      while (!g_first_dispatched.load()) usleep(1000);
      test::DivideByZero();
    });
    test::WriteThroughNull();
    second.join();
  });
  // The first fault was SIGSEGV, so dying of SIGFPE shows that the second thread's fault ended the
  // process without waiting for the sleeping dispatch.
  EXPECT_TRUE(KilledBy(result, SIGFPE)) << result.status;
  EXPECT_NE(result.output.find("dispatch signo=11"), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("dispatch signo=8"), std::string::npos) << result.output;
}

TEST(SignalHandler, UninstallPutsBackTheActionsFoundBefore) {
  VT_SKIP_UNDER_SANITIZERS();
  auto result = RunInChild([] {
    // Must be set before the install, which is when the earlier actions are found. It exits
    // because returning from it would run the faulting division again.
    signal(SIGFPE, [](int) {
      WriteOut("own handler\n");
      _exit(3);
    });
    InstallRecorder();
    UninstallSignalHandlers();
    test::DivideByZero();
  });
  EXPECT_TRUE(test::ExitedWith(result, 3)) << result.status;
  EXPECT_EQ(result.output, "own handler\n");
}

TEST(AlternateStack, OnlyAddressesAtTheStacksEndCountAsOverflow) {
  const StackBounds bounds{0x7f0000100000, 0x1000};
  // The first address lies 8 bytes below the first bound and the next 16 bytes above it, and both
  // count. 0x7f0000180000 is 0x80000 above it, too far in.
  EXPECT_TRUE(IsStackOverflowAddress(0x7f00000ffff8, 0x7f0000200000, bounds));
  EXPECT_TRUE(IsStackOverflowAddress(0x7f0000100010, 0x7f0000200000, bounds));
  EXPECT_FALSE(IsStackOverflowAddress(0, 0x7f0000200000, bounds));
  EXPECT_FALSE(IsStackOverflowAddress(0x7f0000180000, 0x7f0000200000, bounds));
  // Without bounds: at or a little below the stack pointer.
  EXPECT_TRUE(IsStackOverflowAddress(0x5000ff8, 0x5001000, StackBounds{}));
  // 0x8 is far below the stack pointer and 0x6000000 above it, whereas 0x5000ff8 was just 8 bytes
  // below.
  EXPECT_FALSE(IsStackOverflowAddress(0x8, 0x5001000, StackBounds{}));
  EXPECT_FALSE(IsStackOverflowAddress(0x6000000, 0x5001000, StackBounds{}));
}

}  // namespace
}  // namespace vt::crash
