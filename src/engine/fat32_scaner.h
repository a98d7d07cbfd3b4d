// FAT32: the root directory is a cluster chain like any folder; 28-bit FAT entries.
#pragma once

#include "engine/fat_scaner.h"

namespace vt::engine {

class TFat32Scaner : public TFatScaner {
 public:
  explicit TFat32Scaner(TDiskObject& owner);

  bool Init() override;
  void LocateFatEntry(uint32_t cluster) override;
  uint32_t ReadFatEntry(uint32_t cluster) override;
  TFileInfo* ReadRootDir() override;
};

}  // namespace vt::engine
