// Failures of every kind, reported end to end in forked children: the intercepts hand them to
// the handler thread, which shows them on the console, and the child then ends as the system
// would have ended it.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/dispatcher.h"
#include "base/temp_dir.h"
#include "base/text.h"
#include "base/thread_start.h"
#include "child_process.h"
#include "crash/capture/cxa_throw.h"
#include "crash/capture/dispatch.h"
#include "crash/capture/exception_actions.h"
#include "crash/capture/intercept_dispatch.h"
#include "crash/capture/intercept_steps.h"
#include "crash/capture/loop_intercept.h"
#include "crash/capture/presentation.h"
#include "crash/capture/report_plugins.h"
#include "crash/capture/signal_handler.h"
#include "crash/capture/signal_mask.h"
#include "crash/capture/terminate_handler.h"
#include "crash/capture/thread_wrapper.h"
#include "crash/core/qe_exception.h"
#include "crash/core/qe_settings.h"
#include "crash/core/settings_modules.h"
#include "crash/core/settings_stream_builder.h"
#include "fault_code.h"
#include "platform/win/headless/headless_backend.h"
#include "platform/win/window.h"
#include "support/wait.h"
#include "throw_sites.h"

namespace vt::crash {
namespace {

using test::KilledBy;
using test::RunInChild;

// The reports the children write go to a state folder of this test's own, never the user's.
class PrivateStateFolder : public ::testing::Environment {
 public:
  void SetUp() override { setenv("XDG_STATE_HOME", dir_.Path().c_str(), 1); }

