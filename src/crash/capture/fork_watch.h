// Threads inside fork(). From just before the child is made until the parent's side is done, the
// C library holds every lock of the memory allocator (and of stdio) on the forking thread. A
// signal that interrupts the fork runs its handler with those locks held: a report asked for
// there waits for a handler thread that waits for the locks, and one asked for on another thread
// waits until the fork has ended.
#pragma once

#include <signal.h>

#include "crash/core/cpu_context.h"

namespace vt::crash {

// Registers the fork hooks that keep the marks below, once for the process.
void WatchForks();

// The calling thread is inside fork(). Safe in a signal handler.
bool ThisThreadForks();
// Some thread of the process is inside fork() now. Safe in a signal handler.
bool SomeThreadForks();

// For a signal handler on a thread inside fork(): keeps `signo` blocked on this thread until
// the fork has ended (`handler_mask` is the mask the handler returns to, its ucontext's), so
// that the signal, sent again, is handled once the locks are free.
void HoldUntilForkEnds(int signo, sigset_t* handler_mask);

// For a signal handler: when the signal came in as a fork hook let a held signal in, sets in
// `context` where the hook returns to (its caller in the C library's fork) and says so: the
// report then starts there, without the reporter's own frames. Safe in a signal handler.
bool ForkHookCaller(CpuContext& context);

}  // namespace vt::crash
