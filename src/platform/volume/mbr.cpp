// The MBR and the chain of extended boot records behind an extended partition.
#include <optional>
#include <set>

#include "platform/volume/table_reader.h"

namespace vt::volume::table {

namespace {

constexpr size_t kTableOffset = 0x1BE;
constexpr size_t kEntrySize = 16;
constexpr uint8_t kGptProtective = 0xEE;
constexpr uint32_t kFirstLogical = 5;

struct MbrEntry {
  uint8_t boot;
  uint8_t type;
  uint32_t lba;
  uint32_t count;
};

MbrEntry EntryAt(const std::vector<uint8_t>& sector, int slot) {
  const uint8_t* p = sector.data() + kTableOffset + slot * kEntrySize;
  return {p[0], p[4], Le32(p + 8), Le32(p + 12)};
}

bool IsExtended(uint8_t type) {
  return type == 0x05 || type == 0x0F || type == 0x85;
}
bool IsEmpty(const MbrEntry& e) {
  return e.type == 0 || e.count == 0;
}

bool HasBootSignature(const std::vector<uint8_t>& sector) {
  return sector.size() >= 512 && sector[510] == 0x55 && sector[511] == 0xAA;
}

// A sector whose four boot flags are each 0 or 0x80; anything else is not a partition table.
bool HasSaneBootFlags(const std::vector<uint8_t>& sector) {
  for (int slot = 0; slot < 4; ++slot) {
    uint8_t boot = EntryAt(sector, slot).boot;
    if (boot != 0 && boot != 0x80) return false;
  }
  return true;
}

// Follows the extended boot records from the container at `base`: in each, every data entry is a
// logical partition relative to that record, and the first extended entry links to the next
// record relative to the container. A record seen before, or one that cannot be read, ends the
// chain, so a looping or broken chain yields the partitions met until then; so does a chain of
// more records than there may be partitions, which bounds the reads of a crafted chain of empty
// records.
void ParseLogicals(const Disk& disk, uint64_t base, uint64_t size, uint32_t& next_number,
                   std::vector<PartitionEntry>& out) {
  std::set<uint64_t> seen;
  std::vector<uint8_t> sector;
  uint64_t ebr = base;
  while (out.size() < kMaxPartitions && seen.size() < kMaxPartitions && seen.insert(ebr).second &&
         disk.Read(ebr, 1, sector) && HasBootSignature(sector)) {
    std::optional<uint64_t> link;
    for (int slot = 0; slot < 4; ++slot) {
      MbrEntry e = EntryAt(sector, slot);
      if (IsEmpty(e)) continue;
      if (IsExtended(e.type)) {
        if (!link) link = e.lba;
        continue;
      }
      AddPartition(disk, next_number++, ebr + e.lba, e.count, out);
    }
    if (!link || *link >= size) break;
    ebr = base + *link;
  }
}

}  // namespace

bool ParseMbr(const Disk& disk, DriveLayout& layout) {
  std::vector<uint8_t> sector;
  if (!disk.Read(0, 1, sector) || !HasBootSignature(sector) || !HasSaneBootFlags(sector))
    return false;
  for (int slot = 0; slot < 4; ++slot) {
    if (EntryAt(sector, slot).type == kGptProtective) {
      layout.style = TableStyle::kGpt;
      ParseGpt(disk, layout);
      return true;
    }
  }
  layout.style = TableStyle::kMbr;
  uint32_t next_logical = kFirstLogical;
  for (int slot = 0; slot < 4; ++slot) {
    MbrEntry e = EntryAt(sector, slot);
    if (IsEmpty(e)) continue;
    if (!IsExtended(e.type)) {
      AddPartition(disk, static_cast<uint32_t>(slot + 1), e.lba, e.count, layout.partitions);
      continue;
    }
    if (!AddPartition(disk, 0, e.lba, e.count, layout.partitions))
      continue;  // the container lies outside the disk
    ParseLogicals(disk, e.lba, layout.partitions.back().length / disk.SectorSize(), next_logical,
                  layout.partitions);
  }
  return true;
}

}  // namespace vt::volume::table
