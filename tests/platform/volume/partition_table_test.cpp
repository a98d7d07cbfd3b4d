/*
 * Builds small disk images with the system's own tools, damages some by patching bytes, and checks
 * the layout ReadDriveLayout gives for each. Sound tables are compared with what sfdisk reads from
 * the same file, broken ones with values worked out by hand. LayoutOf opens and reads an image,
 * and InSectors turns the result into a map that can be compared whole. Patches to MBR and
 * extended records share one geometry: 16-byte entries from 0x1BE, with the type at byte 4, the
 * start at 8 and the length at 12, counted in 512-byte sectors.
 */
#include "platform/volume/partition_table.h"

#include <gtest/gtest.h>

#include "platform/volume/disk_image.h"
#include "platform/volume/table_reader.h"
#include "platform/volume/volume.h"

namespace vt::volume {
namespace {

using Parts = std::map<uint32_t, std::pair<uint64_t, uint64_t>>;

// Keyed by partition number, so the order of the layout is lost; tests about order read the
// partitions themselves. An offset of 1048576 bytes becomes 2048.
Parts InSectors(const DriveLayout& layout) {
  Parts parts;
  for (const PartitionEntry& p : layout.partitions) {
    // Checked before the assignment, which would otherwise overwrite the first of two equal
    // numbers without a trace.
    EXPECT_FALSE(parts.count(p.number)) << "partition " << p.number << " twice";
    parts[p.number] = {p.offset / 512, p.length / 512};
  }
  return parts;
}

DriveLayout LayoutOf(const std::string& file) {
  std::unique_ptr<Volume> disk = Volume::Open(file);
  EXPECT_TRUE(disk) << file;
  // An image that does not open gives an empty layout, so the test fails on its expectations and
  // does not crash on a null volume.
  return disk ? ReadDriveLayout(*disk) : DriveLayout{};
}

class PartitionTableTest : public ::testing::Test {
 protected:
  std::string Image(const std::string& name) const { return dir_.File(name); }
  vt::test::TempDir dir_;
};

TEST_F(PartitionTableTest, AgreesWithSfdiskOnWellFormedTables) {
  struct Case {
    const char* script;
    TableStyle style;
    size_t count;  // records, the extended container included
  };
  // In the second script the count of 4 is one primary, the type 5 container and the two logicals
  // inside it.
  const Case cases[] = {
      {"label: dos\\nsize=2MiB, type=7\\nsize=3MiB, type=c\\n", TableStyle::kMbr, 2},
      {"label: dos\\nsize=1MiB, type=83\\nsize=6MiB, type=5\\nDISK5: size=2MiB, type=7\\n"
       "DISK6: size=2MiB, type=c\\n",
       TableStyle::kMbr, 4},
      {"label: gpt\\nsize=1MiB\\nsize=2MiB\\nsize=3MiB\\n", TableStyle::kGpt, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::string file = Image("disk.img");
    ASSERT_TRUE(vt::test::MakePartitionedImage(file, 10, c.script));
    DriveLayout layout = LayoutOf(file);
    EXPECT_EQ(layout.style, c.style);
    EXPECT_EQ(layout.partitions.size(), c.count);
    // sfdisk serves as an independent reader. The maps can match only if SfdiskPartitions also
    // files the container under 0.
    EXPECT_EQ(InSectors(layout), vt::test::SfdiskPartitions(file));
  }
}

TEST_F(PartitionTableTest, ExtendedContainerIsNumberZeroAndLogicalsStartAtFive) {
  std::string file = Image("ext.img");
  ASSERT_TRUE(vt::test::MakePartitionedImage(
      file, 10,
      "label: dos\\nsize=1MiB\\nsize=6MiB, type=5\\nDISK5: size=2MiB\\nDISK6: size=2MiB\\n"));
  std::vector<uint32_t> numbers;
  for (const PartitionEntry& p : LayoutOf(file).partitions) numbers.push_back(p.number);
  // The container keeps its place in slot order but has no number of its own. Logicals start at 5
  // because 1 to 4 belong to the four MBR slots, even when those are empty.
  EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 0, 5, 6}));
}

TEST_F(PartitionTableTest, DiskWithoutTableHoldingFatIsOnePartition) {
  std::string file = Image("fat.img");
  ASSERT_TRUE(vt::test::Run("rm -f '" + file + "' && mkfs.fat -C '" + file + "' 4096"));
  DriveLayout layout = LayoutOf(file);
  EXPECT_EQ(layout.style, TableStyle::kWholeDisk);
  ASSERT_EQ(layout.partitions.size(), 1u);
  EXPECT_EQ(layout.partitions[0].number, 1u);
  EXPECT_EQ(layout.partitions[0].offset, 0u);
  // mkfs.fat takes the size in blocks of 1024 bytes, so the one partition covers the whole file.
  EXPECT_EQ(layout.partitions[0].length, 4096u * 1024);
}

