// Code bytes held in a buffer, seen as if loaded at a base address. Reads outside fail.
#pragma once

#include <cstdint>
#include <vector>

#include "crash/core/x86_instruction.h"

namespace vt::crash {

class BufferMemory : public MemoryReader {
 public:
  BufferMemory(std::vector<uint8_t> bytes, uint64_t base) : bytes_(std::move(bytes)), base_(base) {}

  bool Read(uint64_t address, void* out, size_t count) const override;
  bool CodeRange(uint64_t address, uint64_t* start, uint64_t* end) const override;

  uint64_t base() const { return base_; }
  uint64_t end() const { return base_ + bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t base_;
};

}  // namespace vt::crash
