// The fault signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL) and SIGABRT: caught on the thread's
// alternate stack, described, dispatched as a failure that cannot continue, and then raised
// again with the system's default action, so that the exit status and the core dump stay what
// they would have been without the reporter. A SIGABRT the process raised itself is the C
// library's abort (origin 11); one sent by another process is an external exception.
#pragma once

#include <signal.h>
#include <sys/types.h>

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

// The calling thread cannot report a failure of its own (the handler thread would wait for
// itself). A fault signal that another process (or thread) sent it goes on to the process, for
// a thread that can report it, and stays blocked on this thread (so that the kernel gives the
// next one to another) until BlockSentFaultSignals(false); a real fault on it is written to
// standard error before the process ends with its signal.
void MarkThreadUnableToReport();
// The four fault signals and SIGABRT.
sigset_t FaultSignalSet();
// Blocks (or unblocks again) the signals of FaultSignalSet on the calling thread, past the
// signal-mask filter. A real fault while one is blocked ends the process without a word.
void BlockSentFaultSignals(bool block);
// Sends `signo` on to the process (or to its thread `thread`) as a signal of `sender` (its
// process and user), marked as forwarded: a thread that does not block it reports it as the
// external exception it is. False when it could not be sent.
bool ForwardSentSignal(int signo, pid_t sender, uid_t sender_uid, pid_t thread = 0);
// A signal ForwardSentSignal sent: when it comes back, no thread could take it, and it is left.
bool IsForwardedSignal(const siginfo_t* info);

// The registers of a signal's user context.
CpuContext ContextFromSignal(const void* ucontext);

}  // namespace vt::crash
