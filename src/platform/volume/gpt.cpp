// The GUID partition table: its header, checked field by field and by its CRC, and its entries.
#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/volume/table_reader.h"

namespace vt::volume::table {

namespace {

constexpr char kSignature[] = "EFI PART";
constexpr uint32_t kMinHeaderSize = 92;
constexpr uint32_t kMinEntrySize = 128;
constexpr uint32_t kMaxEntrySize = 4096;
// Far above any real table (128 entries of 128 bytes); an array claimed larger is not read.
constexpr uint64_t kMaxArrayBytes = 1 << 20;

struct Header {
  uint64_t entries_lba;
  uint32_t entry_count;
  uint32_t entry_size;
  uint32_t entries_crc;
};

bool IsPowerOfTwo(uint32_t v) {
  return v && !(v & (v - 1));
}

// The header in sector `lba`, when its signature, size, CRC, own address and entry array all hold
// up against the disk.
std::optional<Header> ReadHeader(const Disk& disk, uint64_t lba) {
  std::vector<uint8_t> s;
  if (!disk.Read(lba, 1, s) || s.size() < kMinHeaderSize) return std::nullopt;
  if (std::memcmp(s.data(), kSignature, 8) != 0) return std::nullopt;
  uint32_t size = Le32(&s[12]);
  if (size < kMinHeaderSize || size > s.size()) return std::nullopt;
  uint32_t crc = Le32(&s[16]);
  std::fill(s.begin() + 16, s.begin() + 20, 0);
  if (Crc32(s.data(), size) != crc || Le64(&s[24]) != lba) return std::nullopt;
  uint64_t first_usable = Le64(&s[40]);
  uint64_t last_usable = Le64(&s[48]);
  if (first_usable > last_usable || last_usable >= disk.Sectors()) return std::nullopt;
  Header h{Le64(&s[72]), Le32(&s[80]), Le32(&s[84]), Le32(&s[88])};
  if (h.entry_size < kMinEntrySize || h.entry_size > kMaxEntrySize ||
      !IsPowerOfTwo(h.entry_size / kMinEntrySize) || h.entry_size % kMinEntrySize != 0)
    return std::nullopt;
  if (uint64_t{h.entry_count} * h.entry_size > kMaxArrayBytes) return std::nullopt;
  return h;
}

// The entry array, when it lies on the disk and matches the header's CRC.
bool ReadEntries(const Disk& disk, const Header& h, std::vector<uint8_t>& entries) {
  uint64_t bytes = uint64_t{h.entry_count} * h.entry_size;
  uint64_t sectors = (bytes + disk.SectorSize() - 1) / disk.SectorSize();
  if (sectors == 0) {
    entries.clear();
    return h.entries_crc == Crc32(nullptr, 0);
  }
  if (!disk.Read(h.entries_lba, sectors, entries)) return false;
  return Crc32(entries.data(), static_cast<size_t>(bytes)) == h.entries_crc;
}

bool IsZero(const uint8_t* p, size_t n) {
  return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

// Entries with no type are unused; an entry whose range is reversed or runs past the disk is
// dropped, as the kernel drops it.
void AddEntries(const Disk& disk, const Header& h, const std::vector<uint8_t>& entries,
                std::vector<PartitionEntry>& out) {
  uint32_t count = std::min(h.entry_count, kMaxPartitions);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = entries.data() + size_t{i} * h.entry_size;
    if (IsZero(e, 16)) continue;
    uint64_t first = Le64(e + 32);
    uint64_t last = Le64(e + 40);
    if (first > last || last >= disk.Sectors()) continue;
    AddPartition(disk, i + 1, first, last - first + 1, out);
  }
}

bool ParseAt(const Disk& disk, uint64_t lba, DriveLayout& layout) {
  std::optional<Header> header = ReadHeader(disk, lba);
  std::vector<uint8_t> entries;
  if (!header || !ReadEntries(disk, *header, entries)) return false;
  AddEntries(disk, *header, entries, layout.partitions);
  return true;
}

}  // namespace

bool ParseGpt(const Disk& disk, DriveLayout& layout) {
  if (disk.Sectors() < 2) return false;
  return ParseAt(disk, 1, layout) || ParseAt(disk, disk.Sectors() - 1, layout);
}

}  // namespace vt::volume::table
