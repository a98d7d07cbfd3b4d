/*
 * Cuts row slots and text blocks out of large slabs instead of asking the heap for each one. Both
 * pools move a cursor through the current slab and keep freed pieces in linked lists threaded
 * through the pieces themselves, so the bookkeeping needs no extra memory. Slabs owns the memory
 * while the pools hold bare pointers into it, so a pool's Reset must clear its cursor and free
 * lists along with the slabs.
 */
#include "ui/direct/row_pools.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace vt::direct {

namespace {

constexpr size_t kFirstSlab = 64 * 1024;
constexpr size_t kHugePage = 2 * 1024 * 1024;

}  // namespace

void* AllocateLarge(size_t bytes) {
  if (bytes < kHugePage) return ::operator new(bytes);
  // Rounds up to whole huge pages: 2 MiB plus one byte takes 4 MiB. A size near the top of size_t
  // wraps to a small number, which the next line catches.
  size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  if (rounded < bytes) throw std::bad_alloc();
  void* block = std::aligned_alloc(kHugePage, rounded);
  if (!block) throw std::bad_alloc();
  madvise(block, rounded, MADV_HUGEPAGE);  // a hint; works without it
  return block;
}

void FreeLarge(void* block, size_t bytes) {
  if (bytes < kHugePage)
    ::operator delete(block);
  else
    std::free(block);
}

std::byte* Slabs::Add(size_t& bytes) {
  // The sixth slab is the first of full size: 64 KiB shifted by 5 is 2 MiB.
  bytes = std::min(kHugePage, kFirstSlab << std::min<size_t>(slabs_.size(), 5));
  void* slab = std::aligned_alloc(bytes == kHugePage ? kHugePage : 64, bytes);
  if (!slab) throw std::bad_alloc();
  if (bytes == kHugePage) madvise(slab, bytes, MADV_HUGEPAGE);  // a hint; works without it
  slabs_.push_back(slab);
  return static_cast<std::byte*>(slab);
}

void Slabs::Reset() {
  for (void* slab : slabs_) std::free(slab);
  slabs_.clear();
  slabs_.shrink_to_fit();
}

// A slot must hold the free list's link and suit any ordinary type: with 16-byte alignment, 20
// bytes become 32.
SlotPool::SlotPool(size_t slot_size)
    : slot_size_((std::max(slot_size, sizeof(void*)) + alignof(std::max_align_t) - 1) /
                 alignof(std::max_align_t) * alignof(std::max_align_t)) {}

void* SlotPool::Allocate() {
  if (free_) {
    void* slot = free_;
    free_ = *static_cast<void**>(slot);
    return slot;
  }
  if (!slab_ || used_in_slab_ + slot_size_ > slab_bytes_) {
    slab_ = slabs_.Add(slab_bytes_);
    used_in_slab_ = 0;
  }
  void* slot = slab_ + used_in_slab_;
  used_in_slab_ += slot_size_;
  return slot;
}

// The link overwrites the slot's first bytes, so the object in it must already be destroyed.
void SlotPool::Free(void* slot) {
  *static_cast<void**>(slot) = free_;
  free_ = slot;
}

void SlotPool::Reset() {
  slabs_.Reset();
  slab_ = nullptr;
  slab_bytes_ = used_in_slab_ = 0;
  free_ = nullptr;
}

char16_t* TextPool::Allocate(uint32_t units) {
  if (units > kLargestPooled) return *large_.insert(new char16_t[units]).first;
  uint32_t size_class = ClassOf(units);
  if (void* block = free_[size_class]) {
    free_[size_class] = *static_cast<void**>(block);
    return static_cast<char16_t*>(block);
  }
  size_t rounded = size_class * kClassUnits;
  if (!slab_ || used_in_slab_ + rounded > slab_units_) {
    size_t bytes = 0;
    slab_ = reinterpret_cast<char16_t*>(slabs_.Add(bytes));
    slab_units_ = bytes / sizeof(char16_t);
    used_in_slab_ = 0;
  }
  char16_t* block = slab_ + used_in_slab_;
  used_in_slab_ += rounded;
  return block;
}

// `units` must fall in the same class as at Allocate, or the block joins the wrong list.
void TextPool::Free(char16_t* block, uint32_t units) {
  if (units > kLargestPooled) {
    large_.erase(block);
    delete[] block;
    return;
  }
  uint32_t size_class = ClassOf(units);
  *reinterpret_cast<void**>(block) = free_[size_class];
  free_[size_class] = block;
}

void TextPool::Reset() {
  for (char16_t* block : large_) delete[] block;
  large_.clear();
  slabs_.Reset();
  slab_ = nullptr;
  slab_units_ = used_in_slab_ = 0;
  std::fill(std::begin(free_), std::end(free_), nullptr);
}

}  // namespace vt::direct
