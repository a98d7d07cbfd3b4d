// Memory for the index's pools, mapped straight from the kernel: it reads as zeros until written,
// so nothing is cleared before use, and a large block is backed by transparent huge pages, which
// spares the page faults of filling millions of records (each costs several microseconds, more
// under a hypervisor). Memory is taken as it is first written: a block sized from an estimate
// and filled only in part holds at most one huge page it barely uses, and none when the estimate
// was good, as the last 2 MiB of a block take small pages.
#pragma once

#include <cstddef>

namespace vt::engine {

constexpr size_t kHugePage = size_t(2) << 20;

// `n` rounded up to a whole number of `unit`s.
inline size_t RoundUp(size_t n, size_t unit) {
  return (n + unit - 1) / unit * unit;
}

// Asks for transparent huge pages over the whole 2 MiB pages inside [data, data + bytes), such as
// a large vector's buffer that is about to be filled.
void AdviseHugePages(void* data, size_t bytes);

class MappedBlock {
 public:
  MappedBlock() = default;
  // Maps at least `bytes` bytes; throws std::bad_alloc when the kernel refuses.
  explicit MappedBlock(size_t bytes);
  MappedBlock(MappedBlock&& other) noexcept;
  MappedBlock& operator=(MappedBlock&& other) noexcept;
  MappedBlock(const MappedBlock&) = delete;
  MappedBlock& operator=(const MappedBlock&) = delete;
  ~MappedBlock();

  char* Data() const { return data_; }
  size_t Bytes() const { return bytes_; }

 private:
  char* data_ = nullptr;
  size_t bytes_ = 0;
};

}  // namespace vt::engine
