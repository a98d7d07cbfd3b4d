/*
 * Turns a file-system kind the caller supplies into the matching scanner for its disk.
 */
#include "engine/boot_sector.h"
#include "engine/disk_object.h"
#include "engine/ntfs_scan_file.h"

namespace vt::engine {

std::unique_ptr<TDiskScaner> CreateScanerFor(TDiskObject& disk, uint8_t kind) {
  switch (kind) {
    case kKindFat12:
    case kKindFat16:
    case kKindFat32:
      return CreateFatScaner(disk, kind);

    case kKindNtfs:
      return CreateScaner<TNTFSScanFile>(disk);

    // Any other kind gives null, so callers must check before use.
    default:
      return nullptr;
  }
}

}  // namespace vt::engine
