// Candidate return addresses on a stack, and the prepared stack list that carries them between
// threads: a 32-bit count, then per entry a flag byte (1 = found in a frame-chain slot, 2 = the
// instruction a signal interrupted) and the address in the image's word size, in stack order
// from the top downwards.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "crash/core/memory_image.h"

namespace vt::crash {

struct RawStackEntry {
  bool chain = false;  // the slot is a return-address slot of the frame-pointer chain
  uint64_t address = 0;
  // The address is the instruction a signal interrupted (the unwind crossed a signal frame),
  // not a return address: no call lies before it.
  bool interrupted = false;
};

// True when the code just before v could be a call that returns to v. 32-bit code is tested
// byte by byte (E8 rel32; FF /2 or /3 of 2, 3, 4, 6 or 7 bytes; 9A far call); 64-bit code,
// where REX prefixes and RIP-relative forms change those lengths, by decoding a call that ends
// exactly at v.
bool IsReturnAddressCandidate(const MemoryImage& image, uint64_t v);

// The calls that end exactly at v, decoded from start positions 2 to 7 (64-bit: 8, for a REX
// prefix) bytes before it, never below `lowest`. The first one found is returned.
bool FindCallEndingAt(const MemoryImage& image, uint64_t v, uint64_t lowest,
                      DecodedInstruction* call);

// Scans [bottom, top) from the top down. A value equal to `stop` ends the scan. From
// `chainOnlyFrom` up (0 = nowhere) only the frame chain's slots count: there lies the start of a
// thread that its wrapper began, whose leftovers are no calls of the thread. With the
// instruction pointer the thread stopped at, the frames the modules' unwind tables find are
// the stack's chain, and nothing else between them is a call of the thread; only above the
// last frame they find (code without a table) is the stack scanned. A set `cancel` ends the
// unwind with the frames found so far.
std::vector<RawStackEntry> ScanStackRange(const MemoryImage& image, uint64_t framePointer,
                                          uint64_t top, uint64_t bottom, uint64_t stop,
                                          uint64_t chainOnlyFrom = 0,
                                          uint64_t instructionPointer = 0,
                                          const std::atomic<uint8_t>* cancel = nullptr);

std::string EncodeRawStack(const std::vector<RawStackEntry>& entries, unsigned wordSize);
// False (and no entries) unless the count matches the length exactly.
bool DecodeRawStack(std::string_view data, unsigned wordSize, std::vector<RawStackEntry>* out);

// The prepared list of a stack range; with includeTop, `topValue` (the instruction the thread
// stopped at, which the unwind starts from) closes it as the innermost entry. Empty when the
// range cannot be read. A set `cancel` ends the unwind with the frames found so far.
std::string StackRangeToTrace(const MemoryImage& image, uint64_t framePointer, uint64_t top,
                              uint64_t bottom, bool includeTop, uint64_t topValue, uint64_t stop,
                              uint64_t chainOnlyFrom = 0,
                              const std::atomic<uint8_t>* cancel = nullptr);

}  // namespace vt::crash
