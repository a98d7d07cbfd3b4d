// Shared by the MBR and GPT parsers: sector reads bounded by the disk, little-endian fields, and
// the one place where a partition read from a table is checked against the disk's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/le.h"
#include "platform/volume/partition_table.h"

namespace vt::volume::table {

class Disk {
 public:
  Disk(const Volume& volume, uint32_t sector_size);

  uint32_t SectorSize() const { return sector_size_; }
  uint64_t Sectors() const { return sectors_; }
  // Reads `count` whole sectors at `lba`; false when any of them lies outside the disk or the read
  // comes back short.
  bool Read(uint64_t lba, uint64_t count, std::vector<uint8_t>& out) const;

 private:
  const Volume& volume_;
  uint32_t sector_size_;
  uint64_t sectors_;
};

using base::Le16;
using base::Le32;
using base::Le64;

// Appends the partition of `count` sectors at `lba`: dropped when it is empty or starts at or past
// the disk's end, cut at the end when it runs past it (as the kernel does, so that both agree on
// its extent), and dropped beyond kMaxPartitions. True when it was appended.
bool AddPartition(const Disk& disk, uint32_t number, uint64_t lba, uint64_t count,
                  std::vector<PartitionEntry>& out);

// The MBR in sector 0, with its chain of extended boot records. False when sector 0 holds no MBR.
// A protective MBR (type 0xEE) hands over to ParseGpt.
bool ParseMbr(const Disk& disk, DriveLayout& layout);

// The GPT at LBA 1, or its backup in the last sector when the primary header or entry array is
// damaged. False when neither is sound.
bool ParseGpt(const Disk& disk, DriveLayout& layout);

uint32_t Crc32(const uint8_t* data, size_t size);

}  // namespace vt::volume::table
