#include "engine/file_info.h"

#include <type_traits>

namespace vt::engine {

static_assert(std::is_trivially_copyable_v<TFileInfo>,
              "records are zero-filled and copied as bytes");

TFileInfo* RecordPool::New() {
  size_t slot = count_ % kBlockRecords;
  if (slot == 0) blocks_.push_back(std::make_unique<TFileInfo[]>(kBlockRecords));
  ++count_;
  return &blocks_.back()[slot];
}

void RecordPool::Clear() {
  for (size_t i = 0; i < count_; ++i) {
    TFileInfo& r = blocks_[i / kBlockRecords][i % kBlockRecords];
    delete r.FatEntry;
    delete r.Children;
  }
  blocks_.clear();
  count_ = 0;
}

}  // namespace vt::engine
