// The partitions of a disk as its own first sectors describe them: an MBR (primary, extended and
// logical partitions), a GPT, or, for a disk without a table that holds a file system, one
// partition covering the whole disk. Devices and image files are read alike, and nothing read
// from a table is trusted: entries outside the disk are dropped (or cut at its end, as the kernel
// does), and looping or oversized tables give what can be read safely.
#pragma once

#include <cstdint>
#include <vector>

namespace vt::volume {

class Volume;

struct PartitionEntry {
  // The kernel's numbering: MBR slots 1-4, logical partitions from 5, GPT entry index + 1.
  // 0 marks an extended partition's container, which holds no file system of its own.
  uint32_t number = 0;
  uint64_t offset = 0;  // bytes from the start of the disk
  uint64_t length = 0;  // bytes
};

enum class TableStyle { kNone, kMbr, kGpt, kWholeDisk };

struct DriveLayout {
  TableStyle style = TableStyle::kNone;
  std::vector<PartitionEntry> partitions;
};

// The most partitions taken from one table; the kernel's own limit.
inline constexpr uint32_t kMaxPartitions = 256;

// Reads the layout of `disk` (the whole disk as a byte window) with `sector_size` bytes per
// logical sector, the unit of every table address.
DriveLayout ReadDriveLayout(const Volume& disk, uint32_t sector_size = 512);

// The table parsers alone, for a disk known to hold no file system at its start.
DriveLayout ReadPartitionTable(const Volume& disk, uint32_t sector_size = 512);

}  // namespace vt::volume
