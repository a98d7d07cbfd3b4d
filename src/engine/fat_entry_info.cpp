#include "engine/fat_entry_info.h"

#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace vt::engine {

namespace {

// Fixed-size slots carved from large blocks, reused through a free list. Blocks are kept for the
// life of the process, as the records that use the slots mostly are.
class SlotPool {
 public:
  void* Take() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (free_) {
      Slot* s = free_;
      free_ = s->next;
      return s;
    }
    if (left_ == 0) {
      blocks_.push_back(std::make_unique<Slot[]>(kBlockSlots));
      next_ = blocks_.back().get();
      left_ = kBlockSlots;
    }
    --left_;
    return next_++;
  }
  void Give(void* p) {
    std::lock_guard<std::mutex> hold(mutex_);
    Slot* s = static_cast<Slot*>(p);
    s->next = free_;
    free_ = s;
  }

  union Slot {
    Slot* next;
    alignas(TFatEntryInfo) unsigned char bytes[sizeof(TFatEntryInfo)];
  };

 private:
  static constexpr size_t kBlockSlots = 4096;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Slot[]>> blocks_;
  Slot* next_ = nullptr;
  size_t left_ = 0;
  Slot* free_ = nullptr;
};

SlotPool& Pool() {
  static SlotPool* pool = new SlotPool;  // never destroyed: records may outlive static teardown
  return *pool;
}

}  // namespace

void* TFatEntryInfo::operator new(size_t size) {
  if (size != sizeof(TFatEntryInfo)) return ::operator new(size);
  return Pool().Take();
}

void TFatEntryInfo::operator delete(void* p, size_t size) noexcept {
  if (!p) return;
  if (size != sizeof(TFatEntryInfo)) return ::operator delete(p);
  Pool().Give(p);
}

}  // namespace vt::engine
