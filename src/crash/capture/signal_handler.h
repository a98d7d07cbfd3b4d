// The fault signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL) and SIGABRT: caught on the thread's
// alternate stack, described, dispatched as a failure that cannot continue, and then raised
// again with the system's default action, so that the exit status and the core dump stay what
// they would have been without the reporter. A SIGABRT the process raised itself is the C
// library's abort (origin 11); one sent by another process is an external exception.
#pragma once

#include <cstdint>

#include "crash/capture/intercept_dispatch.h"
#include "crash/core/cpu_context.h"

namespace vt::crash {

// Installs the handler for the four signals and gives the calling thread an alternate stack.
// Other threads get theirs from the thread wrapper. A fault goes to the intercept dispatch
// (origin 14) on the alternate stack, with in_signal_handler set. False when a handler could
// not be set.
bool InstallSignalHandlers();
// Puts back the actions found at install.
void UninstallSignalHandlers();

// The next abort of the process follows a failure that was already reported (the abnormal
// termination aborts after its report): it ends the process without a second report.
void ExpectAbort();

// The registers of a signal's user context.
CpuContext ContextFromSignal(const void* ucontext);

}  // namespace vt::crash
