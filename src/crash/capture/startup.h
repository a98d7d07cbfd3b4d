// Putting the crash reporter in place when the program starts, and taking it away at its end.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vt::crash {

// The exit status of a program whose crash reporter could not be put in place.
inline constexpr int kInternalErrorExitCode = 70;

// One part of the reporter that others put in place (the fault-signal handler, the watchdog
// …): installed in the order added, after the handler thread runs, and removed in reverse.
struct InstallStep {
  std::string name;
  std::function<void()> install;
  std::function<void()> uninstall;
};
// Adds a step; call before InstallCrashReporter (a step added later is installed at once when
// the reporter is already in place).
void AddInstallStep(InstallStep step);

// Called first in main(): takes over from a process that restarted this one (waiting for it to
// end), clears the reporter's temp folder, reads the main settings and, when they enable the
// reporter, starts the handler thread, runs the install steps and takes the emergency reserve.
// An internal error ends the program with kInternalErrorExitCode.
void InstallCrashReporter();
// The same in reverse; safe to call when nothing was installed.
void UninstallCrashReporter();
bool CrashReporterInstalled();

// What a restarted process took over: its predecessor's id and exception times. Waits until
// the predecessor has ended. Nothing when this process was not started by a restart.
struct RestartTakeOver {
  uint32_t predecessor = 0;
  std::array<uint64_t, 10> times{};
};
std::optional<RestartTakeOver> TakeOverRestart();
// This process was started by a restart.
bool ProcessWasRestarted();

}  // namespace vt::crash
