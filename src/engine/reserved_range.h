// An address range reserved once for the whole process, from which pools take blocks: whatever
// lies in it is reached by a 32-bit place counted from its start. Blocks read as zeros when
// taken, large ones ask for huge pages over all but their last 2 MiB, and a block given back
// returns its memory to the kernel and serves a later pool.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace vt::engine {

class ReservedRange {
 public:
  // Reserves up to `largest` bytes of address space (no memory yet), less when the system refuses
  // that much; throws std::bad_alloc when not even 256 MiB are given.
  explicit ReservedRange(size_t largest);
  ReservedRange(const ReservedRange&) = delete;
  ReservedRange& operator=(const ReservedRange&) = delete;

  // A block of at least `bytes` bytes (rounded up and returned in `bytes`); throws
  // std::bad_alloc when the range is full. Thread-safe.
  char* Take(size_t& bytes);
  // Gives a block back. Thread-safe.
  void Give(char* block, size_t bytes);
  // Where the range begins.
  char* Base() const { return base_; }
  // Its length in bytes.
  size_t Size() const { return size_; }
  // Bytes from Base() that blocks have reached so far. Thread-safe.
  size_t Extent();

 private:
  std::mutex lock_;
  char* base_ = nullptr;
  size_t size_ = 0;
  size_t used_;
  struct Range {
    size_t at, bytes;
  };
  std::vector<Range> free_;
};

}  // namespace vt::engine