 private:
  vt::test::TempDir dir_;
};
::testing::Environment* const kPrivateState =
    ::testing::AddGlobalTestEnvironment(new PrivateStateFolder);

// The reporter as the program runs it, with its built-in settings and the console.
void InstallReporter() {
  SetMainSettings(std::make_shared<TIQESettings>(0));
  StartHandlerThread();
  for (const InstallStep& step : InterceptInstallSteps()) step.install();
}

void FaultInTheWindowLayer() {
  win::HeadlessBackend::Install();
  win::HWND h = win::CreateWindowEx(
      0, u"test", win::WS_POPUP, 0, 0, 10, 10, nullptr,
      [](win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) -> win::LRESULT {
        if (m == win::WM_USER) test::WriteThroughNull();
        return win::DefWindowProc(w, m, wp, lp);
      },
      nullptr, 0);
  win::PostMessage(h, win::WM_USER, 0, 0);
  win::ProcessPendingMessages();
}

// A stack of 1 MiB runs out soon, and its report does not walk 8 MiB of frames.
void OverflowASmallStack() {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 1 << 20);
  pthread_setattr_default_np(&attr);
  pthread_attr_destroy(&attr);
  base::StartThread("deep", [] { test::OverflowStack(0); }).join();
}

struct ReportedCase {
  const char* name;
  void (*body)();
  int signo;  // 0: the child goes on and exits normally
  std::vector<std::string> expected;
};

TEST(ReportedFaults, EachFailureIsReportedWithItsClassAndMessageAndEndsAsTheSystemWould) {
  VT_SKIP_UNDER_SANITIZERS();
  const std::string null_write = "Write of address 0000000000000000.";
  const ReportedCase cases[] = {
      {"null write on a worker",
       [] { base::StartThread("qa worker", [] { test::WriteThroughNull(); }).join(); },
       SIGSEGV,
       {"vt::crash::QelException", "Access violation at address", null_write, "qa worker"}},
      {"null write on the main thread",
       [] { test::WriteThroughNull(); },
       SIGSEGV,
       {"vt::crash::QelException", "Access violation at address", null_write}},
      {"null write in a window procedure",
       &FaultInTheWindowLayer,
       SIGSEGV,
       {"Access violation at address", null_write}},
      {"stack overflow", &OverflowASmallStack, SIGSEGV, {"Stack overflow."}},
      {"division by zero", [] { test::DivideByZero(); }, SIGFPE, {"Division by zero."}},
      {"a fault signal sent by another process",
       [] { kill(getpid(), SIGSEGV); },
       SIGSEGV,
       {"vt::crash::QelException", "External exception E000000B."}},
      {"abnormal termination",
       [] { std::terminate(); },
       SIGABRT,
       {"vt::crash::BcbTermination", "Abnormal program termination."}},
      {"uncaught exception on a worker",
       [] { base::StartThread("qa worker", [] { test::CallThrowDeep(); }).join(); },
       0,
       {"std::runtime_error", "thrown deep.", "qa worker"}},
  };
  for (const ReportedCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = RunInChild(
        [&] {
          InstallReporter();
          c.body();
        },
        60);
    if (c.signo)
      EXPECT_TRUE(KilledBy(result, c.signo)) << result.status;
    else
      EXPECT_TRUE(test::ExitedWith(result, 0)) << result.status;
    for (const std::string& text : c.expected)
      EXPECT_NE(result.output.find(text), std::string::npos) << text << "\n" << result.output;
  }
}

// The lines of the section whose title starts with `title`, up to `count`.
std::vector<std::string> SectionLines(const std::string& report, const std::string& title,
                                      size_t count) {
  std::vector<std::string> lines;
  size_t at = report.find("\n" + title);
  if (at == std::string::npos) return lines;
  at = report.find('\n', at + 1);
  while (at != std::string::npos && lines.size() < count) {
    const size_t end = report.find('\n', at + 1);
    lines.push_back(report.substr(at + 1, end - at - 1));
    at = end;
  }
  return lines;
}

TEST(ReportedFaults, AWorkersUncaughtExceptionIsReportedFromItsThrowSite) {
  VT_SKIP_UNDER_SANITIZERS();
  auto result = RunInChild([] {
    InstallReporter();
    base::StartThread("qa worker", [] { test::CallThrowDeep(); }).join();
  });
  ASSERT_TRUE(test::ExitedWith(result, 0)) << result.status;
  // The worker's stack was unwound before the report: its items come from the throw, with
  // their names demangled.
  const std::vector<std::string> top = SectionLines(result.output, "qa worker (", 2);
  ASSERT_EQ(top.size(), 2u) << result.output;
  EXPECT_NE(top[0].find("vt::crash::test::ThrowDeep()"), std::string::npos) << top[0];
  EXPECT_NE(top[1].find("vt::crash::test::CallThrowDeep()"), std::string::npos) << top[1];
}

// The fault lies in the C library, which keeps no frame pointer: the report's stack still holds
// the program's function that called it, right below the library's line.
TEST(ReportedFaults, AFaultInTheCLibraryKeepsTheProgramsCaller) {
  VT_SKIP_UNDER_SANITIZERS();
  auto result = RunInChild([] {
    InstallReporter();
    base::StartThread("qa clearer", [] { test::ClearsThroughTheCLibrary(); }).join();
  });
  ASSERT_TRUE(KilledBy(result, SIGSEGV)) << result.status;
  const std::vector<std::string> top = SectionLines(result.output, "qa clearer (", 3);
  bool caller = false;
  for (const std::string& line : top)
    caller = caller || line.find("ClearsThroughTheCLibrary()") != std::string::npos;
  EXPECT_TRUE(caller) << result.output;
}

// A box that faults while the handler thread shows it.
class FaultingBox : public Presentation {
 public:
  bool ShowBox(TIQEException&, int) override {
    test::WriteThroughNull();
    return true;
  }
  std::optional<bool> RunAssistant(const std::u16string&, TIQEException&) override {
    return std::nullopt;
  }
};

TEST(ReportedFaults, AFaultOnTheHandlerThreadIsNotReportedAndEndsTheProcessWithItsSignal) {
  VT_SKIP_UNDER_SANITIZERS();
  auto result = RunInChild([] {
    InstallReporter();
    static FaultingBox box;
    SetPresentation(&box);
    base::StartThread("qa worker", [] { test::CallThrowDeep(); }).join();
  });
  EXPECT_TRUE(KilledBy(result, SIGSEGV)) << result.status;
  EXPECT_EQ(result.output.find("Access violation"), std::string::npos) << result.output;
  // Not silently: standard error says what became of it.
  EXPECT_NE(result.output.find("qelExcept: the crash reporter's own thread failed with signal 11"),
            std::string::npos)
      << result.output;
}

// A box that is up until the session ends: it asks for the end itself, as a logout would.
class BoxLeftUnanswered : public Presentation {
 public:
  bool ShowBox(TIQEException&, int) override {
    kill(getpid(), SIGTERM);
    for (;;) pause();
  }
  std::optional<bool> RunAssistant(const std::u16string&, TIQEException&) override {
    return std::nullopt;
  }
};

TEST(ReportedFaults, TheEndOfTheSessionWhileTheBoxIsUpLeavesTheReport) {
  VT_SKIP_UNDER_SANITIZERS();
  vt::test::TempDir dir;
  const std::string file = dir.Path("bugreport.txt");
  auto result = RunInChild([&] {
    SetSettingsResourceLookup([&](ModuleHandle) -> std::optional<std::string> {
      return test::StreamBuilder()
          .Bool("AutoSave", true)
          .Bool("AutoSaveIfNotSent", true)
          .Text("BugRepFile", file)
          .End();
    });
    InstallReporter();
    static BoxLeftUnanswered box;
    SetPresentation(&box);
    base::StartThread("qa worker", [] { test::CallThrowDeep(); }).join();
  });
  EXPECT_TRUE(KilledBy(result, SIGTERM)) << result.status << result.output;
  EXPECT_NE(dir.Read("bugreport.txt").find("thrown deep."), std::string::npos);
}

// The session's SIGKILL follows its SIGTERM within seconds, however far the report's completion
// has got: the report is saved as it stands before the completion ends (held here by a plug-in
// until the file holds a report), and the complete one then takes its place.
TEST(ReportedFaults, TheEndOfTheSessionSavesTheReportBeforeItIsComplete) {
  VT_SKIP_UNDER_SANITIZERS();
  vt::test::TempDir dir;
  const std::string file = dir.Path("bugreport.txt");
  const std::string placeholder = base::ToUtf8(kSectionPlaceholder);
  static constexpr char kNotCalculated[] = ">> was not calculated before the program ended";
  auto result = RunInChild(
      [&] {
        SetSettingsResourceLookup([&](ModuleHandle) -> std::optional<std::string> {
          return test::StreamBuilder()
              .Bool("AutoSave", true)
              .Bool("AutoSaveIfNotSent", true)
              .Text("BugRepFile", file)
              .Text("Plugins", "held")
              .End();
        });
        auto held = [&] {
          const bool saved = vt::test::WaitUntil(
              [&] { return dir.Read("bugreport.txt").find("thrown deep.") != std::string::npos; },
              30000);
          // What was still to come reads as not calculated, as it stays if the end comes first.
          const bool partial = dir.Read("bugreport.txt").find(kNotCalculated) != std::string::npos;
          test::WriteOut(saved && partial ? "saved before completion\n" : "not saved before\n");
          return std::string("held section");
        };
        AddReportPlugin(u"held", u"", held, 1);
        InstallReporter();
        static BoxLeftUnanswered box;
        SetPresentation(&box);
        base::StartThread("qa worker", [] { test::CallThrowDeep(); }).join();
      },
      90);
  EXPECT_TRUE(KilledBy(result, SIGTERM)) << result.status << result.output;
  EXPECT_NE(result.output.find("saved before completion"), std::string::npos) << result.output;
  const std::string last = dir.Read("bugreport.txt");
  EXPECT_NE(last.find("held section"), std::string::npos) << last;
  EXPECT_EQ(last.find(placeholder), std::string::npos) << last;
  EXPECT_EQ(last.find("\r\ndate/time"), std::string::npos) << "one report, not two\n" << last;
}

// Close answered at once, while a part of the report never completes: the program ends after
// the few seconds the end gives the report, with the report saved as it stands.
class BoxClosedAtOnce : public Presentation {
 public:
  bool ShowBox(TIQEException& e, int) override {
    CloseApp(e, ActionWindow{this, nullptr});
    return true;
  }
  std::optional<bool> RunAssistant(const std::u16string&, TIQEException&) override {
    return std::nullopt;
  }
};

TEST(ReportedFaults, CloseEndsTheProgramPromptlyWithTheReportAsItStands) {
  VT_SKIP_UNDER_SANITIZERS();
  vt::test::TempDir dir;
  const std::string file = dir.Path("bugreport.txt");
  auto result = RunInChild(
      [&] {
        SetSettingsResourceLookup([&](ModuleHandle) -> std::optional<std::string> {
          return test::StreamBuilder()
              .Bool("AutoSave", true)
              .Text("BugRepFile", file)
              .Text("Plugins", "stuck")
              .End();
        });
        AddReportPlugin(
            u"stuck", u"",
            [] {
              for (;;) pause();
              return std::string();
            },
            1);
        InstallReporter();
        static BoxClosedAtOnce box;
        SetPresentation(&box);
        base::StartThread("qa worker", [] { test::CallThrowDeep(); }).join();
      },
      60);
  EXPECT_TRUE(ExitedWith(result, 1)) << result.status << result.output;
  const std::string saved = dir.Read("bugreport.txt");
  EXPECT_NE(saved.find("thrown deep."), std::string::npos) << saved;
  EXPECT_NE(saved.find(">> was not calculated before the program ended"), std::string::npos)
      << saved;
  EXPECT_EQ(saved.find("will be calculated soon"), std::string::npos) << saved;
}

// Another process that sends this one a signal when asked: to one thread, or (thread 0) to
// the process. Started before any other thread, so that asking takes no lock a report needs.
class SignalSender {
 public:
  SignalSender() {
    if (pipe(ask_) != 0) return;
    const pid_t target = getpid();
    if (fork() == 0) {
      int request[2];
      if (read(ask_[0], request, sizeof request) == ssize_t(sizeof request)) {
        if (request[1] != 0)
          syscall(SYS_tgkill, target, request[1], request[0]);
        else
          kill(target, request[0]);
      }
      _exit(0);
    }
  }
  void Send(int signo, pid_t thread) {
    const int request[2] = {signo, thread};
    (void)!write(ask_[1], request, sizeof request);
  }