TEST_F(PartitionTableTest, BootSectorAtTheStartWinsOverTableBytesAndATableOverOtherSignatures) {
  // A FAT boot sector given a plausible partition entry is still a whole-disk FAT volume.
  std::string fat = Image("fat.img");
  ASSERT_TRUE(vt::test::Run("rm -f '" + fat + "' && mkfs.fat -C '" + fat + "' 4096"));
  // A FAT boot sector ends in the same 55 AA as an MBR, so the signature cannot decide. The entry
  // added here lies within the disk, sectors 2048 to 4095 of 8192, so it cannot be dismissed as
  // out of range either.
  vt::test::Patch(fat, 0x1BE, {0x00, 0, 0, 0, 0x07});
  vt::test::Patch(fat, 0x1BE + 8, vt::test::Le32Bytes(2048));
  vt::test::Patch(fat, 0x1BE + 12, vt::test::Le32Bytes(2048));
  EXPECT_EQ(LayoutOf(fat).style, TableStyle::kWholeDisk);

  // An ext2 superblock beside a real MBR (put back after mke2fs wiped it) leaves the table.
  std::string both = Image("both.img");
  ASSERT_TRUE(vt::test::MakePartitionedImage(both, 8, "label: dos\\nstart=2048, size=4096\\n"));
  // The ext2 superblock starts at byte 1024, so putting back the first 512 bytes restores the
  // table and leaves the superblock in place.
  std::vector<uint8_t> mbr = vt::test::ReadBytes(both, 0, 512);
  ASSERT_TRUE(vt::test::Run("mke2fs -q -F -t ext2 '" + both + "'"));
  vt::test::Patch(both, 0, mbr);
  DriveLayout layout = LayoutOf(both);
  EXPECT_EQ(layout.style, TableStyle::kMbr);
  EXPECT_EQ(InSectors(layout), (Parts{{1, {2048, 4096}}}));
}

TEST_F(PartitionTableTest, EmptyDiskHasNoPartitions) {
  std::string file = Image("zero.img");
  ASSERT_TRUE(vt::test::Run("truncate -s 1M '" + file + "'"));
  EXPECT_TRUE(LayoutOf(file).partitions.empty());
}

// The extended boot records of an image with one primary, a container and two logicals.
struct Chain {
  // Both are counted from the start of the disk, unlike the links stored in the records.
  uint64_t first_ebr;   // sectors
  uint64_t second_ebr;  // sectors
};

Chain MakeChain(const std::string& file) {
  EXPECT_TRUE(vt::test::MakePartitionedImage(
      file, 10,
      "label: dos\\nsize=1MiB\\nsize=6MiB, type=5\\nDISK5: size=2MiB\\nDISK6: size=2MiB\\n"));
  std::vector<uint8_t> mbr = vt::test::ReadBytes(file, 0, 512);
  // The container is the second MBR entry and its start is absolute. The link in an extended
  // record is its second entry too, but counts from the container: with the container at 4096 and
  // a link of 6144, the second record is at 10240.
  uint64_t base = table::Le32(&mbr[0x1BE + 16 + 8]);
  std::vector<uint8_t> ebr = vt::test::ReadBytes(file, base * 512, 512);
  return {base, base + table::Le32(&ebr[0x1BE + 16 + 8])};
}

