// The call frames of a stack as the modules' own unwind tables (.eh_frame) describe them. Code
// that keeps no frame pointer (the C and C++ libraries, the toolkit) breaks the frame chain and
// leaves its callers' return addresses where only its table says; these tables are what the C++
// run-time unwinds exceptions with, so every module the program loads has them. All memory is
// read through the image, so a damaged table or stack ends the unwind, never the process: every
// length, offset and register number of a table is checked against its entry before use.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "crash/core/memory_image.h"

namespace vt::crash {

// x86-64 registers by their numbers in the tables.
enum UnwindRegister : int { kUnwindRbp = 6, kUnwindRsp = 7, kUnwindReturn = 16 };

struct UnwindRegisters {
  static constexpr int kCount = 17;
  uint64_t value[kCount] = {};
  bool known[kCount] = {};
  void Set(int reg, uint64_t v) {
    value[reg] = v;
    known[reg] = true;
  }
};

struct UnwoundFrame {
  uint64_t slot = 0;  // where the frame's return address lies
  uint64_t returnAddress = 0;
  // The frame was interrupted by a signal: `returnAddress` is the instruction it stopped at, not
  // the one after a call.
  bool interrupted = false;
};

struct UnwindResult {
  std::vector<UnwoundFrame> frames;  // innermost first
  // The outermost frame was reached: its table says it returns nowhere (a thread's start).
  bool complete = false;
  UnwindRegisters last;  // the registers in the outermost frame reached
};

// Follows the frames outwards from `registers` (the instruction and stack pointers at least)
// while each has a table entry and its return address lies in [low, high), above the last one.
// With `startsAtReturn` the instruction pointer is a return address (the code it belongs to is
// the call before it, which may end its function), else the instruction a thread stopped at.
// A set `cancel` ends the unwind with the frames found so far.
UnwindResult UnwindByTables(const MemoryImage& image, const UnwindRegisters& registers,
                            uint64_t low, uint64_t high, size_t limit, bool startsAtReturn = false,
                            const std::atomic<uint8_t>* cancel = nullptr);

}  // namespace vt::crash
