// FAT12 and FAT16: a fixed root directory area after the FATs, 12- or 16-bit FAT entries.
#pragma once

#include "engine/fat_scaner.h"

namespace vt::engine {

class TFat12Scaner : public TFatScaner {
 public:
  // `entry_bits` is 12 (kind 1) or 16 (kind 2).
  TFat12Scaner(TDiskObject& owner, uint32_t entry_bits);

  bool Init() override;
  void LocateFatEntry(uint32_t cluster) override;
  uint32_t ReadFatEntry(uint32_t cluster) override;
  TFileInfo* ReadRootDir() override;

 private:
  uint32_t entry_bits_;
};

}  // namespace vt::engine
