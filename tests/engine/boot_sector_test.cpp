/*
 * Checks how a 512-byte boot sector is classified as FAT12, FAT16, FAT32, NTFS or none. Fat and
 * Ntfs hold field values; a test changes some of them, a builder writes them at their on-disk
 * offsets, and the classifier gets the bytes. The last test calls the two decoders of packed size
 * fields directly.
 */
#include "engine/boot_sector.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace vt::engine {
namespace {

using Sector = std::array<uint8_t, 512>;

// The helpers copy host byte order, which matches the little-endian disk fields on a little-endian
// machine; memcpy also allows odd offsets such as 0x0B.
void Put16(Sector& s, size_t at, uint16_t v) {
  std::memcpy(&s[at], &v, 2);
}
void Put32(Sector& s, size_t at, uint32_t v) {
  std::memcpy(&s[at], &v, 4);
}
void Put64(Sector& s, size_t at, uint64_t v) {
  std::memcpy(&s[at], &v, 8);
}

struct Fat {
  uint16_t bps = 512;
  uint8_t spc = 1;
  uint16_t reserved = 1;
  uint8_t fats = 2;
  uint16_t root_entries = 512;
  uint32_t total = 0;
  uint16_t fat16 = 12;
  uint32_t fat32 = 0;
};

// A FAT boot sector whose cluster count is `clusters` with one sector per cluster.
Sector FatSector(const Fat& f) {
  Sector s{};
  std::memcpy(&s[3], "MSDOS5.0", 8);
  Put16(s, 0x0B, f.bps);
  s[0x0D] = f.spc;
  Put16(s, 0x0E, f.reserved);
  s[0x10] = f.fats;
  Put16(s, 0x11, f.root_entries);
  // Only one of the two total fields is filled: a count that fits 16 bits goes to 0x13, a larger
  // one to 0x20, and the other stays zero.
  if (f.total < 0x10000)
    Put16(s, 0x13, uint16_t(f.total));
  else
    Put32(s, 0x20, f.total);
  Put16(s, 0x16, f.fat16);
  Put32(s, 0x24, f.fat32);
  return s;
}

Fat WithClusters(uint32_t clusters) {
  Fat f;
  f.total = 1 + 2 * 12 + 32 + clusters;  // reserved + FATs + 32 root-directory sectors
  return f;
}

// The defaults describe 8192 / 8 = 1024 clusters of 4096 bytes, so the MFT and its mirror may lie
// in clusters up to 1023.
struct Ntfs {
  const char* oem = "NTFS    ";
  uint16_t bps = 512;
  uint8_t spc = 8;
  uint64_t total = 8192;
  uint64_t mft = 4;
  uint64_t mirror = 2;
  uint32_t record = 0xF6;
};

Sector NtfsSector(const Ntfs& n) {
  Sector s{};
  std::memcpy(&s[3], n.oem, 8);
  Put16(s, 0x0B, n.bps);
  s[0x0D] = n.spc;
  Put64(s, 0x28, n.total);
  Put64(s, 0x30, n.mft);
  Put64(s, 0x38, n.mirror);
  Put32(s, 0x40, n.record);
  return s;
}

TEST(ClassifyBootSectorTest, FatKindFollowsTheClusterCount) {
  // The pairs 4084 and 4085, 65524 and 65525 stand on either side of a limit. The 16-bit FAT size
  // stays 12 throughout, so FAT32 here follows from the count alone.
  const std::pair<uint32_t, uint8_t> cases[] = {
      {1, kKindFat12},     {4084, kKindFat12},  {4085, kKindFat16},
      {65524, kKindFat16}, {65525, kKindFat32}, {1000000, kKindFat32},
  };
  for (auto [clusters, kind] : cases)
    EXPECT_EQ(ClassifyBootSector(FatSector(WithClusters(clusters))), kind) << clusters;
}

TEST(ClassifyBootSectorTest, AbsurdFatValuesGiveNoKind) {
  // Each copy spoils one field of a volume with 5000 clusters, which would otherwise be FAT16, so
  // the refusal can come only from that field.
  auto zero_spc = WithClusters(5000);
  zero_spc.spc = 0;
  auto odd_spc = WithClusters(5000);
  odd_spc.spc = 3;
  auto small_bps = WithClusters(5000);
  small_bps.bps = 256;
  auto odd_bps = WithClusters(5000);
  odd_bps.bps = 1000;
  auto big_bps = WithClusters(5000);
  big_bps.bps = 8192;
  auto too_short = WithClusters(5000);
  too_short.total = 20;  // fewer sectors than the FATs take
  auto no_reserved = WithClusters(5000);
  no_reserved.reserved = 0;
  for (const Fat& f : {zero_spc, odd_spc, small_bps, odd_bps, big_bps, too_short, no_reserved})
    EXPECT_EQ(ClassifyBootSector(FatSector(f)), kKindNone);
}

TEST(ClassifyBootSectorTest, NtfsNeedsItsIdentifierAndSoundGeometry) {
  EXPECT_EQ(ClassifyBootSector(NtfsSector({})), kKindNtfs);
  struct Case {
    const char* what;
    Ntfs n;
    uint8_t kind;
  };
  // A size byte read as negative is an exponent of two: 0xF8 is -8, so 256 sectors × 512 = 131072
  // bytes a cluster, and 0xEF is -17, so a record of 128 KiB. MFT cluster 1024 is the first one
  // past the end of the default volume.
  const Case cases[] = {
      {"exFAT", {.oem = "EXFAT   "}, kKindNone},
      {"no identifier", {.oem = "\0\0\0\0\0\0\0\0"}, kKindNone},
      {"4096-byte sectors", {.bps = 4096, .spc = 1}, kKindNtfs},
      {"mkntfs -c 131072", {.spc = 0xF8, .total = 1 << 20, .mft = 1}, kKindNtfs},
      {"zero sectors per cluster", {.spc = 0}, kKindNone},
      {"sectors per cluster not a power of two", {.spc = 6}, kKindNone},
      {"cluster exponent too large", {.spc = 0xD0}, kKindNone},
      {"sector size 0", {.bps = 0}, kKindNone},
      {"sector size 520", {.bps = 520}, kKindNone},
      {"record of one 4096-byte cluster", {.record = 1}, kKindNtfs},
      {"record of zero clusters", {.record = 0}, kKindNone},
      {"record 2^-128", {.record = 0x80}, kKindNone},
      {"record of 128 bytes", {.record = 0xF9}, kKindNone},
      {"record of 128 KiB", {.record = 0xEF}, kKindNone},
      {"record of 3 clusters", {.record = 3}, kKindNone},
      {"MFT past the end", {.mft = 1024}, kKindNone},
      {"mirror past the end", {.mirror = 5000}, kKindNone},
      {"no sectors", {.total = 0}, kKindNone},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyBootSector(NtfsSector(c.n)), c.kind) << c.what;
}

TEST(ClassifyBootSectorTest, ZeroFatFieldsWithoutNtfsIdentifierIsNone) {
  Sector s{};
  std::memcpy(&s[3], "EXFAT   ", 8);
  EXPECT_EQ(ClassifyBootSector(s), kKindNone);
  EXPECT_EQ(ClassifyBootSector(std::span<const uint8_t>(s.data(), 100)), kKindNone);
}

TEST(DecodeTest, RecordSizeAndClusterExponents) {
  EXPECT_EQ(DecodeRecordSize(0xF6, 4096), 1024u);
  EXPECT_EQ(DecodeRecordSize(0xF4, 4096), 4096u);
  EXPECT_EQ(DecodeRecordSize(1, 4096), 4096u);
  // The flag permits the exponent form: 0xF8 gives 2^8 only with it, while 0x80 is the plain count
  // 128 without it.
  EXPECT_EQ(DecodeSectorsPerCluster(0xF8, true), 256u);
  EXPECT_EQ(DecodeSectorsPerCluster(0xF8, false), 0u);
  EXPECT_EQ(DecodeSectorsPerCluster(0x80, false), 128u);
}

}  // namespace
}  // namespace vt::engine
