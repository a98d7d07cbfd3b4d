// Libraries start threads with every signal blocked (GLib does so for its own threads). A fault
// signal that is blocked when an instruction raises it ends the process at once, without the
// fault handler, and a SIGABRT sent to one such thread stays pending for ever, so while the
// handler is installed the program's own signal-mask entries leave the fault signals, SIGABRT
// (and the signal that takes a thread's call stack for a report) out of every mask that blocks
// signals; the threads libraries start inherit that mask.
#pragma once

#include <signal.h>

namespace vt::crash {

// On: masks set through pthread_sigmask or sigprocmask never block the fault signals, SIGABRT
// nor the thread snapshot's signal.
void KeepFaultSignalsUnblocked(bool on);

// Sets the calling thread's mask as given, fault signals included: for a reporter thread that
// blocks them on purpose (see BlockSentFaultSignals).
int SetThreadMaskAsGiven(int how, const sigset_t* set, sigset_t* old);

}  // namespace vt::crash
