/*
 * Finds and decodes four-byte FAT entries, and follows the root directory's cluster chain from the
 * start cluster in the boot sector.
 */
#include "engine/fat32_scaner.h"

#include "base/le.h"

namespace vt::engine {

TFat32Scaner::TFat32Scaner(TDiskObject& owner) : TFatScaner(owner, true) {}

bool TFat32Scaner::Init() {
  SetMarkers(0x0FFFFFFF, 0x0FFFFFF7, 0x0FFFFFF8);
  return TFatScaner::Init() && ComputeLayout(32);
}

void TFat32Scaner::LocateFatEntry(uint32_t n) {
  uint64_t offset = uint64_t(n) * 4;
  located_sector_ = geometry_.reserved_sectors + offset / bytes_per_sector_;
  located_offset_ = uint32_t(offset % bytes_per_sector_);
}

uint32_t TFat32Scaner::ReadFatEntry(uint32_t) {
  // The top four bits are not part of the cluster number: 0xF0000005 reads as 5.
  return base::Le32(fat_sector_.data() + located_offset_) & 0x0FFFFFFF;
}

TFileInfo* TFat32Scaner::ReadRootDir() {
  TFileInfo* root = MakeRootFolder(BootLong(0x2C));
  BuildChain(root);
  return root;
}

}  // namespace vt::engine
