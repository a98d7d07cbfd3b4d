#include "engine/reserved_range.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "engine/mapped_block.h"

namespace vt::engine {

namespace {

constexpr size_t kSmallGrain = 64 * 1024;
constexpr size_t kSmallestRange = size_t(256) << 20;

}  // namespace

ReservedRange::ReservedRange(size_t largest) {
  for (size_t bytes = largest; bytes >= kSmallestRange && !base_; bytes /= 2) {
    void* p = mmap(nullptr, bytes + kHugePage, PROT_NONE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) continue;
    base_ = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(p), kHugePage));
    size_ = bytes;
  }
  if (!base_) throw std::bad_alloc();
  // The first grain is never handed out, so that place 0 stands for nothing.
  used_ = kSmallGrain;
}

char* ReservedRange::Take(size_t& bytes) {
  std::lock_guard<std::mutex> guard(lock_);
  const size_t grain = bytes < kHugePage ? kSmallGrain : kHugePage;
  bytes = RoundUp(std::max<size_t>(bytes, 1), grain);
  // A block given back serves when it is large enough and not much larger, the smallest such:
  // a volume read again asks for the sizes its last read gave back, and takes those, rather than
  // a larger block of another volume, which would count against it as room it never asked for.
  auto best = free_.end();
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    if (it->bytes < bytes || it->bytes > bytes + bytes / 4 || it->at % grain) continue;
    if (best == free_.end() || it->bytes < best->bytes) best = it;
  }
  if (best != free_.end()) {
    char* block = base_ + best->at;
    bytes = best->bytes;
    free_.erase(best);
    return block;
  }
  size_t at = RoundUp(used_, grain);
  if (at > size_ || bytes > size_ - at) throw std::bad_alloc();
  char* block = base_ + at;
  if (mprotect(block, bytes, PROT_READ | PROT_WRITE) != 0) throw std::bad_alloc();
  used_ = at + bytes;
  // A pool sized from an estimate ends in the block's last pages: those take small pages as
  // needed; the pages before are huge.
  if (bytes > kHugePage) AdviseHugePages(block, bytes - kHugePage);
  return block;
}

void ReservedRange::Give(char* block, size_t bytes) {
  // Its memory goes back to the kernel; the range stays readable and writable for the next pool.
  madvise(block, bytes, MADV_DONTNEED);
  std::lock_guard<std::mutex> guard(lock_);
  free_.push_back({size_t(block - base_), bytes});
}

size_t ReservedRange::Extent() {
  std::lock_guard<std::mutex> guard(lock_);
  return used_;
}

}  // namespace vt::engine
