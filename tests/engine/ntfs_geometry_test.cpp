// Volumes whose geometry differs from mkntfs's defaults, and a $MFT in more than one run.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/ntfs_scan_file.h"
#include "engine/support/ntfs_image.h"
#include "engine/support/record_builder.h"

namespace vt::engine {
namespace {

using vt::test::ScannedImage;

// Tab-separated commands for FillImage, the shared contents of the volumes in this suite. The
// 300000 bytes of big.bin cannot fit in a file record, so they lie in clusters, and the 120
// numbered files push the $MFT well past its first records.
const char kScript[] =
    "mkdir\t/Data\n"
    "mkdir\t/Data/Sub\n"
    "file\t/Data/Sub/big.bin\t300000\n"
    "file\t/Data/small.txt\t12\n"
    "many\t/Data\t120\tn\t0\n";

// The last numbered file, n0000119, shows that the scan got through to the late records and did
// not stop early. A failed ASSERT here leaves just this helper, so the calling test goes on.
void ExpectScriptContents(const ScannedImage& scan, const std::string& what) {
  const TFileInfo* big = scan.Find(u"/mnt/fx/Data/Sub/big.bin");
  ASSERT_TRUE(big) << what;
  EXPECT_EQ(big->Size, 300000) << what;
  EXPECT_TRUE(scan.Find(u"/mnt/fx/Data/small.txt")) << what;
  EXPECT_TRUE(scan.Find(u"/mnt/fx/Data/n0000119")) << what;
  // A folder's Path is its own full path without a closing slash, unlike a file's.
  EXPECT_EQ(scan.Find(u"/mnt/fx/Data/Sub")->Path, u"/mnt/fx/Data/Sub") << what;
}

TEST(NtfsGeometryTest, SectorAndClusterSizes) {
  vt::test::TempDir dir;
  struct Case {
    const char* options;
    int mib;
    uint32_t cluster;
    uint32_t record;
  };
  // The first case has 4096-byte sectors, which raise the record size to 4096 as well. The second
  // has 131072 / 512 = 256 sectors in a cluster, more than the one-byte field of the boot sector
  // can hold as a plain count. In the third a 1024-byte record takes two clusters.
  const Case cases[] = {
      {"-s 4096", 16, 4096, 4096},
      {"-c 131072", 64, 131072, 1024},
      {"-c 512", 8, 512, 1024},
  };
  for (const Case& c : cases) {
    std::string image = dir.File("geometry.img");
    ASSERT_TRUE(vt::test::MakeNtfsImage(image, c.mib, c.options)) << c.options;
    ASSERT_TRUE(vt::test::FillImage(image, kScript)) << c.options;
    ScannedImage scan(image);
    auto* scanner = static_cast<TNTFSScanFile*>(scan.Disk().Scanner());
    ASSERT_TRUE(scanner) << c.options;
    // Both sizes are checked before the contents, so a wrong geometry shows up as such and not
    // just as missing files.
    EXPECT_EQ(scanner->ClusterSize(), c.cluster) << c.options;
    EXPECT_EQ(scanner->Reader()->RecordSize(), c.record) << c.options;
    ExpectScriptContents(scan, c.options);
  }
}

// No real cluster number is negative, so -1 is free to serve as the mark.
constexpr int64_t kSparse = -1;

// A run list of (LCN, length) pairs in NTFS's encoding; an LCN of kSparse makes a sparse run.
std::vector<uint8_t> EncodeRuns(const std::vector<std::pair<int64_t, uint64_t>>& runs) {
  // For example, {{4, 141}, {kSparse, 16}} becomes 11 8D 04, then 01 10, then 00.
  std::vector<uint8_t> out;
  // Offsets are stored relative to the run before. Starting from 0 makes the first one absolute.
  int64_t previous = 0;
  for (auto [lcn, length] : runs) {
    // A sparse run has a header whose high half is zero and no offset bytes. It leaves `previous`
    // alone, so the next real run is still measured from the last real one.
    if (lcn == kSparse) {
      std::vector<uint8_t> len_bytes;
      for (uint64_t v = length; v; v >>= 8) len_bytes.push_back(uint8_t(v));
      out.push_back(uint8_t(len_bytes.size()));
      out.insert(out.end(), len_bytes.begin(), len_bytes.end());
      continue;
    }
    int64_t delta = lcn - previous;
    previous = lcn;
    std::vector<uint8_t> len_bytes, off_bytes;
    for (uint64_t v = length; v; v >>= 8) len_bytes.push_back(uint8_t(v));
    // Offsets are signed, so the loop goes on until the top bit of the last byte agrees with the
    // sign of what is left. 200 gives C8 and needs a further 00, or it would read as negative; -8
    // is done after F8. A difference of 0 still gives one byte, which keeps that run from reading
    // as sparse.
    do {
      off_bytes.push_back(uint8_t(delta));
      delta >>= 8;
    } while (!((delta == 0 && !(off_bytes.back() & 0x80)) ||
               (delta == -1 && (off_bytes.back() & 0x80))));
    // The count of offset bytes goes in the high half and the count of length bytes in the low
    // half: two and one give 0x21.
    out.push_back(uint8_t(off_bytes.size() << 4 | len_bytes.size()));
    out.insert(out.end(), len_bytes.begin(), len_bytes.end());
    out.insert(out.end(), off_bytes.begin(), off_bytes.end());
  }
  // A zero header byte ends the list.
  out.push_back(0);
  return out;
}

// Where the unnamed non-resident attribute of `type` starts in a fixed-up record; 0 if none.
size_t FindAttribute(const std::vector<uint8_t>& record, uint32_t type) {
  RecordHeader h;
  if (!ReadRecordHeader(record, h)) return 0;
  // The record header occupies offset 0, so no attribute can start there and 0 is free to mean
  // none.
  size_t attr = 0;
  ForEachAttribute(std::span<const uint8_t>(record).subspan(h.first_attribute),
                   [&](const AttributeView& a) {
                     if (a.type == type && a.non_resident && a.name.empty()) {
                       // The view points into the record's own storage, so the pointer difference
                       // is an offset the callers can write through.
                       attr = size_t(a.bytes.data() - record.data());
                       return false;
                     }
                     return true;
                   });
  return attr;
}

// States `size` bytes as the allocated, real and initialised size of a non-resident attribute.
void StateSize(std::vector<uint8_t>& record, uint32_t type, uint64_t size) {
  size_t attr = FindAttribute(record, type);
  ASSERT_NE(attr, 0u);
  // All three sizes are set alike: bytes past the initialised size read as zeros, so a smaller
  // value there would hide the records behind it.
  for (size_t field : {0x28, 0x30, 0x38}) std::memcpy(&record[attr + field], &size, 8);
}

// Replaces the run list of the $MFT's unnamed $DATA in record 0 (fixed up).
void SetMftRuns(std::vector<uint8_t>& record, const std::vector<uint8_t>& runs) {
  RecordHeader h;
  ASSERT_TRUE(ReadRecordHeader(record, h));
  size_t attr = FindAttribute(record, kAttrData);
  ASSERT_NE(attr, 0u);
  // The attribute's own length is at offset 4 of its header and the offset of its run list at
  // 0x20.
  uint32_t old_length;
  uint16_t runs_at;
  std::memcpy(&old_length, &record[attr + 4], 4);
  std::memcpy(&runs_at, &record[attr + 0x20], 2);
  // Attribute lengths are multiples of eight. A list of 9 bytes at offset 64 ends at 73 and gives
  // a length of 80.
  uint32_t new_length = uint32_t((runs_at + runs.size() + 7) & ~size_t(7));
  size_t tail = attr + old_length;
  // The record cannot grow, so a longer list must fit in its unused end. The list of forty-one
  // runs in the last test is the longest that comes through here.
  ASSERT_LE(h.bytes_in_use - old_length + new_length, record.size());
  // The attributes behind move first, because a longer list would otherwise overwrite them. Source
  // and target can overlap, hence memmove. The clearing that follows removes what is left of the
  // old list and zeroes the padding.
  std::memmove(&record[attr + new_length], &record[tail], h.bytes_in_use - tail);
  std::memset(&record[attr + runs_at], 0, new_length - runs_at);
  std::memcpy(&record[attr + runs_at], runs.data(), runs.size());
  std::memcpy(&record[attr + 4], &new_length, 4);
  // The bytes in use, at 0x18 of the record header, must follow the change in length, or a reader
  // would stop short of the end marker or run past it.
  uint32_t in_use = h.bytes_in_use - old_length + new_length;
  std::memcpy(&record[0x18], &in_use, 4);
}

TEST(NtfsGeometryTest, MftInTwoRunsWithARecordAcrossTheSeam) {
  vt::test::TempDir dir;
  std::string image = dir.File("whole.img");
  // With 512-byte clusters a 1024-byte record covers two of them, so a run can end in the middle
  // of a record.
  ASSERT_TRUE(vt::test::MakeNtfsImage(image, 8, "-c 512"));
  ASSERT_TRUE(vt::test::FillImage(image, kScript));
  ScannedImage whole(image);

  std::string split = dir.File("split.img");
  std::filesystem::copy_file(image, split);
  auto volume = volume::Volume::Open(split);
  TMftReader reader(volume.get());
  ASSERT_TRUE(reader.Load());
  // The edit below replaces the whole run list with two pieces of this one run, so there must be
  // just one to begin with.
  ASSERT_EQ(reader.Runs().size(), 1u);
  const uint64_t cluster = reader.ClusterSize();
  const int64_t lcn = reader.Runs()[0].Lcn;
  const uint64_t length = reader.Runs()[0].Length;
  // Cluster 141 starts the second half of record 70: that record lies across the two runs.
  const uint64_t seam = 141;
  // This leaves at least 21 clusters behind the seam, so records 71 to 80 come wholly from the
  // second run.
  ASSERT_GT(length, seam + 20);
  volume.reset();

  // The first cluster past the end of the file. Writing the tail there makes the file longer and
  // overwrites nothing.
  uint64_t moved_to = std::filesystem::file_size(split) / cluster;
  std::vector<uint8_t> tail =
      vt::test::ReadFileBytes(split, (lcn + seam) * cluster, (length - seam) * cluster);
  vt::test::WriteFileBytes(split, moved_to * cluster, tail);
  // The old place is cleared, so a reader that ignored the second run would find no records there
  // instead of passing by luck.
  vt::test::WriteFileBytes(split, (lcn + seam) * cluster, std::vector<uint8_t>(tail.size(), 0));

  uint32_t record_size = reader.RecordSize();
  std::vector<uint8_t> zero = vt::test::ReadFileBytes(split, lcn * cluster, record_size);
  // Edits need the real bytes at the sector ends, so the fixup is undone first and ProtectRecord
  // comes after the last edit. The two runs add up to the old length, so the size fields can stay.
  ASSERT_TRUE(ApplyFixup(zero));
  SetMftRuns(zero, EncodeRuns({{lcn, seam}, {int64_t(moved_to), length - seam}}));
  vt::test::ProtectRecord(zero);
  vt::test::WriteFileBytes(split, lcn * cluster, zero);

  ScannedImage fragmented(split);
  auto* scanner = static_cast<TNTFSScanFile*>(fragmented.Disk().Scanner());
  ASSERT_EQ(scanner->Reader()->Runs().size(), 2u);
  std::vector<std::u16string> a, b;
  for (const auto& [path, r] : whole.All()) a.push_back(path);
  for (const auto& [path, r] : fragmented.All()) b.push_back(path);
  EXPECT_EQ(a, b);
  // Record 70 is looked up by number because its halves come from different runs.
  EXPECT_TRUE(fragmented.ByRecord(70));
}

// The volume states a $MFT of 64 GiB (and a bitmap to match) on a 2 MiB device. Its runs map the
// real records, then either a sparse run or a run past the device's end covers the rest: the $MFT
// ends there, and the scan reads only the records that exist and keeps them.
TEST(NtfsGeometryTest, MftEndsAtASparseRunOrTheDevicesEnd) {
  vt::test::TempDir dir;
  std::string image = dir.File("small.img");
  ASSERT_TRUE(vt::test::MakeNtfsImage(image, 2, "-c 512"));
  ASSERT_TRUE(vt::test::FillImage(image, kScript));
  auto volume = volume::Volume::Open(image);
  TMftReader reader(volume.get());
  ASSERT_TRUE(reader.Load());
  ASSERT_EQ(reader.Runs().size(), 1u);
  const uint64_t cluster = reader.ClusterSize();
  const int64_t lcn = reader.Runs()[0].Lcn;
  const uint64_t length = reader.Runs()[0].Length;
  const uint32_t record_size = reader.RecordSize();
  const uint64_t device_clusters = volume->Length() / cluster;
  volume.reset();

  // 64 GiB is 134217728 clusters of 512 bytes. Whatever the real run does not map goes to the tail
  // run.
  const uint64_t stated = uint64_t(1) << 36;
  const uint64_t rest = stated / cluster - length;
  struct Case {
    const char* what;
    int64_t tail_lcn;
  };
  // The second tail starts 16 clusters beyond the device. The third starts inside it, with 8
  // clusters left, so just its beginning could be read.
  const Case cases[] = {
      {"sparse tail", kSparse},
      {"tail past the device", int64_t(device_clusters + 16)},
      {"tail reaching past the device", int64_t(device_clusters - 8)},
  };
  for (const Case& c : cases) {
    std::string lying = dir.File("lying.img");
    // Each case starts again from the unpatched image.
    std::filesystem::copy_file(image, lying, std::filesystem::copy_options::overwrite_existing);
    std::vector<uint8_t> zero = vt::test::ReadFileBytes(lying, lcn * cluster, record_size);
    ASSERT_TRUE(ApplyFixup(zero));
    SetMftRuns(zero, EncodeRuns({{lcn, length}, {c.tail_lcn, rest}}));
    StateSize(zero, kAttrData, stated);
    // The bitmap has one bit for each record: 2^36 / 1024 / 8 is 8 MiB, already twice the memory
    // limit checked below if it were taken at its word.
    StateSize(zero, kAttrBitmap, stated / record_size / 8);
    vt::test::ProtectRecord(zero);
    vt::test::WriteFileBytes(lying, lcn * cluster, zero);

    ScannedImage scan(lying);
    auto* scanner = static_cast<TNTFSScanFile*>(scan.Disk().Scanner());
    // A 2 MiB device has room for at most 2048 records of 1024 bytes, whatever the volume states.
    EXPECT_LE(scanner->Reader()->RecordCount() * record_size, device_clusters * cluster) << c.what;
    EXPECT_LE(scanner->SlotCount(), device_clusters * cluster / record_size) << c.what;
    EXPECT_LE(scan.Disk().ReservedBytes(), size_t(4) << 20) << c.what;
    ExpectScriptContents(scan, c.what);
  }
}

// Runs that map the $MFT's clusters again would have the scan read its records many times over:
// on a large sparse device each repeat adds as many records as the $MFT holds. A run over
// clusters an earlier run maps ends the $MFT there, as a sparse run does.
TEST(NtfsGeometryTest, MftEndsAtARunOverClustersAnEarlierRunMaps) {
  vt::test::TempDir dir;
  std::string image = dir.File("small.img");
  ASSERT_TRUE(vt::test::MakeNtfsImage(image, 2, "-c 512"));
  ASSERT_TRUE(vt::test::FillImage(image, kScript));
  auto volume = volume::Volume::Open(image);
  TMftReader reader(volume.get());
  ASSERT_TRUE(reader.Load());
  ASSERT_EQ(reader.Runs().size(), 1u);
  const uint64_t cluster = reader.ClusterSize();
  const int64_t lcn = reader.Runs()[0].Lcn;
  const uint64_t length = reader.Runs()[0].Length;
  const uint32_t record_size = reader.RecordSize();
  volume.reset();
  ASSERT_GT(length, 16u);

  using Runs = std::vector<std::pair<int64_t, uint64_t>>;
  Runs again = {{lcn, length}};
  // Even steps start one cluster later than odd ones, and length - 1 clusters stay inside the
  // first run both times. Neighbouring offsets differ by 1, so each takes one byte and the long
  // list still fits in the record.
  for (int i = 0; i < 40; ++i) again.push_back({lcn + (i % 2 == 0), length - 1});
  struct Case {
    const char* what;
    Runs runs;
  };
  // The second case shares just the last cluster of the first run, and the third just its first.
  // In the fourth neither end of the later run lies inside the first, so a check of the ends alone
  // would miss it.
  const Case cases[] = {
      {"the same clusters forty times over", again},
      {"a run that starts inside the first", {{lcn, length}, {lcn + int64_t(length) - 1, 64}}},
      {"a run that ends inside the first", {{lcn, length}, {lcn - 8, 9}}},
      {"a run that covers the first", {{lcn, length}, {lcn - 1, length + 2}}},
  };
  for (const Case& c : cases) {
    std::string lying = dir.File("lying.img");
    std::filesystem::copy_file(image, lying, std::filesystem::copy_options::overwrite_existing);
    // The stated size covers all the runs, so it is not the size that ends the $MFT early.
    uint64_t mapped = 0;
    for (const auto& run : c.runs) mapped += run.second;
    std::vector<uint8_t> zero = vt::test::ReadFileBytes(lying, lcn * cluster, record_size);
    ASSERT_TRUE(ApplyFixup(zero));
    SetMftRuns(zero, EncodeRuns(c.runs));
    StateSize(zero, kAttrData, mapped * cluster);
    StateSize(zero, kAttrBitmap, mapped * cluster / record_size / 8 + 8);
    vt::test::ProtectRecord(zero);
    vt::test::WriteFileBytes(lying, lcn * cluster, zero);
    // A device of 4 GiB, all but its first 2 MiB unwritten.
    std::filesystem::resize_file(lying, uint64_t(4) << 30);

    // The enlarged device is longer than the runs need, so its end cannot be what stops the scan
    // either.
    ScannedImage scan(lying);
    auto* scanner = static_cast<TNTFSScanFile*>(scan.Disk().Scanner());
    ASSERT_TRUE(scanner) << c.what;
    EXPECT_EQ(scanner->Reader()->Runs().size(), 1u) << c.what;
    // At most the records of the first run get a slot, however much the list maps.
    EXPECT_LE(scanner->SlotCount(), length * cluster / record_size) << c.what;
    EXPECT_LE(scan.Disk().ReservedBytes(), size_t(4) << 20) << c.what;
    ExpectScriptContents(scan, c.what);
  }
}

}  // namespace
}  // namespace vt::engine
