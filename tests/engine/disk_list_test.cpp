#include <gtest/gtest.h>

#include <memory>

#include "engine/boot_sector.h"
#include "engine/disk_objects.h"
#include "engine/hard_disk.h"
#include "platform/volume/disk_image.h"
#include "platform/volume/fake_sysfs.h"

namespace vt::engine {
namespace {

using volume::DiskExtent;
using volume::VolumeInfo;

// Puts drive sources in place for one test and takes them away again.
class SourcesInPlace {
 public:
  explicit SourcesInPlace(const volume::DriveSources& sources) {
    volume::OverrideDriveSources(&sources);
  }
  ~SourcesInPlace() { volume::OverrideDriveSources(nullptr); }
};

// Frees the volume objects of a list, as the main window does when it closes.
struct OwnedObjects {
  ~OwnedObjects() {
    for (int i = 0; i < list.Count(); ++i) delete static_cast<TDiskObject*>(list.Objects(i));
  }
  TDiskObject* operator[](int i) const { return static_cast<TDiskObject*>(list.Objects(i)); }
  base::StringList list;
};

TEST(FindPartitionVolume, MatchesOnlyAnExtentOfThatDiskStartAndExactLength) {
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
  const Case cases[] = {
      {0, 1024, 4096, u"/dev/sda1"}, {0, 1024, 4095, nullptr},  {0, 1024, 4097, nullptr},
      {0, 0, 4096, nullptr},         {1, 1024, 4096, nullptr},  {1, 1024, 8192, u"/dev/md0"},
      {2, 0, 8192, u"/dev/md0"},     {-1, 1024, 4096, nullptr}, {3, 0, 8192, nullptr},
  };
  for (const Case& c : cases) {
    base::String name = u"unchanged";
    EXPECT_EQ(FindPartitionVolume(volumes, c.disk, c.offset, c.length, name), c.name != nullptr);
    EXPECT_EQ(name, c.name ? c.name : u"unchanged") << c.disk << " " << c.offset;
  }
}

class DiskListTest : public ::testing::Test {
 protected:
  std::string Image(const std::string& name) const { return dir_.File(name); }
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
  ASSERT_TRUE(vt::test::Run("rm -f '" + whole + "' && mkfs.fat -C '" + whole + "' 1024"));
  SourcesInPlace in_place(ImagesOnly({parted, Image("missing.img"), whole}));

  std::unique_ptr<TDiskList> disks = BuildDiskList();
  ASSERT_EQ(disks->Count(), 3);
  const THardDisk& first = *(*disks)[0];
  EXPECT_EQ(first.MediaType, kMediaFixed);
  ASSERT_EQ(first.Partitions.Count(), 3);  // the extended container gets no record
  const uint32_t numbers[] = {1, 5, 6};
  for (int i = 0; i < 3; ++i) {
    const TDiskPartition& p = *first.Partitions[i];
    EXPECT_EQ(p.PartitionNumber, numbers[i]);
    EXPECT_EQ(p.VolumeName, base::FromUtf8(parted + "#" + std::to_string(numbers[i])));
  }
  EXPECT_EQ(first.Partitions[1]->StartingOffset, 6144u * 512);
  EXPECT_EQ(first.Partitions[1]->PartitionLength, 4096u * 512);

  EXPECT_EQ((*disks)[1]->MediaType, 0);
  EXPECT_EQ((*disks)[1]->Partitions.Count(), 0);
  const THardDisk& last = *(*disks)[2];
  EXPECT_EQ(last.Number, 2);
  EXPECT_EQ(last.MediaType, kMediaFixed);
  ASSERT_EQ(last.Partitions.Count(), 1);
  EXPECT_EQ(last.Partitions[0]->VolumeName, base::FromUtf8(whole));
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
  ASSERT_TRUE(vt::test::MakeNtfsImage(dev + "/dm-0", 4, "-L Spanned"));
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
  ASSERT_EQ(objects.list.Count(), 2);
  EXPECT_EQ(objects[0]->VolumeName, base::FromUtf8(dev + "/dm-0"));
  EXPECT_EQ(objects[0]->FileSystem, kKindNtfs);
  EXPECT_EQ(objects[0]->MediaType, kMediaFixed);
  EXPECT_EQ(objects.list[0], u"");
  EXPECT_EQ(objects[1]->VolumeName, base::FromUtf8(dev + "/sda2"));
  EXPECT_EQ(objects[1]->DrivePath, u"/media/second");
  EXPECT_EQ(objects.list[1], u"/media/second");
  EXPECT_EQ(objects[1]->Label, kAccessDenied);
}

TEST(DrivePath, IsTheMountPointWithoutTrailingSlashButRootStays) {
  EXPECT_EQ(DrivePathOf("/media/usb"), u"/media/usb");
  EXPECT_EQ(DrivePathOf("/media/usb/"), u"/media/usb");
  EXPECT_EQ(DrivePathOf("/"), u"/");
  EXPECT_EQ(DrivePathOf(""), u"");
}

}  // namespace
}  // namespace vt::engine