 private:
  int ask_[2] = {-1, -1};
};

// Threads that keep the processors busy until the process ends; returns once each spins (and
// so holds no lock a report needs).
void StartBusyThreads(int count) {
  static std::atomic<int> spinning{0};
  for (int i = 0; i < count; ++i)
    base::StartThread("qa busy", [] {
      spinning.fetch_add(1);
      for (;;) spinning.load(std::memory_order_relaxed);
    }).detach();
  while (spinning.load() < count) sched_yield();
}

// A thread that blocks every signal, as GLib starts its own; returns its id.
pid_t StartThreadBlockingEverySignal() {
  static std::atomic<pid_t> id{0};
  base::StartThread("qa blocking", [] {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    id.store(gettid());
    for (;;) pause();
  }).detach();
  while (id.load() == 0) sched_yield();
  return id.load();
}

enum class SentTo {
  kHandlerThread,
  kProcess,  // while its main thread blocks the signal
  kBlockingThread,
};

struct SentCase {
  const char* name;
  int signo;
  SentTo to;
  const char* message;
  int rounds;  // the kernel's choice of a thread varies from run to run
};

// A signal sent from outside is reported wherever it lands, the handler thread included, and
// then ends the process with its signal, again and again.
TEST(ReportedFaults, ASignalSentToTheHandlerThreadOrTheProcessIsReported) {
  VT_SKIP_UNDER_SANITIZERS();
  const SentCase cases[] = {
      {"SIGSEGV to the handler thread", SIGSEGV, SentTo::kHandlerThread,
       "External exception E000000B.", 3},
      {"SIGABRT to the handler thread", SIGABRT, SentTo::kHandlerThread,
       "External exception E0000006.", 3},
      {"SIGSEGV to the busy process", SIGSEGV, SentTo::kProcess, "External exception E000000B.",
       20},
      {"SIGABRT to the busy process", SIGABRT, SentTo::kProcess, "External exception E0000006.", 5},
      {"SIGABRT to a thread blocking every signal", SIGABRT, SentTo::kBlockingThread,
       "External exception E0000006.", 1},
  };
  for (const SentCase& c : cases) {
    for (int round = 0; round < c.rounds; ++round) {
      SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
      auto result = RunInChild(
          [&] {
            SignalSender sender;
            InstallReporter();
            StartBusyThreads(2);
            pid_t thread = 0;
            if (c.to == SentTo::kHandlerThread) {
              thread = pid_t(HandlerThreadId());
            } else if (c.to == SentTo::kBlockingThread) {
              thread = StartThreadBlockingEverySignal();
            } else {
              // As a library's thread may: the kernel then picks another thread, and it must
              // never be one that cannot report.
              const sigset_t set = FaultSignalSet();
              SetThreadMaskAsGiven(SIG_BLOCK, &set, nullptr);
            }
            sender.Send(c.signo, thread);
            for (;;) pause();
          },
          60);
      EXPECT_TRUE(KilledBy(result, c.signo)) << result.status;
      EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
      if (HasFailure()) return;
    }
  }
}

// A box that stays up while a second fault comes: a thread of the program faults, or another
// process sends the process a fault signal.
class BoxMeetingASecondFault : public Presentation {
 public:
  explicit BoxMeetingASecondFault(SignalSender* sender) : sender_(sender) {}
  bool ShowBox(TIQEException&, int) override {
    if (sender_)
      sender_->Send(SIGBUS, 0);
    else
      base::StartThread("qa second", [] { test::ReadThroughNull(); }).detach();
    for (;;) pause();
  }
  std::optional<bool> RunAssistant(const std::u16string&, TIQEException&) override {
    return std::nullopt;
  }

