/*
 * Appends records to the volume object's Items and readies a scanner: Init clears an earlier stop
 * request and read failure.
 */
#include "engine/disk_scaner.h"

#include "engine/disk_object.h"

namespace vt::engine {

void TDiskScaner::AddItem(TFileInfo* record) {
  owner_->Items.push_back(record);
}

bool TDiskScaner::Init() {
  stopped_.store(false, std::memory_order_relaxed);
  read_failed_ = false;
  return true;
}

base::String TDiskScaner::GetDriveName() const {
  return engine::GetDriveName(*owner_);
}

}  // namespace vt::engine
