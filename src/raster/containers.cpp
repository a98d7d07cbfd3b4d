/*
 * Implements a pointer-keyed hash map with its iterator, a rectangle list, a class lookup and a
 * property copy. The map's lookups go through FindItem, whose bucket and index the other methods
 * then use. Removal, single or complete, passes through the virtual DeleteAt, so a derived map has
 * one place to free its data. Each bucket's count and the map's total must change together.
 */
#include "raster/containers.h"

#include <cinttypes>
#include <cstdio>

#include "raster/error.h"

namespace vt::VT_RASTER_NS {
namespace {

// Bucket capacities grow 0, 4, 8, 12, 28, 44, 60, 76, 95.
int GrowStep(int length) {
  if (length > 64) return length / 4;
  if (length < 9) return 4;
  return 16;
}

}  // namespace

// Does not call DeleteAt, so a derived map that owns its data has to release it in its own
// destructor.
TPointerMap::~TPointerMap() = default;

std::pair<void**, bool> TPointerMap::AddItem(void* key, void* data) {
  int b = 0, i = 0;
  if (FindItem(key, b, i)) return {&buckets_[b].items[i].data, false};
  TPointerBucket& bucket = buckets_[b];
  const int capacity = static_cast<int>(bucket.items.size());
  // The resize may move the entries, which is why slots handed out earlier do not outlive a
  // change.
  if (bucket.count == capacity) bucket.items.resize(capacity + GrowStep(capacity));
  bucket.items[bucket.count] = {key, data};
  ++count_;
  return {&bucket.items[bucket.count++].data, true};
}

// On a miss the bucket is still set, and AddItem relies on that to place the new entry.
bool TPointerMap::FindItem(void* key, int& bucket, int& index) const {
  bucket = BucketOf(key);
  const TPointerBucket& b = buckets_[bucket];
  for (index = 0; index < b.count; ++index) {
    if (b.items[index].key == key) return true;
  }
  return false;
}

bool TPointerMap::Contains(void* key) const {
  int b = 0, i = 0;
  return FindItem(key, b, i);
}

void* TPointerMap::DataOf(void* key) const {
  int b = 0, i = 0;
  if (FindItem(key, b, i)) return buckets_[b].items[i].data;
  char text[48];
  std::snprintf(text, sizeof text, "Item not found ($0%" PRIXPTR ")",
                reinterpret_cast<uintptr_t>(key));
  throw Error(text);
}

void* TPointerMap::RemoveItem(void* key) {
  int b = 0, i = 0;
  return FindItem(key, b, i) ? DeleteAt(b, i) : nullptr;
}

void* TPointerMap::DeleteAt(int bucket, int index) {
  TPointerBucket& b = buckets_[bucket];
  void* data = b.items[index].data;
  if (count_ == 0) return data;
  b.items.erase(b.items.begin() + index);
  // The swap gives back the memory of an emptied bucket, which clear() would keep.
  if (--b.count == 0) std::vector<TPointerBucketItem>().swap(b.items);
  --count_;
  return data;
}

void TPointerMap::RemoveAll() {
  // Zeroed first so that DeleteAt leaves the vectors alone: an override still sees each entry, and
  // the buckets are then dropped whole.
  count_ = 0;
  for (int b = 0; b < 256; ++b) {
    for (int i = buckets_[b].count - 1; i >= 0; --i) DeleteAt(b, i);
    buckets_[b] = TPointerBucket{};
  }
}

bool TPointerMapIterator::Advance() {
  // Both positions start at -1, so the first call searches for a bucket. Going downwards, removal
  // of the current entry does not shift those still to come.
  if (index_ > 0) {
    --index_;
  } else {
    do {
      if (++bucket_ > 255) return false;
    } while (map_.Bucket(bucket_).count == 0);
    index_ = map_.Bucket(bucket_).count - 1;
  }
  const TPointerBucketItem& item = map_.Bucket(bucket_).items[index_];
  current_item_ = item.key;
  current_data_ = item.data;
  return true;
}

// Returns the new rectangle's index. Growing may move the storage, so pointers from RectAt do not
// survive an add.
int RectangleList::AddRect(const gdi::Rect& r) {
  if (count_ == Capacity()) Grow();
  items_[count_] = r;
  return count_++;
}

gdi::Rect* RectangleList::RectAt(int index) {
  return index >= 0 && index < count_ ? &items_[index] : nullptr;
}

void RectangleList::Grow() {
  items_.resize(items_.empty() ? 16 : items_.size() * 2);
}

const TClass* TClassList::FindClassByName(const std::string& name) const {
  for (const TClass* c : items_) {
    if (name == c->name) return c;
  }
  return nullptr;
}

void CopyProperties(const TPersistent& source, TPersistent& dest, PropKinds kinds) {
  for (const TClass* c = &source.ClassType(); c; c = c->parent) {
    for (const PropInfo& p : c->properties) {
      // Methods are left out even when `kinds` includes them.
      if (!(kinds & KindBit(p.kind)) || p.kind == PropKind::kMethod) continue;
      const PropInfo* target = dest.ClassType().FindProperty(p.name);
      if (!target || !target->set) continue;
      if (p.kind == PropKind::kObject) {
        TPersistent* from = std::get<TPersistent*>(p.get(source));
        TPersistent* to = std::get<TPersistent*>(target->get(dest));
        if (from && to) to->Assign(from);
      } else {
        target->set(dest, p.get(source));
      }
    }
  }
}

}  // namespace vt::VT_RASTER_NS
