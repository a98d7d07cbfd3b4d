/*
 * Brings the crash reporter up and takes it down, with install_lock serialising both and guarding
 * the list of steps they run. Installing first does the work needed even when the settings disable
 * the reporter, then starts the handler thread and runs the steps; uninstalling undoes the steps
 * from the last one run. A disabled reporter thus has initialised true and installed false. Steps
 * run with install_lock held, so they must not call AddInstallStep or CrashReporterInstalled,
 * which take the same mutex.
 */
#include "crash/capture/startup.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

#include "crash/capture/dispatch.h"
#include "crash/capture/intercept_steps.h"
#include "crash/capture/report_plugins.h"
#include "crash/core/qe_settings.h"
#include "crash/core/temp_folder.h"
#include "crash/core/thread_names.h"
#include "crash/ui/restart.h"

namespace vt::crash {
namespace {

std::mutex install_lock;
std::vector<InstallStep> steps = InterceptInstallSteps();
size_t installed_steps = 0;
bool initialised = false;  // the part that runs whether or not the reporter is enabled
bool installed = false;
bool restarted = false;

[[noreturn]] void InternalError(const char* what) {
  std::fprintf(stderr, "qelExcept: internal error (%s)\n", what);
  std::fflush(stderr);
  _exit(kInternalErrorExitCode);
}

// Waits for the process behind `pidfd` to end. The predecessor is our parent until it ends, so
// while getppid() still names it, the descriptor cannot stand for a reused id.
void WaitForPredecessor(int pidfd, uint32_t predecessor) {
  // Without a descriptor there is nothing to poll, and the start goes on without waiting.
  if (pidfd < 0) return;
  if (uint32_t(getppid()) == predecessor) {
    pollfd p{pidfd, POLLIN, 0};
    // There is no timeout; a signal that interrupts the poll only starts the wait again.
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
  }
  close(pidfd);
}

// An exception is swallowed here, so that one failing step keeps neither the later steps nor the
// rest of the shutdown from running. An empty function counts as nothing to do.
void RunStep(const std::function<void()>& part) {
  if (!part) return;
  try {
    part();
  } catch (...) {
  }
}

}  // namespace

std::optional<RestartTakeOver> TakeOverRestart() {
  std::optional<RestartHandOver> block = TakeRestartHandOver();
  if (!block) return std::nullopt;
  // Opened before anything else, while the id still names the predecessor.
  const int pidfd = int(syscall(SYS_pidfd_open, pid_t(block->ending_pid), 0));
  restarted = true;
  WaitForPredecessor(pidfd, block->ending_pid);
  RestartTakeOver taken;
  taken.predecessor = block->ending_pid;
  for (size_t i = 0; i < taken.times.size(); ++i) taken.times[i] = uint64_t(block->times[i]);
  return taken;
}

bool ProcessWasRestarted() {
  return restarted;
}

void AddInstallStep(InstallStep step) {
  std::lock_guard guard(install_lock);
  steps.push_back(std::move(step));
  // Before the install the step is only stored; afterwards it runs now and is counted, so that the
  // uninstall covers it.
  if (!installed) return;
  RunStep(steps.back().install);
  installed_steps = steps.size();
}

void InstallCrashReporter() {
  std::lock_guard guard(install_lock);
  if (initialised) return;
  initialised = true;
  if (std::optional<RestartTakeOver> taken = TakeOverRestart())
    SetRememberedExceptionTimes(taken->times);
  ClearQelTempFolder();
  if (!MainSettings()) SetMainSettings(GetModuleSettings(0));
  NameThread(uint32_t(getpid()), u"main thread");
  AddStandardReportPlugins();
  if (!MainSettings()->Enabled()) return;
  if (!StartHandlerThread()) InternalError("starting the handler thread");
  installed = true;
  for (const InstallStep& step : steps) RunStep(step.install);
  installed_steps = steps.size();
  ReserveEmergencyMemory();
}

void UninstallCrashReporter() {
  std::lock_guard guard(install_lock);
  if (!initialised) return;
  initialised = false;
  RemoveStandardReportPlugins();
  if (!installed) return;
  // The test comes before the decrement takes effect: 3 steps are undone as 2, 1, 0, and with none
  // the body never runs. The steps stay listed for a later install.
  for (size_t i = installed_steps; i-- > 0;) RunStep(steps[i].uninstall);
  installed_steps = 0;
  StopHandlerThread();
  ReleaseEmergencyMemory();
  installed = false;
}

bool CrashReporterInstalled() {
  std::lock_guard guard(install_lock);
  return installed;
}

}  // namespace vt::crash
