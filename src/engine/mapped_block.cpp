#include "engine/mapped_block.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <utility>

namespace vt::engine {

namespace {

constexpr size_t kPage = 4096;
constexpr size_t kHugePage = size_t(2) << 20;

size_t RoundUp(size_t n, size_t unit) {
  return (n + unit - 1) / unit * unit;
}

void* Map(size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
}

}  // namespace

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
  // Pools are sized from estimates, so a block's end may never be written: huge pages cover its
  // first three quarters, and the rest takes small pages as needed, so that a block filled only
  // in part does not hold a huge page for a few records. (A hint: the block works without it.)
  size_t huge = bytes_ / 4 * 3 / kHugePage * kHugePage;
  if (huge) madvise(data_, huge, MADV_HUGEPAGE);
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
