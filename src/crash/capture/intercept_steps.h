// The intercepts as steps of the reporter's start-up: each put in place after the handler
// thread runs, and taken away in reverse at the end.
#pragma once

#include <vector>

#include "crash/capture/startup.h"

namespace vt::crash {

// The intercept dispatch (to DispatchException), the throw records, the fault signals (and the
// main thread's alternate stack), the terminate handler, the thread wrapper and the main
// loop's catch-all, in this order.
std::vector<InstallStep> InterceptInstallSteps();

}  // namespace vt::crash
