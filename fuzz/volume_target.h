// A volume image indexed as index_volume indexes one: a byte window starting at the boot sector,
// opened by path, classified, scanned, and then every record's path and name read back.
#pragma once

#include <cstdint>
#include <string>

#include "engine/boot_sector.h"
#include "engine/disk_object.h"
#include "input_file.h"
#include "record_listing.h"

namespace vt::fuzz {

// Returns -1 (keep out of the corpus) when no scanner reads the image or `is_wanted_kind` refuses
// its file system, so that each target stays with its own.
template <class KindTest>
int IndexVolumeImage(const uint8_t* data, size_t size, KindTest is_wanted_kind) {
  engine::TDiskObject disk(Input().Fill(data, size), u"");
  if (!disk.Scanner() || !is_wanted_kind(disk.FileSystem)) return -1;
  disk.RunScan();
  std::string listing;
  for (const engine::TFileInfo* record : disk.Items) AppendRecord(*record, listing);
  return 0;
}

}  // namespace vt::fuzz
