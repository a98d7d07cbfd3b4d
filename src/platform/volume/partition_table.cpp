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

namespace {

// File systems whose boot sector is sector 0 and ends in 55 AA like an MBR does.
bool StartsWithBootSector(const std::string& name) {
  return name == "NTFS" || name == "exFAT" || name.starts_with("FAT");
}

}  // namespace

// A boot sector at the very start of the disk wins over the table-like bytes it carries, as the
// kernel and libblkid decide too. Any other signature found on the whole disk (an ext4 superblock,
// RAID metadata near the end) counts only when there is no table: it may belong to a partition
// that starts or ends where the disk does.
DriveLayout ReadDriveLayout(const Volume& disk, uint32_t sector_size) {
  DriveLayout table = ReadPartitionTable(disk, sector_size);
  std::optional<FileSystemInfo> fs = ProbeFileSystem(disk);
  if (!fs || (!table.partitions.empty() && !StartsWithBootSector(fs->name))) return table;
  DriveLayout whole;
  whole.style = TableStyle::kWholeDisk;
  whole.partitions.push_back({1, 0, disk.Length()});
  return whole;
}

}  // namespace vt::volume
