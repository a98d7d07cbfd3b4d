/*
 * Turns raw sector bytes into byte ranges on the disk, with no I/O of its own. For a GPT, the
 * caller reads the extent that GptEntryArray returns and hands those bytes to GptEntries with the
 * same header; both take the entry size from ArrayShape, so they agree on the layout.
 */
#include "volume_helper/table_entries.h"

#include <algorithm>

#include "base/le.h"
#include "platform/volume/partition_table.h"

namespace vt::volume {

namespace {

using base::Le32;
using base::Le64;

const uint8_t* Bytes(std::string_view s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

// The entry size and count a sound header names; none otherwise.
std::optional<std::pair<uint32_t, uint32_t>> ArrayShape(std::string_view header) {
  if (header.size() < 92 || header.substr(0, 8) != "EFI PART") return std::nullopt;
  uint32_t count = Le32(Bytes(header) + 0x50), size = Le32(Bytes(header) + 0x54);
  if (size < 128 || size > 4096 || (size & (size - 1)) != 0 || count == 0) return std::nullopt;
  // The kernel reads no more than its own limit of entries, and no array larger than this.
  constexpr uint32_t kMaxArrayBytes = 256 * 1024;
  // The byte cap bounds what is read: 4096-byte entries give at most 64, and size times count fits
  // 32 bits.
  return std::make_pair(size, std::min({count, kMaxPartitions, kMaxArrayBytes / size}));
}

}  // namespace

std::vector<TableEntry> PrimaryEntries(std::string_view sector0, uint32_t sector_size) {
  std::vector<TableEntry> entries;
  if (sector0.size() < 512 || Bytes(sector0)[510] != 0x55 || Bytes(sector0)[511] != 0xAA)
    return entries;
  for (int slot = 0; slot < 4; ++slot) {
    // The fourth entry ends at byte 510, just before the signature.
    const uint8_t* e = Bytes(sector0) + 0x1BE + slot * 16;
    uint64_t lba = Le32(e + 8), count = Le32(e + 12);
    if (e[4] != 0 && count != 0) entries.push_back({lba * sector_size, count * sector_size});
  }
  return entries;
}

std::optional<DeviceExtent> GptEntryArray(std::string_view header, uint32_t sector_size) {
  std::optional<std::pair<uint32_t, uint32_t>> shape = ArrayShape(header);
  uint64_t lba = shape ? Le64(Bytes(header) + 0x48) : 0;
  // Sectors 0 and 1 hold the MBR and this header, so no array can start there.
  if (!shape || lba < 2 || lba > (uint64_t{1} << 48)) return std::nullopt;
  return DeviceExtent{lba * sector_size, shape->first * shape->second};
}

std::vector<TableEntry> GptEntries(std::string_view array, std::string_view header,
                                   uint32_t sector_size) {
  std::vector<TableEntry> entries;
  std::optional<std::pair<uint32_t, uint32_t>> shape = ArrayShape(header);
  if (!shape) return entries;
  // The array's length, not the header's count, ends the walk; a partial last entry is dropped.
  for (size_t at = 0; at + shape->first <= array.size(); at += shape->first) {
    const uint8_t* e = Bytes(array) + at;
    uint64_t first = Le64(e + 32), last = Le64(e + 40);
    bool used = std::any_of(e, e + 16, [](uint8_t b) { return b != 0; });
    // The last sector is inclusive: 2048 to 4095 is 2048 sectors.
    if (used && first <= last && last < (uint64_t{1} << 48))
      entries.push_back({first * sector_size, (last - first + 1) * sector_size});
  }
  return entries;
}

}  // namespace vt::volume
