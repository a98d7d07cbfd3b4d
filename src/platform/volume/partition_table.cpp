#include "platform/volume/partition_table.h"

#include "platform/volume/table_reader.h"
#include "platform/volume/volume.h"

namespace vt::volume {

DriveLayout ReadPartitionTable(const Volume& disk, uint32_t sector_size) {
  DriveLayout layout;
  if (sector_size < 512 || sector_size % 512 != 0) return layout;
  table::ParseMbr(table::Disk(disk, sector_size), layout);
  return layout;
}

// A file system at the very start of the disk wins over the table-like bytes that its boot sector
// may carry (a FAT boot sector also ends in 55 AA), as libblkid and the kernel decide too.
DriveLayout ReadDriveLayout(const Volume& disk, uint32_t sector_size) {
  if (ProbeFileSystem(disk)) {
    DriveLayout whole;
    whole.style = TableStyle::kWholeDisk;
    whole.partitions.push_back({1, 0, disk.Length()});
    return whole;
  }
  return ReadPartitionTable(disk, sector_size);
}

}  // namespace vt::volume
