// Which file system a boot sector describes, checked before anything divides or shifts by its
// values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace vt::engine {

// File-system kinds of a volume.
enum : uint8_t { kKindNone = 0, kKindFat12 = 1, kKindFat16 = 2, kKindFat32 = 3, kKindNtfs = 4 };

inline constexpr size_t kBootSectorSize = 512;

// The geometry of an NTFS boot sector, once it has been found sound.
struct NtfsGeometry {
  uint32_t bytes_per_sector;
  uint32_t cluster_size;
  uint64_t total_sectors;
  uint64_t mft_lcn;
  uint64_t mft_mirror_lcn;
  uint32_t record_size;
  uint32_t clusters_per_index_record;
};

// The values of a FAT boot sector, decoded but not judged: each reader applies its own limits.
struct FatGeometry {
  uint32_t bytes_per_sector;     // 0 when not a power of two from 512 to 4096
  uint32_t sectors_per_cluster;  // 0 when not a power of two from 1 to 128
  uint32_t reserved_sectors;
  uint32_t fat_count;
  uint32_t root_entries;
  uint64_t fat_sectors;
  uint64_t total_sectors;
  uint32_t root_dir_sectors;  // the fixed root area, rounded up; 0 when bytes_per_sector is 0

  // Sectors before the data area: reserved sectors, every FAT and the fixed root area.
  uint64_t MetaSectors() const {
    return reserved_sectors + uint64_t(fat_count) * fat_sectors + root_dir_sectors;
  }
};

// The kind of the volume whose sector 0 this is (at least 512 bytes; fewer gives kKindNone).
// A sector whose values are absurd, an exFAT sector, or anything that is neither FAT nor NTFS
// gives kKindNone.
uint8_t ClassifyBootSector(std::span<const uint8_t> sector);

// The NTFS values of a boot sector, or nothing when it is not a sound NTFS boot sector.
std::optional<NtfsGeometry> ReadNtfsGeometry(std::span<const uint8_t> sector);

// The FAT values of a boot sector; `sector` holds at least its first 0x28 bytes.
FatGeometry ReadFatGeometry(std::span<const uint8_t> sector);

// The bytes the file system of kind `kind` says it spans, from its boot sector; 0 when unknown.
uint64_t StatedVolumeBytes(std::span<const uint8_t> sector, uint8_t kind);

// Sectors per cluster as NTFS stores it: above 0x80 the byte is a negative power of two
// (0xF8 gives 2^8). 0 when the value is not a power of two or too large.
uint32_t DecodeSectorsPerCluster(uint8_t value, bool ntfs);
// The file-record size from the signed byte at 0x40: a cluster count, or negative for a power of
// two. 0 when the result is not a power of two from 256 to 65536.
uint32_t DecodeRecordSize(uint32_t value_at_0x40, uint32_t cluster_size);

}  // namespace vt::engine
