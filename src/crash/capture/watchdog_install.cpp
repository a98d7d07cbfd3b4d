// The watchdog as start-up installs it: the settings decide, the main dispatcher carries the
// pings and DispatchException takes the freeze reports.
#include <utility>

#include "crash/capture/watchdog.h"
#include "crash/core/qe_settings.h"

namespace vt::crash {

bool InstallWatchdog(const TIQESettings& settings) {
  if (!settings.ReadBoolProperty("CheckFreeze")) return false;
  FreezeWatchEnvironment env;
  env.dispatch = DispatchException;
  return StartFreezeWatch(settings.ReadIntProperty("FreezeTimeout"), std::move(env));
}

void UninstallWatchdog() {
  StopFreezeWatch();
}

}  // namespace vt::crash
