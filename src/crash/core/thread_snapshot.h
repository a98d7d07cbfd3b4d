// The registers and stack of another thread of this process, taken while it waits: the thread
// is sent a real-time signal whose handler copies its registers and parks until released.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "crash/core/memory_image.h"
#include "crash/core/stack_walker.h"

namespace vt::crash {

struct ThreadSnapshot {
  pid_t threadId = 0;
  bool answered = false;  // false: its stack is not accessible
  uint64_t instructionPointer = 0, stackPointer = 0, framePointer = 0;
  uint64_t stackTop = 0;  // the end of the mapping that holds the stack pointer
  std::string rawStack;   // the prepared stack list, read while the thread waited
};

// The end of the memory mapping that holds a stack pointer: the top of that stack. 0 = none.
uint64_t StackRegionEnd(uint64_t stackPointer);

// The signal the snapshots use.
int ThreadSnapshotSignal();

// The kernel thread ids of this process.
std::vector<pid_t> ProcessThreadIds();

// Asks the thread for its registers and reads its stack through the image while it waits. A
// thread that does not answer within the timeout (it blocks the signal, or has ended) is left
// alone; a late answer is ignored. The calling thread cannot snapshot itself. `stackStart` is
// the thread wrapper's frame, where the scan for calls of the thread ends (0 = unknown). A set
// `cancel` ends the unwind of its stack with the frames found so far.
ThreadSnapshot SnapshotThread(const MemoryImage& image, pid_t threadId, int timeoutMs = 100,
                              uint64_t stackStart = 0,
                              const std::atomic<uint8_t>* cancel = nullptr);

// The call stack of a snapshot: ">> stack not accessible" when the thread did not answer. A
// thread's start (where it was started from, 0 = unknown) closes the list as its outermost line.
StackWalkResult WalkThreadSnapshot(const MemoryImage& image, const StackSymbols& symbols,
                                   const StackWalkOptions& options, const ThreadSnapshot& snapshot,
                                   const std::atomic<uint8_t>* cancel = nullptr,
                                   WalkProgress* progress = nullptr, uint64_t threadStart = 0);

}  // namespace vt::crash
