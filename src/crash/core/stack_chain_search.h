// The frame-pointer chain of a stack: the return-address slots of its frames, followed from the
// frame pointer or, for a thread stopped in code that keeps none, found in the stack itself.
#pragma once

#include <cstdint>
#include <set>

#include "crash/core/memory_image.h"

namespace vt::crash {

// The return-address slots of the chain that starts at `frame`, inside [bottom, top). A frame
// counts only where it chains on: a return address beside it, and a link inside the stack and
// above it.
std::set<uint64_t> ChainSlots(const MemoryImage& image, uint64_t frame, uint64_t top,
                              uint64_t bottom);

// The chain found in the stack itself: the lowest frame from which at least three frames lead
// up the stack, through no link that an earlier call left behind. Empty when there is none.
std::set<uint64_t> FoundChainSlots(const MemoryImage& image, uint64_t top, uint64_t bottom);

}  // namespace vt::crash
