#include "engine/file_info.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "engine/reserved_range.h"

namespace vt::engine {

static_assert(std::is_trivially_destructible_v<TFatFileInfo> &&
                  std::is_standard_layout_v<TFileInfo> && offsetof(TFileInfo, Name) == 0,
              "records are zero-filled and dropped with their blocks; a name knows its record");
static_assert(sizeof(TFileInfo) >= RecordArena::kPlaceBytes * RecordArena::kPlacesPerRecord,
              "no two records share a place divided by kPlacesPerRecord");
static_assert(sizeof(TFileInfo) == 56,
              "two 32-bit text handles, four 64-bit values, two packed words");

namespace {
// The smallest block: a volume of a few files costs a few pages, not a huge one.
constexpr size_t kMinBlockBytes = 64 * 1024;
// What a 32-bit place reaches.
constexpr size_t kLargestRange = (size_t(1) << 32) * RecordArena::kPlaceBytes;

// Never destroyed: pools of objects with static storage may give blocks back after exit began.
ReservedRange& TheRange() {
  static ReservedRange* range = new ReservedRange(kLargestRange);
  return *range;
}
}  // namespace

char* RecordArena::Take(size_t& bytes) {
  // Set once, by the first caller, before any record exists.
  static const bool based = [] {
    base_ = TheRange().Base();
    end_ = base_ + TheRange().Size();
    return true;
  }();
  (void)based;
  return TheRange().Take(bytes);
}

void RecordArena::Give(char* block, size_t bytes) {
  TheRange().Give(block, bytes);
}

size_t RecordArena::Places() {
  return TheRange().Extent() / kPlaceBytes;
}

// The texts lead the record and every other field follows them, so the fields are the bytes from
// Size to the end (padding included, which stays zero as a new record's does).
static_assert(std::is_standard_layout_v<TFileInfo>);
static_assert(offsetof(TFileInfo, Name) == 0 && offsetof(TFileInfo, Path) == sizeof(NameText) &&
              offsetof(TFileInfo, Size) == sizeof(NameText) + sizeof(Text));

void CopyRecordFields(TFileInfo& to, const TFileInfo& from) {
  constexpr size_t kFirst = offsetof(TFileInfo, Size);
  std::memcpy(reinterpret_cast<char*>(&to) + kFirst, reinterpret_cast<const char*>(&from) + kFirst,
              sizeof(TFileInfo) - kFirst);
}

void RecordPool::MakeFatRecords() {
  if (FatRecords()) return;
  stride_ = sizeof(TFatFileInfo);
  // The current block's room is for smaller records: the next record opens a block.
  if (!blocks_.empty()) blocks_.back().capacity = count_ - blocks_.back().first;
}

void RecordPool::Reserve(size_t records) {
  size_t free = blocks_.empty() ? 0 : blocks_.back().first + blocks_.back().capacity - count_;
  if (records > free) AddBlock(records);
}

void RecordPool::AddBlock(size_t records) {
  // Later blocks grow with the pool, so a pool of millions holds few of them.
  size_t bytes = std::max({records * stride_, kMinBlockBytes, reserved_ / 2});
  char* data = RecordArena::Take(bytes);
  size_t capacity = bytes / stride_;
  reserved_ += bytes;
  // A reserved block starts where the records end: the last block's unused tail is left alone.
  blocks_.push_back({data, bytes, count_, capacity, stride_});
}

TFileInfo* RecordPool::New() {
  if (blocks_.empty() || count_ == blocks_.back().first + blocks_.back().capacity) AddBlock(0);
  const Block& b = blocks_.back();
  return reinterpret_cast<TFileInfo*>(b.data + (count_++ - b.first) * b.stride);
}

TFileInfo* RecordPool::At(size_t index) const {
  auto b = blocks_.begin();
  if (blocks_.size() > 1 && index >= blocks_[1].first)
    b = std::upper_bound(blocks_.begin(), blocks_.end(), index,
                         [](size_t i, const Block& block) { return i < block.first; }) -
        1;
  return reinterpret_cast<TFileInfo*>(b->data + (index - b->first) * b->stride);
}

void RecordPool::Clear() {
  for (const Block& b : blocks_) {
    if (b.stride != sizeof(TFatFileInfo)) continue;
    for (size_t i = 0; i < std::min(b.capacity, count_ - b.first); ++i) {
      auto* r = reinterpret_cast<TFatFileInfo*>(b.data + i * b.stride);
      delete r->FatEntry;
      delete r->Children;
    }
  }
  for (const Block& b : blocks_) RecordArena::Give(b.data, b.bytes);
  blocks_.clear();
  count_ = 0;
  reserved_ = 0;
}

}  // namespace vt::engine