 private:
  SignalSender* sender_;
};

struct SecondFaultCase {
  const char* name;
  bool sent;
  int signo;          // the second fault's
  const char* named;  // how the saved report names it
};

// A second fault while the first one's box waits ends the program with its own signal, but only
// after the first report was saved as it stood, the second fault named in it; standard error
// says so.
TEST(ReportedFaults, ASecondFaultWhileTheBoxWaitsSavesTheFirstReportBeforeTheEnd) {
  VT_SKIP_UNDER_SANITIZERS();
  const SecondFaultCase cases[] = {
      {"a fault on another thread", false, SIGSEGV, "Read of address 0000000000000000, at "},
      {"a fault signal sent to the process", true, SIGBUS,
       "External exception E0000007, sent by process"},
  };
  for (const SecondFaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    vt::test::TempDir dir;
    const std::string file = dir.Path("bugreport.txt");
    auto result = RunInChild(
        [&] {
          static SignalSender* sender = c.sent ? new SignalSender : nullptr;
          SetSettingsResourceLookup([&](ModuleHandle) -> std::optional<std::string> {
            return test::StreamBuilder()
                .Bool("AutoSave", true)
                .Bool("AutoSaveIfNotSent", true)
                .Text("BugRepFile", file)
                .End();
          });
          InstallReporter();
          static BoxMeetingASecondFault box(sender);
          SetPresentation(&box);
          test::DivideByZero();
        },
        60);
    EXPECT_TRUE(KilledBy(result, c.signo)) << result.status << result.output;
    const std::string line = "qelExcept: a second fault (signal " + std::to_string(c.signo);
    EXPECT_NE(result.output.find(line), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("ended the program while a failure was being reported; its "
                                 "report was saved as it stood"),
              std::string::npos)
        << result.output;
    const std::string saved = dir.Read("bugreport.txt");
    EXPECT_NE(saved.find("Division by zero."), std::string::npos) << saved;
    EXPECT_NE(saved.find(": a second fault on thread $"), std::string::npos) << saved;
    EXPECT_NE(saved.find(c.named), std::string::npos) << saved;
  }
}

// Another process that stops a thread of this one inside fork(), as a debugger stopped there
// would: as the system call that made the child returns, while the C library still holds every
// lock of the memory allocator. It then sends the thread a signal, if asked, and lets it go or
// keeps it until this process ends. Started before any other thread.
class ForkHolder {
 public:
  ForkHolder() {
    if (pipe(ask_) != 0 || pipe(watching_) != 0 || pipe(held_) != 0) return;
    const pid_t target = getpid();
    const pid_t holder = fork();
    if (holder == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      Serve(target);
      _exit(0);
    }
    prctl(PR_SET_PTRACER, holder);  // where the kernel lets only ancestors trace
  }
  // On the thread that forks next: true once the holder traces it, false when it cannot.
  bool Watch(int signo, bool let_go) {
    const int request[3] = {int(gettid()), signo, let_go};
    char answer = 0;
    return write(ask_[1], request, sizeof request) == ssize_t(sizeof request) &&
           read(watching_[0], &answer, 1) == 1 && answer == 'w';
  }
  void WaitUntilHeld() {
    char done;
    (void)!read(held_[0], &done, 1);
  }