TEST_F(PartitionTableTest, LoopingExtendedChainEndsWithWhatWasRead) {
  struct Case {
    const char* what;
    bool patch_second;  // else the first record links to itself
    std::vector<uint32_t> numbers;
  };
  // When the second record links back, both logicals have been read and must not appear again.
  // When the first links to itself, the second record is never reached, so 6 is missing.
  const Case cases[] = {
      {"second links back to first", true, {1, 0, 5, 6}},
      {"first links to itself", false, {1, 0, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = Image("loop.img");
    Chain chain = MakeChain(file);
    // The same patch serves both cases: a start of 0 means the container's first record, which is
    // a step back from the second record and a link to itself from the first.
    uint64_t ebr = c.patch_second ? chain.second_ebr : chain.first_ebr;
    // Link entry: type 5, start 0 relative to the container (its first record), 1 sector.
    vt::test::Patch(file, ebr * 512 + 0x1BE + 16 + 4, {0x05});
    vt::test::Patch(file, ebr * 512 + 0x1BE + 16 + 8, vt::test::Le32Bytes(0));
    vt::test::Patch(file, ebr * 512 + 0x1BE + 16 + 12, vt::test::Le32Bytes(1));
    std::vector<uint32_t> numbers;
    for (const PartitionEntry& p : LayoutOf(file).partitions) numbers.push_back(p.number);
    EXPECT_EQ(numbers, c.numbers);
  }
}

// 400 extended boot records in a row, each linking to the next and holding nothing but the last,
// which holds a logical partition: the walk gives up long before it.
TEST_F(PartitionTableTest, LongChainOfEmptyRecordsIsWalkedOnlySoFar) {
  std::string file = Image("chain.img");
  ASSERT_TRUE(
      vt::test::MakePartitionedImage(file, 4, "label: dos\\nstart=2048, size=4096, type=5\\n"));
  // The records fill sectors 2048 to 2447, well inside the container's 4096 sectors, and no link
  // repeats. So neither a range check nor loop detection ends this walk, but a limit on its
  // length.
  const uint32_t records = 400;
  for (uint32_t i = 0; i < records; ++i) {
    std::vector<uint8_t> ebr(512, 0);
    // Without the signature a record could be refused for that alone, and the test would pass for
    // the wrong reason.
    ebr[510] = 0x55;
    ebr[511] = 0xAA;
    // The link goes in the second entry and the final logical in the first. Record 0 links to 1,
    // which is sector 2049; the last record's logical starts 1 sector after the record itself, at
    // 2448.
    uint8_t* entry = &ebr[0x1BE + (i + 1 < records ? 16 : 0)];
    entry[4] = i + 1 < records ? 0x05 : 0x83;
    std::vector<uint8_t> start = vt::test::Le32Bytes(i + 1 < records ? i + 1 : 1);
    std::copy(start.begin(), start.end(), entry + 8);
    entry[12] = 1;
    vt::test::Patch(file, (2048 + i) * 512, ebr);
  }
  EXPECT_EQ(InSectors(LayoutOf(file)), (Parts{{0, {2048, 4096}}}));
}

TEST_F(PartitionTableTest, PartitionsOutsideTheDiskAreDroppedOrCutAtItsEnd) {
  std::string file = Image("past.img");
  ASSERT_TRUE(
      vt::test::MakePartitionedImage(file, 4,
                                     "label: dos\\nstart=2048, size=2048\\nstart=4096, size=2048\\n"
                                     "start=6144, size=2048\\n"));
  // The 4 MiB image has 8192 sectors, so slot 2 below is moved to 8202.
  const uint64_t sectors = 4 * 2048;
  // Slot 1 claims 4 GiB; slot 2 starts past the end; slot 3 is left as it is.
  vt::test::Patch(file, 0x1BE + 12, vt::test::Le32Bytes(0x800000));
  vt::test::Patch(file, 0x1BE + 16 + 8, vt::test::Le32Bytes(sectors + 10));
  // Slot 1 is cut to 8192 - 2048 = 6144 sectors and now overlaps slot 3, which is still reported.
  // Slot 3 also keeps its number although slot 2 is gone.
  EXPECT_EQ(InSectors(LayoutOf(file)), (Parts{{1, {2048, sectors - 2048}}, {3, {6144, 2048}}}));
}

// Rewrites the GPT header at `lba` with `field` (a 32-bit value at `offset`) and a CRC that
// matches, so that only the field checks can refuse it.
void PatchGptHeader(const std::string& file, uint64_t lba, size_t offset, uint32_t value) {
  std::vector<uint8_t> header = vt::test::ReadBytes(file, lba * 512, 92);
  std::vector<uint8_t> v = vt::test::Le32Bytes(value);
  std::copy(v.begin(), v.end(), header.begin() + offset);
  // The CRC is computed with its own field as zero, so this has to come after the patched value is
  // in and before the sum.
  std::fill(header.begin() + 16, header.begin() + 20, 0);
  // The patched field may be the header size itself. The cap keeps the sum inside the 92 bytes
  // read: 0x10000 becomes 92, while 40 stays 40.
  uint32_t size = std::min<uint32_t>(table::Le32(&header[12]), 92);
  std::vector<uint8_t> crc = vt::test::Le32Bytes(table::Crc32(header.data(), size));
  std::copy(crc.begin(), crc.end(), header.begin() + 16);
  vt::test::Patch(file, lba * 512, header);
}

TEST_F(PartitionTableTest, DamagedGptHeaderFallsBackToTheBackupOrGivesNothing) {
  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
  };
  const Case cases[] = {
      {"header size past the sector", 12, 0x10000},  {"header size too small", 12, 40},
      {"absurd entry count", 80, 0x7FFFFFFF},        {"entry size not 128 * 2^n", 84, 200},
      {"entry array past the disk", 72, 0x7FFFFFF0},
  };
  // The backup header sits in the last sector, here 20479 of a 10 MiB disk.
  const uint64_t last = 10 * 2048 - 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = Image("gpt.img");
    ASSERT_TRUE(vt::test::MakePartitionedImage(
        file, 10, "label: gpt\\nsize=1MiB\\nsize=2MiB\\nsize=3MiB\\n"));
    Parts whole = vt::test::SfdiskPartitions(file);
    ASSERT_EQ(whole.size(), 3u);
    // With only the primary damaged, the backup must give all three partitions. Once it is damaged
    // too, the disk still counts as GPT but empty, and the protective MBR's entry is not offered
    // as a partition.
    PatchGptHeader(file, 1, c.offset, c.value);
    EXPECT_EQ(InSectors(LayoutOf(file)), whole);
    PatchGptHeader(file, last, c.offset, c.value);
    DriveLayout layout = LayoutOf(file);
    EXPECT_EQ(layout.style, TableStyle::kGpt);
    EXPECT_TRUE(layout.partitions.empty());
  }
}

}  // namespace
}  // namespace vt::volume
