#include "engine/file_info.h"

#include <algorithm>
#include <type_traits>

namespace vt::engine {

static_assert(std::is_trivially_copyable_v<TFatFileInfo>,
              "records are zero-filled and copied as bytes");
static_assert(sizeof(TFileInfo) == 56,
              "two 32-bit text handles, four 64-bit values, two packed words");

namespace {
// The smallest block: a volume of a few files costs a few pages, not a huge one.
constexpr size_t kMinBlockBytes = 64 * 1024;
}  // namespace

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
  MappedBlock memory(bytes);
  size_t capacity = memory.Bytes() / stride_;
  reserved_ += memory.Bytes();
  // A reserved block starts where the records end: the last block's unused tail is left alone.
  blocks_.push_back({std::move(memory), count_, capacity, stride_});
}

TFileInfo* RecordPool::New() {
  if (blocks_.empty() || count_ == blocks_.back().first + blocks_.back().capacity) AddBlock(0);
  const Block& b = blocks_.back();
  return reinterpret_cast<TFileInfo*>(b.memory.Data() + (count_++ - b.first) * b.stride);
}

TFileInfo* RecordPool::At(size_t index) const {
  auto b = blocks_.begin();
  if (blocks_.size() > 1 && index >= blocks_[1].first)
    b = std::upper_bound(blocks_.begin(), blocks_.end(), index,
                         [](size_t i, const Block& block) { return i < block.first; }) -
        1;
  return reinterpret_cast<TFileInfo*>(b->memory.Data() + (index - b->first) * b->stride);
}

void RecordPool::Clear() {
  for (const Block& b : blocks_) {
    if (b.stride != sizeof(TFatFileInfo)) continue;
    for (size_t i = 0; i < std::min(b.capacity, count_ - b.first); ++i) {
      auto* r = reinterpret_cast<TFatFileInfo*>(b.memory.Data() + i * b.stride);
      delete r->FatEntry;
      delete r->Children;
    }
  }
  blocks_.clear();
  count_ = 0;
  reserved_ = 0;
}

}  // namespace vt::engine
