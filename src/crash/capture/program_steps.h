// The parts of the crash reporter that only the program itself puts in place, beside the
// intercepts: the exception box as presentation, the anti-freeze watchdog, the thread pause
// and the trace request, joined to the handler thread through its hooks.
#pragma once

#include <vector>

#include "crash/capture/startup.h"

namespace vt::crash {

std::vector<InstallStep> ProgramInstallSteps();

}  // namespace vt::crash
