/*
 * Serves reads and code-range queries from one byte buffer placed at base_; the whole buffer
 * counts as code.
 */
#include "crash/core/x86_buffer_memory.h"

#include <cstring>

namespace vt::crash {

bool BufferMemory::Read(uint64_t address, void* out, size_t count) const {
  // Comparing differences, not sums, keeps a huge count from wrapping past the check.
  if (address < base_ || address - base_ > bytes_.size() ||
      count > bytes_.size() - (address - base_))
    return false;
  if (count) std::memcpy(out, bytes_.data() + (address - base_), count);
  return true;
}

bool BufferMemory::CodeRange(uint64_t address, uint64_t* start, uint64_t* end) const {
  if (address < base_ || address >= this->end()) return false;
  *start = base_;
  *end = this->end();
  return true;
}

}  // namespace vt::crash
