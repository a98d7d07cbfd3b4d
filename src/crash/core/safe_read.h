// Reads of this process's memory that never fault: an unreadable byte makes the read fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vt::crash {

enum class MemoryClass : uint8_t { kNotReadable = 0, kExecuteOnly = 1, kReadable = 2 };

struct MemoryRange {
  uint64_t start = 0, end = 0;
  MemoryClass memoryClass = MemoryClass::kNotReadable;
};

// The address space from 0 upward as ranges of one class each, adjacent equal ranges merged.
// Taken once, it spares a look at the memory map for every read.
class MemorySnapshot {
 public:
  std::vector<MemoryRange> ranges;
  // The class of the whole range [address, address + count); kNotReadable when it is mixed.
  MemoryClass ClassOf(uint64_t address, size_t count) const;
};

MemorySnapshot SnapshotReadableMemory();

// Copies count bytes when the whole range is readable (an execute-only range through a
// protection change); false in all other cases.
bool SafeReadMemory(uint64_t source, void* destination, size_t count,
                    const MemorySnapshot* snapshot = nullptr);

}  // namespace vt::crash
