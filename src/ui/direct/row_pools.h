// Memory for a list box's rows and their texts. A list of search results holds millions of
// rows with five short texts each, added in one go and freed in one go: taking them from slabs
// instead of one heap block each saves the heap's per-block cost and most of the time, and a
// cleared list gives all of it back at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

namespace vt::direct {

// Slabs that double from 64 KiB to 2 MiB; the large ones are aligned for and advised to take
// transparent huge pages, which spare the TLB misses of sorting millions of rows.
class Slabs {
 public:
  Slabs() = default;
  Slabs(const Slabs&) = delete;
  Slabs& operator=(const Slabs&) = delete;
  ~Slabs() { Reset(); }
  // A new slab; `bytes` receives its size.
  std::byte* Add(size_t& bytes);
  void Reset();
  bool Empty() const { return slabs_.empty(); }

 private:
  std::vector<void*> slabs_;
};

// Blocks for the large arrays of a list of millions of rows: at 2 MiB and above, aligned for and
// advised to take transparent huge pages, which spare most of the page faults of filling them;
// smaller ones from the heap. FreeLarge takes what AllocateLarge gave for the same size.
void* AllocateLarge(size_t bytes);
void FreeLarge(void* block, size_t bytes);

template <class T>
struct LargeArrayAllocator {
  using value_type = T;
  LargeArrayAllocator() = default;
  template <class U>
  LargeArrayAllocator(const LargeArrayAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(AllocateLarge(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { FreeLarge(p, n * sizeof(T)); }
  friend bool operator==(const LargeArrayAllocator&, const LargeArrayAllocator&) { return true; }
};

// Fixed-size slots; a freed slot is reused by the next allocation.
class SlotPool {
 public:
  explicit SlotPool(size_t slot_size);
  void* Allocate();
  void Free(void* slot);
  // Forgets every slot; the caller has ended the lives of the objects in them.
  void Reset();

 private:
  size_t slot_size_;
  Slabs slabs_;
  std::byte* slab_ = nullptr;
  size_t slab_bytes_ = 0;
  size_t used_in_slab_ = 0;
  void* free_ = nullptr;
};

// Blocks of UTF-16 code units in size classes of four units; blocks above the largest class
// come from the heap one by one. Reset frees them all.
class TextPool {
 public:
  char16_t* Allocate(uint32_t units);
  void Free(char16_t* block, uint32_t units);
  void Reset();
  ~TextPool() { Reset(); }

 private:
  static constexpr uint32_t kClassUnits = 4;
  static constexpr uint32_t kLargestPooled = 256;
  static uint32_t ClassOf(uint32_t units) { return (units + kClassUnits - 1) / kClassUnits; }

  Slabs slabs_;
  std::unordered_set<char16_t*> large_;
  char16_t* slab_ = nullptr;
  size_t slab_units_ = 0;
  size_t used_in_slab_ = 0;
  void* free_[kLargestPooled / kClassUnits + 1] = {};
};

}  // namespace vt::direct
