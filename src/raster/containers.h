// Small containers of the library: a pointer-keyed hash map with its iterator, a growing list
// of rectangles, a list of class references, and the copy of published properties.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/geometry.h"
#include "raster/ns.h"
#include "raster/persistent.h"

namespace vt::VT_RASTER_NS {

struct TPointerBucketItem {
  void* key = nullptr;
  void* data = nullptr;
};

struct TPointerBucket {
  int count = 0;
  std::vector<TPointerBucketItem> items;  // its size is the bucket's capacity
};

// 256 buckets, chosen by bits 8-15 of the key.
class TPointerMap {
 public:
  virtual ~TPointerMap();

  // The entry's data slot and whether the entry is new; an existing key keeps its data. The
  // slot stays valid until the next change of the map.
  std::pair<void**, bool> AddItem(void* key, void* data = nullptr);
  bool FindItem(void* key, int& bucket, int& index) const;
  bool Contains(void* key) const;
  // Raises Error "Item not found ($0<key in hex>)" for an absent key.
  void* DataOf(void* key) const;
  // The removed entry's data, or null when the key is absent.
  void* RemoveItem(void* key);
  void RemoveAll();

  int Count() const { return count_; }
  static int BucketOf(const void* key) {
    return static_cast<int>((reinterpret_cast<uintptr_t>(key) >> 8) & 0xFF);
  }
  const TPointerBucket& Bucket(int index) const { return buckets_[index]; }

 protected:
  // Removes the entry and returns its data; with a count of 0 only returns the data. A map
  // that owns its data frees it here.
  virtual void* DeleteAt(int bucket, int index);

 private:
  TPointerBucket buckets_[256];
  int count_ = 0;
};

// Walks a map bucket by bucket in ascending order, each bucket from its last entry down.
class TPointerMapIterator {
 public:
  explicit TPointerMapIterator(const TPointerMap& map) : map_(map) {}
  bool Advance();
  void* CurrentItem() const { return current_item_; }
  void* CurrentData() const { return current_data_; }

 private:
  const TPointerMap& map_;
  int bucket_ = -1;
  int index_ = -1;
  void* current_item_ = nullptr;
  void* current_data_ = nullptr;
};

class RectangleList {
 public:
  int AddRect(const gdi::Rect& r);
  // Null outside 0 .. Count() - 1.
  gdi::Rect* RectAt(int index);
  int Count() const { return count_; }
  int Capacity() const { return static_cast<int>(items_.size()); }
  void Clear() { count_ = 0; }

 private:
  void Grow();
  int count_ = 0;
  std::vector<gdi::Rect> items_;
};

class TClassList {
 public:
  void AddClass(const TClass& c) { items_.push_back(&c); }
  // The first class whose name equals `name` exactly, else null.
  const TClass* FindClassByName(const std::string& name) const;
  int Count() const { return static_cast<int>(items_.size()); }
  const TClass* operator[](int i) const { return items_[i]; }

 private:
  std::vector<const TClass*> items_;
};

// Copies every published property of the source whose kind is in `kinds` to the property of
// the same name of the destination: an object property through the destination object's
// Assign (both objects present), any other by value. Properties the destination lacks are
// skipped.
void CopyProperties(const TPersistent& source, TPersistent& dest, PropKinds kinds);

}  // namespace vt::VT_RASTER_NS
