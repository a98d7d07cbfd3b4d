/*
 * Checks how disks, their partitions and the volumes on them become the list that the drive box
 * shows. A test builds image files or a fake sysfs in a temporary folder and puts a set of drive
 * sources in place. It then calls BuildDiskList for the raw disks and partitions,
 * CreateDiskObjects for the volume objects, or both. Neither call takes the sources as an
 * argument, so they must be in place first and stay there until the results are checked.
 * FindPartitionVolume and DrivePathOf are tested on plain values, without sources.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/boot_sector.h"
#include "engine/disk_objects.h"
#include "engine/hard_disk.h"
#include "platform/volume/disk_image.h"
#include "platform/volume/fake_sysfs.h"
#include "platform/volume/table_reader.h"

namespace vt::engine {
namespace {

using volume::DiskExtent;
using volume::VolumeInfo;

// Puts drive sources in place for one test and takes them away again.
class SourcesInPlace {
 public:
  // The override is state shared by the whole process. A failed ASSERT_ returns from the test body
  // early, and the destructor still resets it, so one test's sources cannot leak into the next.
  explicit SourcesInPlace(const volume::DriveSources& sources) {
    volume::OverrideDriveSources(&sources);
  }
  ~SourcesInPlace() { volume::OverrideDriveSources(nullptr); }
};

// Frees the volume objects of a list, as the main window does when it closes.
struct OwnedObjects {
  // The list holds untyped pointers, hence the cast back to TDiskObject before each delete. Tests
  // declare this after SourcesInPlace, so the objects are destroyed while the sources are still in
  // place.
  ~OwnedObjects() {
    for (int i = 0; i < list.Count(); ++i) delete static_cast<TDiskObject*>(list.Objects(i));
  }
  TDiskObject* operator[](int i) const { return static_cast<TDiskObject*>(list.Objects(i)); }
  base::StringList list;
};

TEST(FindPartitionVolume, MatchesOnlyAnExtentOfThatDiskStartAndExactLength) {
  // The last three values are an extent's disk number, start and length in bytes. md0 has two
  // extents, and its second is the same as the only one of dm-0, so the order of the list decides
  // between them.
  const std::vector<VolumeInfo> volumes = {
      {"/dev/sda1", "/dev/sda1", 0, std::nullopt, "", {{0, 1024, 4096}}},
      {"/dev/md0", "/dev/md0", 0, std::nullopt, "", {{1, 1024, 8192}, {2, 0, 8192}}},
      {"/dev/dm-0", "/dev/dm-0", 0, std::nullopt, "", {{2, 0, 8192}}},
  };
  struct Case {
    int disk;
    uint64_t offset, length;
    const char16_t* name;  // null: no match
  };
  // Lengths 4095 and 4097 show that one byte either way is no match. {1, 1024, 8192} finds md0 by
  // its first extent and {2, 0, 8192} by its second, ahead of dm-0. Disk -1 matches nothing.
  const Case cases[] = {
      {0, 1024, 4096, u"/dev/sda1"}, {0, 1024, 4095, nullptr},  {0, 1024, 4097, nullptr},
      {0, 0, 4096, nullptr},         {1, 1024, 4096, nullptr},  {1, 1024, 8192, u"/dev/md0"},
      {2, 0, 8192, u"/dev/md0"},     {-1, 1024, 4096, nullptr}, {3, 0, 8192, nullptr},
  };
  for (const Case& c : cases) {
    // A known value put in beforehand shows that a failed search leaves the caller's string
    // untouched.
    base::String name = u"unchanged";
    EXPECT_EQ(FindPartitionVolume(volumes, c.disk, c.offset, c.length, name), c.name != nullptr);
    EXPECT_EQ(name, c.name ? c.name : u"unchanged") << c.disk << " " << c.offset;
  }
}

class DiskListTest : public ::testing::Test {
 protected:
  std::string Image(const std::string& name) const { return dir_.File(name); }
  // Neither of the two named paths is created, so the disks and mounts of the machine running the
  // test stay out of the list and only the given images count.
  volume::DriveSources ImagesOnly(std::vector<std::string> images) const {
    volume::DriveSources sources;
    sources.sys_block = dir_.File("no-sysfs");
    sources.mountinfo = dir_.File("no-mountinfo");
    sources.images = std::move(images);
    return sources;
  }
  vt::test::TempDir dir_;
};

TEST_F(DiskListTest, ImageDisksGetTheirPartitionsAndAnUnreadableOneLosesNoLaterDisk) {
  std::string parted = Image("parted.img"), whole = Image("whole.img");
  ASSERT_TRUE(vt::test::MakePartitionedImage(
      parted, 12,
      "label: dos\\nsize=1MiB\\nsize=8MiB, type=5\\nDISK5: size=2MiB\\nDISK6: size=2MiB\\n"));
  // With -C, mkfs.fat creates the file itself and refuses one that exists, hence the rm. The size
  // is in KiB, so this is a 1 MiB volume with no partition table.
  ASSERT_TRUE(vt::test::Run("rm -f '" + whole + "' && mkfs.fat -C '" + whole + "' 1024"));
  SourcesInPlace in_place(ImagesOnly({parted, Image("missing.img"), whole}));

  std::unique_ptr<TDiskList> disks = BuildDiskList();
  ASSERT_EQ(disks->Count(), 3);
  const THardDisk& first = *(*disks)[0];
  EXPECT_EQ(first.MediaType, kMediaFixed);
  ASSERT_EQ(first.Partitions.Count(), 3);  // the extended container gets no record
  // Logical partitions count from 5 whatever the number of primary ones, so the numbers jump from
  // 1 to 5 and cannot be taken from the index.
  const uint32_t numbers[] = {1, 5, 6};
  for (int i = 0; i < 3; ++i) {
    const TDiskPartition& p = *first.Partitions[i];
    EXPECT_EQ(p.PartitionNumber, numbers[i]);
    EXPECT_EQ(p.VolumeName, base::FromUtf8(parted + "#" + std::to_string(numbers[i])));
  }
  // Partition 1 takes sectors 2048 to 4095, the extended container starts at 4096, and its first
  // logical partition lies 2048 sectors further on, at 6144. Its 2 MiB are 4096 sectors.
  EXPECT_EQ(first.Partitions[1]->StartingOffset, 6144u * 512);
  EXPECT_EQ(first.Partitions[1]->PartitionLength, 4096u * 512);

  // The missing image keeps its place with no media type and no partitions, which is why the disk
  // after it still has number 2.
  EXPECT_EQ((*disks)[1]->MediaType, 0);
  EXPECT_EQ((*disks)[1]->Partitions.Count(), 0);
  const THardDisk& last = *(*disks)[2];
  EXPECT_EQ(last.Number, 2);
  EXPECT_EQ(last.MediaType, kMediaFixed);
  ASSERT_EQ(last.Partitions.Count(), 1);
  // An image without a table counts as one partition covering it all, named by the plain path with
  // no "#" and number.
  EXPECT_EQ(last.Partitions[0]->VolumeName, base::FromUtf8(whole));
}

// Disks this process may not open (no helper, or one that refused): their partitions are learnt
// from the kernel's own list, without reading the disk, and listed as volumes that cannot be read,
// so that the drive box can say why nothing can be searched.
TEST_F(DiskListTest, ADiskThatCannotBeOpenedListsItsPartitionsAsVolumesThatCannotBeRead) {
  vt::test::FakeSysfs sys(dir_);
  // This folder is never created, so opening any device fails and only the fake sysfs and the
  // mount table can supply facts.
  sys.Sources().dev = dir_.File("no-dev");
  sys.Disk("sda", "8:0", 40960, false);
  sys.Partition("sda", "sda1", 1, 2048, 4096, "8:1");
  sys.Partition("sda", "sda2", 2, 6144, 8192, "8:2");
  // No partition is added to sdb, so the whole disk is expected as its single volume. The last
  // argument marks it as removable.
  sys.Disk("sdb", "8:16", 8192, true);
  // The mount table tells, without a read, that sda2 holds ext4.
  sys.Sources().mountinfo = dir_.File("mountinfo");
  std::ofstream(sys.Sources().mountinfo)
      << "36 1 8:2 / /home rw,relatime shared:1 - ext4 " << dir_.File("no-dev/sda2") << " rw\n";
  SourcesInPlace in_place(sys.Sources());

  std::unique_ptr<TDiskList> disks = BuildDiskList();
  ASSERT_EQ(disks->Count(), 2);
  const THardDisk& first = *(*disks)[0];
  EXPECT_EQ(first.MediaType, kMediaFixed);
  ASSERT_EQ(first.Partitions.Count(), 2);
  EXPECT_EQ(first.Partitions[1]->StartingOffset, 6144u * 512);
  EXPECT_EQ(first.Partitions[1]->PartitionLength, 8192u * 512);
  EXPECT_EQ(first.Partitions[1]->VolumeName, base::FromUtf8(dir_.File("no-dev/sda2")));
  EXPECT_EQ((*disks)[1]->MediaType, kMediaRemovable);
  ASSERT_EQ((*disks)[1]->Partitions.Count(), 1);

  OwnedObjects objects;
  CreateDiskObjects(objects.list);
  // Two partitions of sda and the whole of sdb, in disk order: indexes 0, 1 and 2 below.
  ASSERT_EQ(objects.list.Count(), 3);
  for (int i = 0; i < objects.list.Count(); ++i) {
    EXPECT_EQ(objects[i]->Handle(), nullptr);
    EXPECT_EQ(objects[i]->Label, kAccessDenied);
  }
  EXPECT_EQ(objects[2]->VolumeName, base::FromUtf8(dir_.File("no-dev/sdb")));
  EXPECT_FALSE(objects[0]->OtherFormat()) << "no helper answered: nothing is known of it";
  EXPECT_TRUE(objects[1]->OtherFormat()) << "mounted as ext4";
  EXPECT_FALSE(objects[2]->OtherFormat());
}

// Two disks whose "devices" are image files in a folder of our own; dm-0 spans sda1 and sdb1.
TEST_F(DiskListTest, AVolumeSpanningTwoPartitionsIsListedOnce) {
  vt::test::FakeSysfs sys(dir_);
  std::string dev = Image("dev");
  ASSERT_TRUE(vt::test::Run("mkdir -p '" + dev + "'"));
  ASSERT_TRUE(vt::test::MakePartitionedImage(
      dev + "/sda", 8, "label: dos\\nstart=2048, size=4096\\nstart=6144, size=4096\\n"));
  ASSERT_TRUE(
      vt::test::MakePartitionedImage(dev + "/sdb", 4, "label: dos\\nstart=2048, size=4096\\n"));
  // 4 MiB is 8192 sectors, the sum of the 4096 each from sda1 and sdb1. Those two get no device
  // file of their own; the volume can be read only through dm-0.
  ASSERT_TRUE(vt::test::MakeNtfsImage(dev + "/dm-0", 4, "-L Spanned"));
  // All zeroes, so no file system is recognised: sda2 must still be listed, with its mount point,
  // but labelled as denied.
  ASSERT_TRUE(vt::test::Run("truncate -s 2M '" + dev + "/sda2'"));
  sys.Sources().dev = dev;
  sys.Disk("sda", "8:0", 16384, false);
  sys.Partition("sda", "sda1", 1, 2048, 4096, "8:1");
  sys.Partition("sda", "sda2", 2, 6144, 4096, "8:2");
  sys.Disk("sdb", "8:16", 8192, true);
  sys.Partition("sdb", "sdb1", 1, 2048, 4096, "8:17");
  sys.Disk("dm-0", "254:0", 8192, false, false);
  sys.Stack("dm-0", "sda/sda1");
  sys.Stack("dm-0", "sdb/sdb1");
  sys.MountInfo("30 1 8:2 / /media/second rw - ext4 /dev/sda2 rw\n");
  SourcesInPlace in_place(sys.Sources());

  OwnedObjects objects;
  CreateDiskObjects(objects.list);
  // Three partitions give two entries: dm-0 stands where sda1 comes, and sdb1 adds nothing.
  ASSERT_EQ(objects.list.Count(), 2);
  EXPECT_EQ(objects[0]->VolumeName, base::FromUtf8(dev + "/dm-0"));
  EXPECT_EQ(objects[0]->FileSystem, kKindNtfs);
  EXPECT_EQ(objects[0]->MediaType, kMediaFixed);
  // The string of each entry is its mount point, which is empty for dm-0 as it is not in the mount
  // table.
  EXPECT_EQ(objects.list[0], u"");
  EXPECT_EQ(objects[1]->VolumeName, base::FromUtf8(dev + "/sda2"));
  EXPECT_EQ(objects[1]->DrivePath, u"/media/second");
  EXPECT_EQ(objects.list[1], u"/media/second");
  EXPECT_EQ(objects[1]->Label, kAccessDenied);
}

// Copies the image `part` into `disk` at sector `lba`.
bool PlaceVolume(const std::string& part, const std::string& disk, uint64_t lba) {
  // Without notrunc, dd would cut the disk image off at the start of the volume before writing,
  // losing whatever lay behind it. The seek counts blocks of bs, here sectors.
  return vt::test::Run("dd if='" + part + "' of='" + disk + "' bs=512 seek=" + std::to_string(lba) +
                       " conv=notrunc status=none");
}

// Entry `to` of the primary GPT becomes a copy of entry 0; both CRCs are made to match again.
void CopyGptEntry(const std::string& disk, uint32_t to) {
  // The GPT header is in sector 1. `to` must be below the entry count stored there, as the copy
  // below writes into the array without a check.
  std::vector<uint8_t> header = vt::test::ReadBytes(disk, 512, 92);
  const uint64_t entries_lba = volume::table::Le64(&header[72]);
  const uint32_t count = volume::table::Le32(&header[80]), size = volume::table::Le32(&header[84]);
  std::vector<uint8_t> entries = vt::test::ReadBytes(disk, entries_lba * 512, count * size);
  std::copy_n(entries.begin(), size, entries.begin() + to * size);
  vt::test::Patch(disk, entries_lba * 512, entries);
  auto set32 = [&](size_t at, uint32_t v) {
    std::vector<uint8_t> b = vt::test::Le32Bytes(v);
    std::copy(b.begin(), b.end(), header.begin() + at);
  };
  // The order matters: the header's checksum covers the one of the entries, so that is stored
  // first. The header's own checksum field must be zero while it is computed, hence the set32(16,
  // 0) in between.
  set32(88, volume::table::Crc32(entries.data(), entries.size()));
  set32(16, 0);
  set32(16, volume::table::Crc32(header.data(), volume::table::Le32(&header[12])));
  vt::test::Patch(disk, 512, header);
}

// Tables that describe one volume more than once: each partition that overlaps an earlier one is
// listed, but only the first is opened, so the volume is indexed and watched once.
TEST_F(DiskListTest, APartitionOverlappingAnEarlierOneIsListedButNotOpened) {
  std::string ntfs = Image("ntfs.img"), fat = Image("fat.img");
  ASSERT_TRUE(vt::test::MakeNtfsImage(ntfs, 4));
  ASSERT_TRUE(vt::test::Run("rm -f '" + fat + "' && mkfs.fat -C '" + fat + "' 2048"));

  // An MBR: 1 holds NTFS; 2 ends a sector earlier; 3 starts inside 1; 4 holds FAT on its own.
  std::string mbr = Image("mbr.img");
  ASSERT_TRUE(vt::test::MakePartitionedImage(
      mbr, 16,
      "label: dos\\nstart=2048, size=8192, type=7\\nstart=10240, size=1024\\n"
      "start=11264, size=1024\\nstart=12288, size=4096, type=6\\n"));
  ASSERT_TRUE(PlaceVolume(ntfs, mbr, 2048) && PlaceVolume(fat, mbr, 12288));
  // The script lays out four separate partitions; the overlaps are made here, in the table only.
  // Entries start at 0x1BE and take 16 bytes, with the first sector at +8 and the sector count at
  // +12. Partition 1 covers 2048 to 10239, so 2 becomes 2048 to 10238 and 3 becomes 6144 to 10239,
  // both inside it. Neither equals it, so comparing for identical extents would not catch them.
  vt::test::Patch(mbr, 0x1BE + 16 + 8, vt::test::Le32Bytes(2048));
  vt::test::Patch(mbr, 0x1BE + 16 + 12, vt::test::Le32Bytes(8191));
  vt::test::Patch(mbr, 0x1BE + 32 + 8, vt::test::Le32Bytes(6144));
  vt::test::Patch(mbr, 0x1BE + 32 + 12, vt::test::Le32Bytes(4096));

  // A GPT whose 128 entries all describe one NTFS volume.
  std::string gpt = Image("gpt.img");
  ASSERT_TRUE(vt::test::MakePartitionedImage(gpt, 8, "label: gpt\\nstart=2048, size=8192\\n"));
  ASSERT_TRUE(PlaceVolume(ntfs, gpt, 2048));
  for (uint32_t e = 1; e < 128; ++e) CopyGptEntry(gpt, e);

  SourcesInPlace in_place(ImagesOnly({mbr, gpt}));
  OwnedObjects objects;
  CreateDiskObjects(objects.list);
  ASSERT_EQ(objects.list.Count(), 4 + 128);
  std::vector<int> opened;
  for (int i = 0; i < objects.list.Count(); ++i) {
    if (objects[i]->Opened()) {
      opened.push_back(i);
      continue;
    }
    EXPECT_EQ(objects[i]->FileSystem, 0) << i;
    EXPECT_EQ(objects[i]->Label, kAccessDenied) << i;
    EXPECT_EQ(objects[i]->Watcher(), nullptr) << i;
  }
  // Indexes 0 to 3 are the MBR partitions and 4 to 131 the GPT entries. Entry 4 covers the same
  // sector range as entry 0 and is opened all the same, since overlap counts only within one disk.
  EXPECT_EQ(opened, (std::vector<int>{0, 3, 4}));
  EXPECT_EQ(objects[0]->FileSystem, kKindNtfs);
  EXPECT_EQ(objects[0]->VolumeName, base::FromUtf8(mbr + "#1"));
  EXPECT_NE(objects[3]->FileSystem, kKindNone);
  EXPECT_EQ(objects[3]->VolumeName, base::FromUtf8(mbr + "#4"));
  EXPECT_EQ(objects[4]->FileSystem, kKindNtfs);
  EXPECT_EQ(objects[4]->VolumeName, base::FromUtf8(gpt + "#1"));
}

TEST(DrivePath, IsTheMountPointWithoutTrailingSlashButRootStays) {
  EXPECT_EQ(DrivePathOf("/media/usb"), u"/media/usb");
  EXPECT_EQ(DrivePathOf("/media/usb/"), u"/media/usb");
  // Cutting this slash too would leave the empty string, which stands for a volume that is not
  // mounted.
  EXPECT_EQ(DrivePathOf("/"), u"/");
  EXPECT_EQ(DrivePathOf(""), u"");
}

}  // namespace
}  // namespace vt::engine
