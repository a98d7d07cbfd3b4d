#include "engine/boot_sector.h"

#include <bit>
#include <cstring>

#include "base/le.h"

namespace vt::engine {

namespace {

constexpr uint32_t kMaxClusterSize = 2 * 1024 * 1024;

bool PowerOfTwoIn(uint64_t v, uint64_t lo, uint64_t hi) {
  return v >= lo && v <= hi && std::has_single_bit(v);
}

uint32_t BytesPerSector(std::span<const uint8_t> s) {
  uint32_t bps = base::Le16(s, 0x0B);
  return PowerOfTwoIn(bps, 512, 4096) ? bps : 0;
}

uint8_t ClassifyFat(std::span<const uint8_t> s) {
  uint32_t bps = BytesPerSector(s);
  uint32_t spc = DecodeSectorsPerCluster(s[0x0D], false);
  if (!bps || !spc) return kKindNone;
  uint64_t reserved = base::Le16(s, 0x0E);
  uint64_t fats = s[0x10];
  uint64_t root_entries = base::Le16(s, 0x11);
  uint64_t fat_size = base::Le16(s, 0x16) ? base::Le16(s, 0x16) : base::Le32(s, 0x24);
  uint64_t total = base::Le16(s, 0x13) ? base::Le16(s, 0x13) : base::Le32(s, 0x20);
  if (reserved == 0 || fats == 0 || fat_size == 0) return kKindNone;
  uint64_t root_sectors = (root_entries * 32 + bps - 1) / bps;
  uint64_t meta = reserved + fats * fat_size + root_sectors;
  if (total <= meta) return kKindNone;
  uint64_t clusters = (total - meta) / spc;
  if (clusters == 0) return kKindNone;
  if (clusters < 4085) return kKindFat12;
  if (clusters > 65524) return kKindFat32;
  return kKindFat16;
}

}  // namespace

uint32_t DecodeSectorsPerCluster(uint8_t value, bool ntfs) {
  if (value == 0) return 0;
  if (value > 0x80) {
    if (!ntfs) return 0;
    unsigned shift = 256u - value;
    return shift <= 21 ? (1u << shift) : 0;
  }
  return std::has_single_bit(static_cast<unsigned>(value)) ? value : 0;
}

uint32_t DecodeRecordSize(uint32_t value, uint32_t cluster_size) {
  int8_t v = static_cast<int8_t>(value & 0xFF);
  uint64_t size;
  if (v < 0) {
    unsigned shift = static_cast<unsigned>(-int(v));
    if (shift > 16) return 0;
    size = uint64_t(1) << shift;
  } else {
    size = uint64_t(uint8_t(v)) * cluster_size;
  }
  return PowerOfTwoIn(size, 256, 65536) ? static_cast<uint32_t>(size) : 0;
}

std::optional<NtfsGeometry> ReadNtfsGeometry(std::span<const uint8_t> s) {
  if (s.size() < kBootSectorSize) return std::nullopt;
  if (std::memcmp(s.data() + 3, "NTFS    ", 8) != 0) return std::nullopt;
  NtfsGeometry g{};
  g.bytes_per_sector = BytesPerSector(s);
  uint32_t spc = DecodeSectorsPerCluster(s[0x0D], true);
  if (!g.bytes_per_sector || !spc) return std::nullopt;
  uint64_t cluster = uint64_t(g.bytes_per_sector) * spc;
  if (cluster > kMaxClusterSize) return std::nullopt;
  g.cluster_size = static_cast<uint32_t>(cluster);
  g.total_sectors = base::Le64(s, 0x28);
  if (g.total_sectors >= (uint64_t(1) << 48)) return std::nullopt;
  g.mft_lcn = base::Le64(s, 0x30);
  g.mft_mirror_lcn = base::Le64(s, 0x38);
  g.record_size = DecodeRecordSize(base::Le32(s, 0x40), g.cluster_size);
  g.clusters_per_index_record = base::Le32(s, 0x44);
  if (!g.record_size) return std::nullopt;
  // The MFT must start inside the volume, with room for at least its first record.
  uint64_t total_clusters = g.total_sectors / spc;
  if (total_clusters == 0 || g.mft_lcn >= total_clusters || g.mft_mirror_lcn >= total_clusters)
    return std::nullopt;
  if ((total_clusters - g.mft_lcn) * cluster < g.record_size) return std::nullopt;
  return g;
}

uint8_t ClassifyBootSector(std::span<const uint8_t> s) {
  if (s.size() < kBootSectorSize) return kKindNone;
  bool fat_fields_zero = s[0x10] == 0 && base::Le16(s, 0x11) == 0 && base::Le16(s, 0x16) == 0;
  if (fat_fields_zero) return ReadNtfsGeometry(s) ? kKindNtfs : kKindNone;
  return ClassifyFat(s);
}

}  // namespace vt::engine
