/*
 * Recognises FAT and NTFS boot sectors and decodes their geometry. ClassifyBootSector picks the
 * path from three FAT fields: if all are zero, ReadNtfsGeometry decodes and judges the sector,
 * otherwise ClassifyFat judges what ReadFatGeometry merely decodes. StatedVolumeBytes decodes the
 * sector again for a kind the caller already knows. Zero from the decoding helpers means an
 * unusable value, so callers test it before dividing.
 */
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
  FatGeometry g = ReadFatGeometry(s);
  if (!g.bytes_per_sector || !g.sectors_per_cluster) return kKindNone;
  if (g.reserved_sectors == 0 || g.fat_count == 0 || g.fat_sectors == 0) return kKindNone;
  uint64_t meta = g.MetaSectors();
  // Keeps the unsigned subtraction below from wrapping.
  if (g.total_sectors <= meta) return kKindNone;
  uint64_t clusters = (g.total_sectors - meta) / g.sectors_per_cluster;
  if (clusters == 0) return kKindNone;
  // The cluster count alone decides the FAT width. A floppy of 2,880 sectors with 1 reserved, two
  // FATs of 9 and 14 root sectors has 2,847 clusters of one sector: FAT12.
  if (clusters < 4085) return kKindFat12;
  if (clusters > 65524) return kKindFat32;
  return kKindFat16;
}

}  // namespace

FatGeometry ReadFatGeometry(std::span<const uint8_t> s) {
  FatGeometry g{};
  g.bytes_per_sector = BytesPerSector(s);
  g.sectors_per_cluster = DecodeSectorsPerCluster(s[0x0D], false);
  g.reserved_sectors = base::Le16(s, 0x0E);
  g.fat_count = s[0x10];
  g.root_entries = base::Le16(s, 0x11);
  // A zero 16-bit field means the value is in the 32-bit one; the total sectors below follow the
  // same rule.
  g.fat_sectors = base::Le16(s, 0x16) ? base::Le16(s, 0x16) : base::Le32(s, 0x24);
  g.total_sectors = base::Le16(s, 0x13) ? base::Le16(s, 0x13) : base::Le32(s, 0x20);
  if (g.bytes_per_sector)
    g.root_dir_sectors = (g.root_entries * 32 + g.bytes_per_sector - 1) / g.bytes_per_sector;
  return g;
}

uint32_t DecodeSectorsPerCluster(uint8_t value, bool ntfs) {
  if (value == 0) return 0;
  if (value > 0x80) {
    if (!ntfs) return 0;
    unsigned shift = 256u - value;
    // 0xEB gives a shift of 21, the largest accepted; 0xEA gives 22 and so 0.
    return shift <= 21 ? (1u << shift) : 0;
  }
  return std::has_single_bit(static_cast<unsigned>(value)) ? value : 0;
}

uint32_t DecodeRecordSize(uint32_t value, uint32_t cluster_size) {
  // Only the low byte counts. 0xF6 is -10, giving 2^10 = 1,024 bytes; 1 with clusters of 4,096
  // gives 4,096.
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
  // Multiplied in 64 bits because 4,096 * 2^21 would not fit in 32; the limit check then makes the
  // narrowing lossless.
  uint64_t cluster = uint64_t(g.bytes_per_sector) * spc;
  if (cluster > kMaxClusterSize) return std::nullopt;
  g.cluster_size = static_cast<uint32_t>(cluster);
  g.total_sectors = base::Le64(s, 0x28);
  // Below 2^48 sectors of at most 4,096 bytes, byte sizes stay under 2^60, so later products
  // cannot overflow.
  if (g.total_sectors >= (uint64_t(1) << 48)) return std::nullopt;
  g.mft_lcn = base::Le64(s, 0x30);
  g.mft_mirror_lcn = base::Le64(s, 0x38);
  g.record_size = DecodeRecordSize(base::Le32(s, 0x40), g.cluster_size);
  // Handed on undecoded, unlike the record size.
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
  // FAT32 also has zero root entries and a zero 16-bit FAT size, but its FAT count is not zero, so
  // it still takes the FAT path.
  bool fat_fields_zero = s[0x10] == 0 && base::Le16(s, 0x11) == 0 && base::Le16(s, 0x16) == 0;
  if (fat_fields_zero) return ReadNtfsGeometry(s) ? kKindNtfs : kKindNone;
  return ClassifyFat(s);
}

uint64_t StatedVolumeBytes(std::span<const uint8_t> sector, uint8_t kind) {
  if (kind == kKindNtfs) {
    std::optional<NtfsGeometry> g = ReadNtfsGeometry(sector);
    return g ? g->total_sectors * g->bytes_per_sector : 0;
  }
  // The 32-bit FAT size ends at byte 0x27, so ReadFatGeometry needs 0x28 bytes.
  if (kind == kKindNone || kind > kKindFat32 || sector.size() < 0x28) return 0;
  FatGeometry g = ReadFatGeometry(sector);
  return g.total_sectors * g.bytes_per_sector;
}

}  // namespace vt::engine
