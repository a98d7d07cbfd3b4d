// Start-up and shut-down: the restart take-over between real processes, the install steps in
// order and in reverse, and an internal error that ends the program with a failure status.
#include "crash/capture/startup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "crash/capture/dispatch.h"
#include "crash/capture/report_plugins.h"
#include "crash/core/qe_settings.h"
#include "crash/core/settings_stream_builder.h"
#include "crash/ui/restart.h"

namespace vt::crash {
namespace {

// The state letter of /proc/<pid>/stat; '-' once the process is gone.
char ProcessState(pid_t pid) {
  const int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY);
  if (fd < 0) return '-';
  char buffer[512];
  const ssize_t n = read(fd, buffer, sizeof buffer - 1);
  close(fd);
  if (n <= 0) return '-';
  const std::string text(buffer, size_t(n));
  const size_t paren = text.rfind(')');
  return paren == std::string::npos || paren + 2 >= text.size() ? '-' : text[paren + 2];
}

void WriteAll(int fd, const std::string& text) {
  (void)!write(fd, text.data(), text.size());
}

// The old process starts the new one held at a gate, leaves the hand-over block for it, opens
// the gate and lingers a while before it ends. The new one reports what it took over and in
// which state its predecessor was when the take-over returned.
TEST(RestartTakeOverTest, NewProcessWaitsForItsPredecessorAndTakesItsTimes) {
  int result[2];
  ASSERT_EQ(pipe(result), 0);
  const pid_t old_process = fork();
  ASSERT_GE(old_process, 0);
  if (old_process == 0) {
    close(result[0]);
    int gate[2];
    if (pipe(gate) != 0) _exit(10);
    const pid_t new_process = fork();
    if (new_process == 0) {
      close(gate[1]);
      char go = 0;
      if (read(gate[0], &go, 1) != 1) _exit(11);
      const std::optional<RestartTakeOver> taken = TakeOverRestart();
      std::string text = "none";
      if (taken) {
        text = "from " + std::to_string(taken->predecessor) + " state " +
               ProcessState(pid_t(taken->predecessor)) + " times";
        for (uint64_t t : taken->times) text += " " + std::to_string(t);
        text += ProcessWasRestarted() ? " restarted" : "";
        text += TakeRestartHandOver() ? " block left" : "";
      }
      WriteAll(result[1], text);
      _exit(0);
    }
    close(gate[0]);
    RestartHandOver block;
    block.ending_pid = uint32_t(getpid());
    for (int i = 0; i < 10; ++i) block.times[size_t(i)] = 1000 - i;
    const std::string name = RestartHandOverName(uint32_t(new_process));
    const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0 || write(fd, &block, sizeof block) != ssize_t(sizeof block)) _exit(12);
    close(fd);
    (void)!write(gate[1], "g", 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    _exit(2);
  }
  close(result[1]);
  int status = 0;
  ASSERT_EQ(waitpid(old_process, &status, 0), old_process);
  EXPECT_EQ(WEXITSTATUS(status), 2);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(result[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  close(result[0]);
  // Ended (a zombie of ours, or gone once reaped) before the new process went on.
  const std::string prefix = "from " + std::to_string(old_process) + " state ";
  ASSERT_EQ(text.substr(0, prefix.size()), prefix) << text;
  EXPECT_TRUE(text[prefix.size()] == 'Z' || text[prefix.size()] == '-') << text;
  EXPECT_EQ(text.substr(prefix.size() + 1),
            " times 1000 999 998 997 996 995 994 993 992 991 restarted");
}

TEST(RestartTakeOverTest, ProcessNotStartedByARestartTakesNothingOver) {
  EXPECT_FALSE(TakeOverRestart());
}

bool StandardPluginsListed() {
  return ReportPluginNames() == std::vector<std::u16string>{u"hardware", u"processes", u"modules"};
}

// The reporter enabled by the program's settings, as the program's own resource does.
void EnableReporter() {
  SetSettingsResourceLookup([](ModuleHandle) -> std::optional<std::string> {
    return test::StreamBuilder().Bool("Enabled", true).Bool("AutoSave", false).End();
  });
  SetMainSettings(nullptr);
}

TEST(StartupDeathTest, InstallRunsItsStepsInOrderAndUninstallInReverse) {
  EXPECT_EXIT(
      {
        EnableReporter();
        std::string trace;
        for (const char* name : {"a", "b"})
          AddInstallStep({name, [&trace, name] { trace += std::string("+") + name; },
                          [&trace, name] { trace += std::string("-") + name; }});
        InstallCrashReporter();
        const bool running =
            HandlerThreadId() != 0 && EmergencyRegionsHeld() == 8 && StandardPluginsListed();
        AddInstallStep({"late", [&] { trace += "+late"; }, [&] { trace += "-late"; }});
        UninstallCrashReporter();
        UninstallCrashReporter();
        const bool stopped =
            HandlerThreadId() == 0 && !CrashReporterInstalled() && ReportPluginNames().empty();
        std::fprintf(stderr, "%s %d %d", trace.c_str(), running, stopped);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "^\\+a\\+b\\+late-late-b-a 1 1$");
}

TEST(StartupDeathTest, DisabledReporterStartsNoHandlerThread) {
  EXPECT_EXIT(
      {
        SetSettingsResourceLookup(nullptr);  // no resource: Enabled is off
        InstallCrashReporter();
        _exit(HandlerThreadId() == 0 && !CrashReporterInstalled() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(StartupDeathTest, InternalErrorEndsTheProgramWithAFailureStatus) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizers need free descriptors of their own to check memory";
#endif
  EXPECT_EXIT(
      {
        EnableReporter();
        rlimit none;
        none.rlim_cur = none.rlim_max = 0;
        setrlimit(RLIMIT_NOFILE, &none);  // nothing can be opened: no hand-over socket
        InstallCrashReporter();
        _exit(0);
      },
      ::testing::ExitedWithCode(kInternalErrorExitCode),
      "qelExcept: internal error \\(starting the handler thread\\)");
}

}  // namespace
}  // namespace vt::crash

namespace vt::crash {
namespace {

TEST(ReportPluginsTest, RemovingTakesOnlyTheFirstOfANameAndAnUnknownNameChangesNothing) {
  const std::vector<ReportPlugin>* before = CurrentReportPlugins();
  for (const char16_t* name : {u"a", u"b", u"a"}) AddReportPlugin(name, u"", {}, 1);
  RemoveReportPlugin(u"x");
  RemoveReportPlugin(u"A");
  EXPECT_EQ(ReportPluginNames(), (std::vector<std::u16string>{u"a", u"b", u"a"}));
  RemoveReportPlugin(u"a");
  EXPECT_EQ(ReportPluginNames(), (std::vector<std::u16string>{u"b", u"a"}));
  EXPECT_EQ(CurrentReportPlugins()->size(), 2u);
  EXPECT_TRUE(before->empty());  // what an earlier exception reports from stays as it was
  RemoveReportPlugin(u"a");
  RemoveReportPlugin(u"b");
}

}  // namespace
}  // namespace vt::crash
