#include "engine/mapped_block.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <utility>

namespace vt::engine {

namespace {

constexpr size_t kPage = 4096;

void* Map(size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
}

}  // namespace

void AdviseHugePages(void* data, size_t bytes) {
  uintptr_t begin = RoundUp(reinterpret_cast<uintptr_t>(data), kHugePage);
  uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) / kHugePage * kHugePage;
  // A hint: the memory works the same without it.
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

MappedBlock::MappedBlock(size_t bytes) {
  if (bytes < kHugePage) {
    bytes_ = RoundUp(bytes ? bytes : 1, kPage);
    data_ = static_cast<char*>(Map(bytes_));
    return;
  }
  // Huge pages need 2 MiB alignment: map a little more and give back the ends.
  bytes_ = RoundUp(bytes, kHugePage);
  char* raw = static_cast<char*>(Map(bytes_ + kHugePage));
  char* aligned = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(raw), kHugePage));
  if (aligned > raw) munmap(raw, size_t(aligned - raw));
  munmap(aligned + bytes_, size_t(raw + kHugePage - aligned));
  data_ = aligned;
  // Pools are sized from estimates, and a good estimate ends the records in the block's last
  // pages: those take small pages as needed, so the end of the pool holds no huge page it barely
  // uses. Before it, huge pages spare most page faults.
  AdviseHugePages(data_, bytes_ - kHugePage);
}

MappedBlock::MappedBlock(MappedBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

MappedBlock& MappedBlock::operator=(MappedBlock&& other) noexcept {
  if (this != &other) {
    if (data_) munmap(data_, bytes_);
    data_ = std::exchange(other.data_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

MappedBlock::~MappedBlock() {
  if (data_) munmap(data_, bytes_);
}

}  // namespace vt::engine