 private:
  void Serve(pid_t target) {
    int request[3];
    if (read(ask_[0], request, sizeof request) != ssize_t(sizeof request)) return;
    const pid_t thread = request[0];
    int status = 0;
    if (ptrace(PTRACE_SEIZE, thread, 0, PTRACE_O_TRACESYSGOOD) != 0 ||
        ptrace(PTRACE_INTERRUPT, thread, 0, 0) != 0 || waitpid(thread, &status, __WALL) != thread) {
      (void)!write(watching_[1], "x", 1);
      return;
    }
    (void)!write(watching_[1], "w", 1);
    long last_call = -1;
    int pass_on = 0;
    for (;;) {
      if (ptrace(PTRACE_SYSCALL, thread, 0, pass_on) != 0) return;
      if (waitpid(thread, &status, __WALL) != thread || !WIFSTOPPED(status)) return;
      pass_on = 0;
      if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
        if (status >> 16 == 0) pass_on = WSTOPSIG(status);  // a signal on its way, not an event
        continue;
      }
      __ptrace_syscall_info info{};
      ptrace(PTRACE_GET_SYSCALL_INFO, thread, sizeof info, &info);
      if (info.op == PTRACE_SYSCALL_INFO_ENTRY) last_call = long(info.entry.nr);
      if (info.op == PTRACE_SYSCALL_INFO_EXIT && last_call == SYS_clone) break;
    }
    (void)!write(held_[1], "h", 1);
    if (request[1] != 0) syscall(SYS_tgkill, target, thread, request[1]);
    if (request[2] != 0) {
      ptrace(PTRACE_DETACH, thread, 0, 0);
      return;
    }
    for (;;) pause();
  }

