/*
 * Picks the FAT scanner for a volume kind, or null for any other kind.
 */
#include "engine/boot_sector.h"
#include "engine/disk_object.h"
#include "engine/fat12_scaner.h"
#include "engine/fat32_scaner.h"

namespace vt::engine {

std::unique_ptr<TDiskScaner> CreateFatScaner(TDiskObject& disk, uint8_t kind) {
  std::unique_ptr<TDiskScaner> scaner;
  if (kind == kKindFat12 || kind == kKindFat16)
    scaner = std::make_unique<TFat12Scaner>(disk, kind == kKindFat12 ? 12 : 16);
  else if (kind == kKindFat32)
    scaner = std::make_unique<TFat32Scaner>(disk);
  // A scanner whose Init fails is still returned; TFatScaner::Scan calls Init again.
  if (scaner) scaner->Init();
  return scaner;
}

}  // namespace vt::engine
