// The call stack of a thread, as shown in a bug report: every value on the stack that could be
// a return address, checked against the code before it and the functions that could hold it,
// with repetitions and false hits removed, as a column-aligned text and a checksum.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "crash/core/memory_image.h"
#include "crash/core/stack_symbols.h"

namespace vt::crash {

class WalkProgress {
 public:
  virtual ~WalkProgress() = default;
  virtual void Progress(int thousandths) = 0;  // 0 to 1000
};

struct StackWalkOptions {
  bool hideUglyItems = false;  // hide functions without line information
  bool showRelAddrs = false;   // the offset in the function
  bool showRelLines = false;   // the line relative to the function's first line
  bool quick = false;          // skip choosing between link chains
  bool skipFirstCheck = false;
  bool hideCxxThrow = false;  // hide the C++ run-time's throw frames
};

struct StackWalkInput {
  uint64_t framePointer = 0;
  uint64_t instructionPointer = 0;  // where the thread stopped, for the unwind tables; 0 = unknown
  uint64_t stackTop = 0;     // the end of the stack region; 0 = the calling thread's
  uint64_t stackBottom = 0;  // the stack pointer; 0 = the calling thread's
  uint64_t exceptionAddress = 0;
  bool exceptionAddressKnown = false;  // else 0 means the caller's caller
  uint64_t threadStart = 0;            // 0 = none
  uint64_t stackStart = 0;  // the thread wrapper's frame: above it only the frame chain counts
  std::string rawStack;                // the prepared list; empty = scan the range
  const std::atomic<uint8_t>* cancel = nullptr;
  WalkProgress* progress = nullptr;
};

struct StackLine {
  uint64_t address = 0;
  uint64_t offset = 0;  // from the function's start
  std::string module, unit;
  int32_t line = 0, relativeLine = 0;
  std::string function;
};

struct StackWalkResult {
  std::string text;  // lines joined by "\r\n"
  std::vector<StackLine> lines;
  uint64_t firstAddress = 0, firstFunctionStart = 0;
  uint32_t checksum = 0;
  bool hasLine = false;
  bool complete = false;  // false when cancelled or a phase failed
};

StackWalkResult BuildStackTrace(const MemoryImage& image, const StackSymbols& symbols,
                                const StackWalkOptions& options, StackWalkInput input);

// One address outside the table: "address [+offset ]module unit [line ][+relative ]function",
// or "address[ +0] ???" without symbols.
std::string FormatStackAddress(const MemoryImage& image, const StackSymbols& symbols,
                               uint64_t address, bool showRelAddr, bool showRelLine);

// ">> internal error in <phase>".
std::string InternalErrorText(const std::string& phase);

}  // namespace vt::crash
