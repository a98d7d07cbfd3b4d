// The per-thread alternate signal stack on which the fault handler runs, so that it still runs
// when the thread's own stack has overflowed, and where that thread's stack ends, so that the
// handler can tell a stack overflow from another access fault.
#pragma once

#include <cstdint>

namespace vt::crash {

// Gives the calling thread an alternate signal stack (with a guard page below it) unless it
// has one, and records the bounds of its own stack. False when none could be set up.
bool EnsureAlternateStack();
// Takes the calling thread's alternate stack away again, when EnsureAlternateStack made it.
void ReleaseAlternateStack();

// The calling thread's stack as recorded by EnsureAlternateStack: its lowest usable address
// and the size of the guard below it (0, 0 when not recorded). Safe in a signal handler.
struct StackBounds {
  uint64_t low = 0;
  uint64_t guard = 0;
};
StackBounds CurrentStackBounds();

// True when an access fault at `address` is the thread running off its stack: the address
// lies in or just below the guard under the recorded stack, or within reach below the stack
// pointer at the fault. Safe in a signal handler.
bool IsStackOverflowAddress(uint64_t address, uint64_t stack_pointer, StackBounds bounds);

}  // namespace vt::crash
