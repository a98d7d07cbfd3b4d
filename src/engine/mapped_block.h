// Memory for the index's pools, mapped straight from the kernel: it reads as zeros until written,
// so nothing is cleared before use, and most of a large block is backed by transparent huge
// pages, which spares the page faults of filling millions of records.
#pragma once

#include <cstddef>

namespace vt::engine {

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
