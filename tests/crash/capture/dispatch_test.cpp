// Dispatching in forked children: the handler thread, the console presentation, the silent
// abort class, the calls it ignores and a hand-over that fails.
#include "crash/capture/dispatch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "base/dispatcher.h"
#include "crash/capture/exception_handling.h"
#include "crash/capture/presentation.h"
#include "crash/core/qe_settings.h"
#include "crash/core/raised_object.h"
#include "crash/core/settings_stream_builder.h"
#include "platform/win/headless/headless_backend.h"

namespace vt::crash {
namespace {

// The child's standard output goes where the death test reads (standard error), and the
// reporter runs with its built-in settings, saving no report file.
void StartChild() {
  dup2(STDERR_FILENO, STDOUT_FILENO);
  SetSettingsResourceLookup([](ModuleHandle) -> std::optional<std::string> {
    return test::StreamBuilder().Bool("AutoSave", false).End();
  });
  SetMainSettings(std::make_shared<TIQESettings>(0));
  StartHandlerThread();
}

// Really throws and catches the error, because DescribeException works on an exception_ptr. The
// returned arguments describe a failure that is no longer in flight.
DispatchArgs RuntimeError(const char* text, bool can_continue) {
  DispatchArgs args;
  try {
    throw std::runtime_error(text);
  } catch (...) {
    args.object = DescribeException(std::current_exception());
  }
  args.can_continue = can_continue;
  return args;
}

// Writes straight to the descriptor: the children leave through _exit, which flushes no stdio
// buffers, and the patterns depend on where this text stands among the reporter's output.
void Say(const char* text) {
  (void)!write(STDERR_FILENO, text, strlen(text));
}

// The body of EXPECT_EXIT runs in a child process, so the settings and the handler thread vanish
// with it, and its findings come back as an exit code: 7 when both conditions held, 8 otherwise.
// The pattern wants the worker's own line after the report, which shows that the worker was let go
// again.
TEST(DispatchDeathTest, WorkerErrorIsReportedOnStandardOutputByTheHandlerThread) {
  EXPECT_EXIT(
      {
        StartChild();
        uint32_t reporting_thread = 0;
        std::thread worker([&] {
          DispatchArgs args = RuntimeError("the disk is on fire", true);
          args.origin = 16;
          if (DispatchException(args) == DispatchOutcome::kHandled) Say("worker goes on\n");
          reporting_thread = HandlerThreadId();
        });
        worker.join();
        _exit(reporting_thread != 0 && RememberedExceptionTimes()[0] != 0 ? 7 : 8);
      },
      ::testing::ExitedWithCode(7),
      "An error occurred in the application\\.\n\n"
      "(.|\n)*std::runtime_error(.|\n)*the disk is on fire\\.(.|\n)*worker goes on\n");
}

// The same arguments are dispatched twice with only can_continue changed. The first call returns
// kSilent; the second does not return and ends the process with code 1. The pattern is anchored at
// both ends, so a report from either call would fail the test.
TEST(DispatchDeathTest, AbortClassIsSilentAndEndsTheProgramWhenItCannotContinue) {
  EXPECT_EXIT(
      {
        StartChild();
        DispatchArgs args;
        args.object = DescribeSignal({u"EOperationCancelled", u"EAbort", u"Exception"}, u"x");
        if (DispatchException(args) == DispatchOutcome::kSilent) Say("silent\n");
        args.can_continue = false;
        DispatchException(args);
        Say("not reached\n");
        _exit(0);
      },
      ::testing::ExitedWithCode(1), "^silent\n$");
}

// A presentation whose box fails again on the handler thread.
class FailingBox : public Presentation {
 public:
  // Runs on the handler thread while the first failure is still being handled. Handing the second
  // one over would make that thread wait for itself, so the call has to come back at once with
  // kIgnored.
  bool ShowBox(TIQEException&, int) override {
    DispatchArgs again = RuntimeError("while showing", true);
    outcome = DispatchException(again);
    return true;
  }
  std::optional<bool> RunAssistant(const std::u16string&, TIQEException&) override { return {}; }
  // Starts with a value other than the expected one, so a box that was never shown cannot pass the
  // test.
  DispatchOutcome outcome = DispatchOutcome::kHandled;
};

TEST(DispatchDeathTest, FailureOnTheHandlerThreadIsIgnored) {
  EXPECT_EXIT(
      {
        StartChild();
        FailingBox box;
        SetPresentation(&box);
        DispatchException(RuntimeError("first", true));
        _exit(box.outcome == DispatchOutcome::kIgnored ? 3 : 4);
      },
      ::testing::ExitedWithCode(3), "^$");
}

// A fault that cannot continue still returns to its thread after the report. The thread then dies
// by the signal itself, so the parent sees SIGSEGV as the cause of death and not an exit code.
TEST(DispatchDeathTest, FaultThatCannotContinueIsLeftToItsThreadToEnd) {
  EXPECT_EXIT(
      {
        StartChild();
        DispatchArgs args;
        args.fault.signo = SIGSEGV;
        args.can_continue = false;
        args.origin = 2;
        if (DispatchException(args) == DispatchOutcome::kHandled) {
          // The default action has to be back before the raise, or an installed handler would get
          // the signal instead of the process ending.
          signal(SIGSEGV, SIG_DFL);
          raise(SIGSEGV);
        }
        _exit(0);
      },
      ::testing::KilledBySignal(SIGSEGV), "An error occurred in the application");
}

// With the handler thread stopped, the two dispatches part ways. The one marked as coming from a
// signal handler returns kNotHandled and prints nothing, while the ordinary one is reported by the
// calling thread itself. The pattern starts with the caller's line, so output from the first
// dispatch would break it.
TEST(DispatchDeathTest, FailedHandOverIsHandledInPlaceOrLeftToASignalHandler) {
  EXPECT_EXIT(
      {
        StartChild();
        StopHandlerThread();
        DispatchArgs in_signal;
        in_signal.fault.signo = SIGBUS;
        in_signal.in_signal_handler = true;
        if (DispatchException(in_signal) == DispatchOutcome::kNotHandled) Say("left to caller\n");
        if (DispatchException(RuntimeError("in place", true)) == DispatchOutcome::kHandled)
          Say("handled\n");
        _exit(5);
      },
      ::testing::ExitedWithCode(5), "^left to caller\nAn error(.|\n)*in place\\.(.|\n)*handled\n$");
}

TEST(DispatchDeathTest, CallerInASignalHandlerGivesUpOnAStalledHandler) {
  EXPECT_EXIT(
      {
        StartChild();
        DispatchHooks hooks;
        hooks.stall_limit_ms = 300;
        hooks.copy_to_clipboard = [](const std::string&) { pause(); };  // never returns
        SetDispatchHooks(hooks);
        DispatchArgs args;
        args.fault.signo = SIGSEGV;
        args.can_continue = false;
        args.in_signal_handler = true;
        errno = EDOM;  // the interrupted code's errno comes back unchanged
        const DispatchOutcome outcome = DispatchException(args);
        _exit(outcome == DispatchOutcome::kNotHandled && errno == EDOM ? 6 : 0);
      },
      ::testing::ExitedWithCode(6), "");
}

// A box that needs the main thread while it shows: it runs a call there and waits for it.
class BoxNeedingTheMainThread : public Presentation {
 public:
  bool ShowBox(TIQEException&, int) override {
    // Send returns only after the call has run on the main thread, which is itself waiting in
    // DispatchException at that moment. If it did not serve its queue, the two threads would wait
    // for each other until the alarm.
    base::Dispatcher::Main().Send([this] { ran_on_main = CurrentThreadIdForTest() == getpid(); });
    return true;
  }
  std::optional<bool> RunAssistant(const std::u16string&, TIQEException&) override { return {}; }
  // On Linux the main thread's id equals the process id. This holds in a forked child too, where
  // the thread that called fork becomes the main one.
  static pid_t CurrentThreadIdForTest() { return pid_t(gettid()); }
  bool ran_on_main = false;
};

TEST(DispatchDeathTest, MainThreadKeepsServingItsQueueWhileItWaits) {
  EXPECT_EXIT(
      {
        alarm(10);  // a main thread that only waited would never come back
        win::HeadlessBackend::Install();
        StartChild();
        BoxNeedingTheMainThread box;
        SetPresentation(&box);
        DispatchException(RuntimeError("on the main thread", true));
        _exit(box.ran_on_main ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// With PauseThreads the main thread only waits: what the box posts runs after the dispatch.
class BoxPostingToTheMainThread : public Presentation {
 public:
  bool ShowBox(TIQEException&, int) override {
    // Post does not wait for the call to run. A Send would hang here, because the paused main
    // thread serves no queue until the dispatch is over.
    base::Dispatcher::Main().Post([this] { ran = true; });
    return true;
  }
  std::optional<bool> RunAssistant(const std::u16string&, TIQEException&) override { return {}; }
  bool ran = false;
};

TEST(DispatchDeathTest, PausedProgramsMainThreadOnlyWaits) {
  EXPECT_EXIT(
      {
        win::HeadlessBackend::Install();
        dup2(STDERR_FILENO, STDOUT_FILENO);
        SetSettingsResourceLookup([](ModuleHandle) -> std::optional<std::string> {
          return test::StreamBuilder().Bool("AutoSave", false).Bool("PauseThreads", true).End();
        });
        SetMainSettings(std::make_shared<TIQESettings>(0));
        StartHandlerThread();
        BoxPostingToTheMainThread box;
        SetPresentation(&box);
        DispatchException(RuntimeError("paused", true));
        const bool ran_while_waiting = box.ran;
        base::Dispatcher::Main().ProcessMessages();
        _exit(!ran_while_waiting && box.ran ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Failures of two threads at once: each report whole, one after the other.
TEST(DispatchDeathTest, FailuresOfSeveralThreadsAreHandledOneAtATime) {
  // Either thread may come first, so the pattern accepts both orders. It needs a message between
  // the two headings: two headings followed by two messages, as mixed reports would give, do not
  // match. The second remembered time shows that both failures were counted.
  EXPECT_EXIT(
      {
        StartChild();
        std::thread first([] { DispatchException(RuntimeError("first failure", true)); });
        std::thread second([] { DispatchException(RuntimeError("second failure", true)); });
        first.join();
        second.join();
        _exit(RememberedExceptionTimes()[1] != 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "^An error occurred in the application\\.\n\n"
      "(.|\n)*exception message  : (first|second) failure\\.(.|\n)*"
      "An error occurred in the application\\.\n\n"
      "(.|\n)*exception message  : (first|second) failure\\.(.|\n)*$");
}

// What the console shows for each kind of request and show setting.
TEST(DispatchDeathTest, ConsoleShowsByKindAndShowSetting) {
  struct Case {
    uint8_t kind;
    int32_t show;
    bool show_report;
    const char* output;
  };
  // The first two rows differ only in ShowBtnVis: without it the output stops after the headline,
  // with it the report follows. The last row has the same kind as the first, but GnShowCfg 4
  // silences the console altogether.
  const Case cases[] = {
      {kDispatchException, 0, true, "^An error occurred in the application\\.\n\n(.|\n)+$"},
      {kDispatchException, 0, false, "^An error occurred in the application\\.\n$"},
      {kDispatchFreeze, 0, true, "^The application seems to be frozen\\.\n\n(.|\n)+$"},
      {kDispatchHidden, 0, true, "^$"},  // the program handles it itself
      {kDispatchException, 4, true, "^$"},
  };
  for (const Case& c : cases) {
    // A child for each row gives it fresh settings and its own handler thread. The kind and show
    // value streamed in at the end tell which row failed.
    EXPECT_EXIT(
        {
          dup2(STDERR_FILENO, STDOUT_FILENO);
          SetSettingsResourceLookup([c](ModuleHandle) -> std::optional<std::string> {
            return test::StreamBuilder()
                .Bool("AutoSave", false)
                .Bool("ShowBtnVis", c.show_report)
                .Int("GnShowCfg", c.show)
                .End();
          });
          SetMainSettings(std::make_shared<TIQESettings>(0));
          StartHandlerThread();
          DispatchArgs args = RuntimeError("x", true);
          args.kind = c.kind;
          if (c.kind == kDispatchFreeze) args.object = nullptr;
          DispatchException(args);
          _exit(0);
        },
        ::testing::ExitedWithCode(0), c.output)
        << int(c.kind) << " " << c.show;
  }
}

TEST(DispatchDeathTest, FailureThatCannotContinueIsClosedByTheHandlerUnlessItsCallerEndsIt) {
  // Here the handler ends the process with code 1, so the _exit(0) after the dispatch is not
  // reached.
  EXPECT_EXIT(
      {
        StartChild();
        DispatchException(RuntimeError("fatal", false));
        _exit(0);
      },
      ::testing::ExitedWithCode(1), "fatal\\.");
  // With ends_by_caller set the dispatch prints its report and returns, so the caller's abort
  // decides how the process ends.
  EXPECT_EXIT(
      {
        StartChild();
        DispatchArgs args = RuntimeError("aborting", false);
        args.ends_by_caller = true;
        DispatchException(args);
        abort();
      },
      ::testing::KilledBySignal(SIGABRT), "aborting\\.");
}

// AutoSave writes the report once, after the send was tried and failed or not done at all.
TEST(DispatchDeathTest, AutomaticSaveWritesTheReportOnce) {
  // A writable array, because mkdtemp puts the real name in place of the X characters.
  char folder[] = "/tmp/vt_capture_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string file = std::string(folder) + "/bugreport.txt";
  struct Case {
    bool auto_save;
    size_t copies;
  };
  // AutoSaveIfNotSent is on in both rounds. In the first it meets AutoSave, and together they may
  // write one copy, not two; in the second nothing may be written.
  for (const Case c : {Case{true, 1}, Case{false, 0}}) {
    EXPECT_EXIT(
        {
          dup2(STDERR_FILENO, STDOUT_FILENO);
          SetSettingsResourceLookup([&](ModuleHandle) -> std::optional<std::string> {
            return test::StreamBuilder()
                .Bool("AutoSave", c.auto_save)
                .Bool("AutoSaveIfNotSent", true)
                .Text("BugRepFile", file)
                .End();
          });
          SetMainSettings(std::make_shared<TIQESettings>(0));
          StartHandlerThread();
          DispatchException(RuntimeError("saved once", true));
          _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The parent reads the file after the child has ended. A file that was never created leaves
    // the text empty and gives the count of 0 that the second round expects.
    std::string text;
    if (FILE* f = fopen(file.c_str(), "rb")) {
      char buffer[4096];
      for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
      fclose(f);
    }
    // Counts the reports by their message, moving on one character after a match so that the same
    // one is not found again.
    size_t copies = 0;
    for (size_t at = text.find("saved once."); at != std::string::npos;
         at = text.find("saved once.", at + 1))
      ++copies;
    EXPECT_EQ(copies, c.copies) << c.auto_save;
    // Without this the second round would count the first round's report, and the folder could not
    // be removed, as rmdir takes only an empty one.
    unlink(file.c_str());
  }
  rmdir(folder);
}

// Remembers where the report says the failure happened.
class ContextRecorder : public Presentation {
 public:
  bool ShowBox(TIQEException& e, int) override {
    // If the report has no context, rip stays 0 and the range check in the test fails.
    if (const CpuContext* c = e.QueryContext()) rip = c->rip;
    return true;
  }
  std::optional<bool> RunAssistant(const std::u16string&, TIQEException&) override { return {}; }
  uint64_t rip = 0;
};

__attribute__((noinline)) void DispatchFromHere() {
  DispatchException(RuntimeError("here", true));
  asm volatile("");  // keeps the call from becoming a jump
}

TEST(DispatchDeathTest, ReportStartsWhereDispatchWasCalled) {
  EXPECT_EXIT(
      {
        StartChild();
        ContextRecorder box;
        SetPresentation(&box);
        DispatchFromHere();
        const auto start = reinterpret_cast<uint64_t>(&DispatchFromHere);
        _exit(box.rip > start && box.rip < start + 4096 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ExceptionTimesTest, NewestFirstTheOldestDropsOut) {
  // The list is shared by the whole process, so its contents are put back at the end.
  const std::array<uint64_t, 10> before = RememberedExceptionTimes();
  SetRememberedExceptionTimes({});
  // Twelve times go into ten places: 1 and 2 drop out, and 12 stands first.
  for (uint64_t t = 1; t <= 12; ++t) RememberExceptionTime(t);
  EXPECT_EQ(RememberedExceptionTimes(),
            (std::array<uint64_t, 10>{12, 11, 10, 9, 8, 7, 6, 5, 4, 3}));
  SetRememberedExceptionTimes(before);
}

TEST(EmergencyReserveTest, GivenBackAndTakenAgainWhole) {
  ReserveEmergencyMemory();
  EXPECT_EQ(EmergencyRegionsHeld(), 8);
  ReleaseEmergencyMemory();
  EXPECT_EQ(EmergencyRegionsHeld(), 0);
  ReserveEmergencyMemory();
  // Reserving again while the memory is held must add nothing: the count stays at 8 and does not
  // become 16.
  ReserveEmergencyMemory();
  EXPECT_EQ(EmergencyRegionsHeld(), 8);
  ReleaseEmergencyMemory();
}

}  // namespace
}  // namespace vt::crash