  int ask_[2] = {-1, -1}, watching_[2] = {-1, -1}, held_[2] = {-1, -1};
};

// The child's exit status when the holder cannot trace it.
constexpr int kCannotTrace = 77;

struct ForkCase {
  const char* name;
  int signo_to_forker;  // sent to the forking thread while it is held
  bool let_go;
  bool fault_elsewhere;  // the main thread writes through null while the fork is held
  int ends_with;
  const char* expected;
  const char* fork_frame;  // the crashed thread's frame below the top, when the fork let it in
};

// A failure while a thread is inside fork() is reported, or standard error says why not.
TEST(ReportedFaults, AFailureWhileAThreadIsInsideForkIsReportedOrSaysWhyNot) {
  VT_SKIP_UNDER_SANITIZERS();
  const ForkCase cases[] = {
      {"a signal sent to the forking thread", SIGABRT, true, false, SIGABRT,
       "External exception E0000006.", "__libc_fork"},
      {"a fault elsewhere while the fork stays stopped", 0, false, true, SIGSEGV,
       "while another thread was inside fork(), holding the memory allocator's locks", nullptr},
  };
  for (const ForkCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = RunInChild(
        [&] {
          static ForkHolder* holder = new ForkHolder;
          InstallReporter();
          base::StartThread("qa forker", [&c] {
            if (!holder->Watch(c.signo_to_forker, c.let_go)) _exit(kCannotTrace);
            const pid_t child = fork();
            if (child == 0) _exit(0);
            waitpid(child, nullptr, 0);
            for (;;) pause();
          }).detach();
          holder->WaitUntilHeld();
          if (c.fault_elsewhere) test::WriteThroughNull();
          for (;;) pause();
        },
        60);
    if (test::ExitedWith(result, kCannotTrace)) GTEST_SKIP() << "this system forbids ptrace";
    EXPECT_TRUE(KilledBy(result, c.ends_with)) << result.status << "\n" << result.output;
    EXPECT_NE(result.output.find(c.expected), std::string::npos) << result.output;
    if (c.fork_frame) {
      // The fork's hook let the signal in: the top is the fork the program called (the C
      // library's code that runs the hooks, then fork itself), not the hook that unblocked it.
      const std::vector<std::string> top = SectionLines(result.output, "qa forker (", 2);
      ASSERT_EQ(top.size(), 2u) << result.output;
      EXPECT_NE(top[0].find("libc.so"), std::string::npos) << result.output;
      EXPECT_EQ(top[0].find("sigmask"), std::string::npos) << result.output;
      EXPECT_NE(top[1].find(c.fork_frame), std::string::npos) << result.output;
      EXPECT_EQ(result.output.find("AfterFork"), std::string::npos) << result.output;
    }
  }
}

}  // namespace
}  // namespace vt::crash
