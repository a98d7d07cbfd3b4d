#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/volume/disk_image.h"
#include "platform/volume/fake_sysfs.h"
#include "platform/volume/image_access.h"
#include "platform/volume/physical_drive.h"
#include "platform/volume/volume_list.h"

namespace vt::volume {
namespace {

class DriveListTest : public ::testing::Test {
 protected:
  DriveListTest() : sys_(dir_) {
    sys_.Disk("sda", "8:0", 40960, false);
    sys_.Partition("sda", "sda1", 1, 2048, 4096, "8:1");
    sys_.Partition("sda", "sda2", 2, 6144, 8192, "8:2");
    sys_.Partition("sda", "sda3", 3, 14336, 8192, "8:3");
    sys_.Disk("sdb", "8:16", 8192, true);
    sys_.Disk("nvme0n1", "259:0", 20480, false);
    sys_.Partition("nvme0n1", "nvme0n1p1", 1, 2048, 8192, "259:1");
    sys_.Partition("nvme0n1", "nvme0n1p2", 2, 10240, 8192, "259:2");
    sys_.Disk("sdaa", "65:160", 16384, false);
    sys_.Disk("sr0", "11:0", 1000, true);
    sys_.Write("sr0/device/type", "5");
    sys_.Disk("loop0", "7:0", 1000, false, false);
    sys_.Disk("zram0", "253:0", 1000, false, false);
    // An LVM volume on sda2; md0 mirrored on nvme0n1p2 and all of sdaa; dm-1 on dm-2 on sda3.
    sys_.Disk("dm-0", "254:0", 8192, false, false);
    sys_.Stack("dm-0", "sda/sda2");
    sys_.Disk("md0", "9:0", 8192, false, false);
    sys_.Stack("md0", "nvme0n1/nvme0n1p2");
    sys_.Stack("md0", "sdaa");
    sys_.Disk("dm-2", "254:2", 8192, false, false);
    sys_.Stack("dm-2", "sda/sda3");
    sys_.Disk("dm-1", "254:1", 8192, false, false);
    sys_.Stack("dm-1", "dm-2");
    sys_.MountInfo(
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        "30 28 8:1 / /media/my\\040disk rw - vfat /dev/sda1 rw\n"
        "31 28 254:1 /sub /srv/bind rw - ext4 /dev/dm-1 rw\n"
        "32 28 254:1 / /mnt/lv rw - ext4 /dev/dm-1 rw\n"
        "garbage line\n");
  }

  vt::test::TempDir dir_;
  vt::test::FakeSysfs sys_;
};

TEST_F(DriveListTest, DrivesAreTheRealDisksInNameOrderThenTheImages) {
  sys_.Sources().images = {dir_.File("a.img"), dir_.File("missing.img")};
  ASSERT_TRUE(vt::test::Run("truncate -s 1M '" + dir_.File("a.img") + "'"));
  std::vector<DriveInfo> drives = ListPhysicalDrives(sys_.Sources());
  std::vector<std::string> names;
  for (const DriveInfo& d : drives) {
    EXPECT_EQ(d.number, static_cast<int>(names.size()));
    names.push_back(d.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"sda", "sdb", "nvme0n1", "sdaa", dir_.File("a.img"),
                                             dir_.File("missing.img")}));
  EXPECT_EQ(drives[0].path, "/dev/sda");
  EXPECT_EQ(drives[0].size, 40960u * 512);
  EXPECT_TRUE(drives[1].removable);
  EXPECT_FALSE(drives[0].removable);
  EXPECT_TRUE(drives[4].image);

  // The image opens and is a fixed disk; a missing image keeps its number but cannot be read.
  PhysicalDrive image(drives[4]);
  EXPECT_EQ(image.MediaType(), kFixedMedia);
  EXPECT_EQ(image.Info().size, 1u << 20);
  PhysicalDrive missing(drives[5]);
  EXPECT_EQ(missing.MediaType(), 0);
  EXPECT_TRUE(missing.Layout().partitions.empty());
}

TEST_F(DriveListTest, VolumesCarryTheirExtentsAndMountPoints) {
  std::vector<VolumeInfo> volumes = ListVolumes(ListPhysicalDrives(sys_.Sources()), sys_.Sources());
  struct Expected {
    std::string name;
    std::string mount;
    std::vector<DiskExtent> extents;
  };
  const uint64_t k = 512;
  const std::vector<Expected> expected = {
      {"/dev/sda1", "/media/my disk", {{0, 2048 * k, 4096 * k}}},
      {"/dev/sdb", "", {{1, 0, 8192 * k}}},
      {"/dev/nvme0n1p1", "", {{2, 2048 * k, 8192 * k}}},
      {"/dev/md0", "", {{2, 10240 * k, 8192 * k}, {3, 0, 16384 * k}}},
      {"/dev/dm-0", "", {{0, 6144 * k, 8192 * k}}},
      {"/dev/dm-1", "/mnt/lv", {{0, 14336 * k, 8192 * k}}},
  };
  ASSERT_EQ(volumes.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(volumes[i].name, expected[i].name);
    EXPECT_EQ(volumes[i].path, expected[i].name);
    EXPECT_EQ(volumes[i].mount_point, expected[i].mount);
    EXPECT_EQ(volumes[i].extents, expected[i].extents);
  }
}

TEST_F(DriveListTest, ImagePartitionsAreVolumesNamedByPathAndNumber) {
  std::string parted = dir_.File("parted.img");
  std::string whole = dir_.File("whole.img");
  ASSERT_TRUE(vt::test::MakePartitionedImage(
      parted, 8, "label: dos\\nsize=1MiB\\nsize=4MiB, type=5\\nDISK5: size=2MiB\\n"));
  ASSERT_TRUE(vt::test::Run("rm -f '" + whole + "' && mkfs.fat -C '" + whole + "' 1024"));
  DriveSources sources;
  sources.sys_block = dir_.File("nothing");
  sources.mountinfo = dir_.File("nothing");
  sources.images = {parted, whole};
  std::vector<VolumeInfo> volumes = ListVolumes(ListPhysicalDrives(sources), sources);
  ASSERT_EQ(volumes.size(), 3u);
  EXPECT_EQ(volumes[0].name, parted + "#1");
  EXPECT_EQ(volumes[1].name, parted + "#5");
  EXPECT_EQ(volumes[2].name, whole);
  EXPECT_EQ(volumes[1].path, parted);
  EXPECT_EQ(volumes[1].offset, 6144u * 512);
  EXPECT_EQ(volumes[1].length, 4096u * 512);
  EXPECT_EQ(volumes[1].extents, (std::vector<DiskExtent>{{0, 6144 * 512, 4096 * 512}}));
  EXPECT_EQ(volumes[2].extents, (std::vector<DiskExtent>{{1, 0, 1 << 20}}));
}

// Loop devices whose "device nodes" are files in a folder of our own: each one's content decides
// whether it is a drive, and its volumes are named after its backing file.
TEST(LoopDrives, OnlyThoseHoldingNtfsFatOrATableAreDrivesNamedAfterTheirBackingFile) {
  vt::test::TempDir dir;
  vt::test::FakeSysfs sys(dir);
  std::string dev = dir.File("dev");
  ASSERT_TRUE(vt::test::Run("mkdir -p '" + dev + "'"));
  sys.Sources().dev = dev;
  auto loop = [&](const std::string& name, const std::string& number, const std::string& backing) {
    sys.Disk(name, "7:" + number, 8192, false, false);
    if (!backing.empty()) sys.Write(name + "/loop/backing_file", backing);
  };
  // loop0: NTFS on the whole device, mounted through FUSE; loop1: a table without partition
  // devices; loop2: a table with them; loop3: no file system (a package system's image); loop4:
  // ext4 on the whole device; loop5: free, no backing file; loop6: backing file but unreadable;
  // loop7: the same file as loop0 once more, whose names must not be loop0's.
  ASSERT_TRUE(vt::test::MakeNtfsImage(dev + "/loop0", 4));
  ASSERT_TRUE(vt::test::MakePartitionedImage(dev + "/loop1", 4,
                                             "label: gpt\\nstart=2048, size=2048\\nstart=4096, size=2048\\n"));
  ASSERT_TRUE(vt::test::MakePartitionedImage(dev + "/loop2", 4, "label: dos\\nstart=2048, size=4096\\n"));
  ASSERT_TRUE(vt::test::Run("truncate -s 4M '" + dev + "/loop3' '" + dev + "/loop5'"));
  ASSERT_TRUE(vt::test::Run("mkfs.ext4 -q -F '" + dev + "/loop4' 4M"));
  ASSERT_TRUE(vt::test::Run("cp '" + dev + "/loop0' '" + dev + "/loop7'"));
  loop("loop0", "0", "/srv/images/stick ntfs.img");
  loop("loop1", "1", "/srv/images/gpt.img");
  loop("loop2", "2", "/srv/images/mbr.img");
  sys.Partition("loop2", "loop2p1", 1, 2048, 4096, "259:5");
  loop("loop3", "3", "/var/lib/snapd/snaps/core.snap");
  loop("loop4", "4", "/srv/images/linux.img");
  loop("loop5", "5", "");
  loop("loop6", "6", "/srv/images/gone.img");
  loop("loop7", "7", "/srv/images/stick ntfs.img");
  sys.MountInfo("40 28 0:41 / /media/stick rw - fuseblk " + dev + "/loop0 rw\n"
                "41 28 259:5 / /media/mbr rw - vfat /dev/loop2p1 rw\n");

  std::vector<DriveInfo> drives = ListPhysicalDrives(sys.Sources());
  ASSERT_EQ(drives.size(), 4u);
  EXPECT_EQ(drives[0].name, "loop0");
  EXPECT_EQ(drives[0].path, dev + "/loop0");
  EXPECT_EQ(drives[0].backing_file, "/srv/images/stick ntfs.img");
  EXPECT_EQ(drives[1].name, "loop1");
  EXPECT_EQ(drives[2].name, "loop2");
  EXPECT_EQ(drives[3].name, "loop7");

  std::vector<VolumeInfo> volumes = ListVolumes(drives, sys.Sources());
  const uint64_t k = 512;
  struct Expected {
    std::string name, path;
    uint64_t offset;
    std::string mount;
    DiskExtent extent;
  };
  const Expected expected[] = {
      {"/srv/images/stick ntfs.img", dev + "/loop0", 0, "/media/stick", {0, 0, 8192 * k}},
      {"/srv/images/gpt.img#1", dev + "/loop1", 2048 * k, "", {1, 2048 * k, 2048 * k}},
      {"/srv/images/gpt.img#2", dev + "/loop1", 4096 * k, "", {1, 4096 * k, 2048 * k}},
      {"/srv/images/mbr.img#1", dev + "/loop2p1", 0, "/media/mbr", {2, 2048 * k, 4096 * k}},
      {"/srv/images/stick ntfs.img (loop7)", dev + "/loop7", 0, "", {3, 0, 8192 * k}},
  };
  ASSERT_EQ(volumes.size(), std::size(expected));
  for (size_t i = 0; i < volumes.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(volumes[i].name, expected[i].name);
    EXPECT_EQ(volumes[i].path, expected[i].path);
    EXPECT_EQ(volumes[i].offset, expected[i].offset);
    EXPECT_EQ(volumes[i].mount_point, expected[i].mount);
    EXPECT_EQ(volumes[i].extents, std::vector<DiskExtent>{expected[i].extent});
  }
}

// Root started by a user reads only the images that user may read: through the descriptor the
// user's own open gave, under the image's own name. What the user may not read (a file in a
// folder closed to them, a device) is refused.
TEST(DiskImagesOfTheInvokingUser, AreOpenedWithThatUsersRights) {
  if (::geteuid() != 0) GTEST_SKIP() << "opening with another user's rights needs root";
  const uid_t nobody = 65534;
  vt::test::TempDir dir;
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  std::string open_folder = dir.File("open"), closed_folder = dir.File("closed");
  ::mkdir(open_folder.c_str(), 0755);
  ::mkdir(closed_folder.c_str(), 0700);
  std::string readable = open_folder + "/usb.img", hidden = closed_folder + "/secret.img";
  std::string unreadable = open_folder + "/private.img";
  for (const std::string& f : {readable, hidden, unreadable})
    ASSERT_TRUE(vt::test::Run("truncate -s 1M '" + f + "'"));
  ::chmod(readable.c_str(), 0644);
  ::chmod(hidden.c_str(), 0644);
  ::chmod(unreadable.c_str(), 0600);
  EXPECT_GE(OpenReadOnlyAs(nobody, readable), 0);
  EXPECT_LT(OpenReadOnlyAs(nobody, hidden), 0);
  EXPECT_LT(OpenReadOnlyAs(nobody, unreadable), 0);
  EXPECT_LT(OpenReadOnlyAs(nobody, "/dev/null-none"), 0);

  std::string list = readable + ":" + hidden + ":" + unreadable + ":/dev/mem";
  ::setenv(kDiskImagesVariable, list.c_str(), 1);
  ::setenv("PKEXEC_UID", std::to_string(nobody).c_str(), 1);
  DriveSources sources = SystemDriveSources();
  DriveSources again = SystemDriveSources();
  ::unsetenv("PKEXEC_UID");
  DriveSources own = SystemDriveSources();
  ::unsetenv(kDiskImagesVariable);
  ASSERT_EQ(sources.images.size(), 1u);
  EXPECT_TRUE(sources.images[0].starts_with("/proc/self/fd/"));
  EXPECT_EQ(sources.image_names, std::vector<std::string>{readable});
  EXPECT_EQ(again.images, sources.images);  // opened once
  sources.sys_block = sources.mountinfo = dir.File("nothing");
  std::vector<DriveInfo> drives = ListPhysicalDrives(sources);
  ASSERT_EQ(drives.size(), 1u);
  EXPECT_EQ(drives[0].name, readable);
  EXPECT_EQ(PhysicalDrive(drives[0]).Info().size, 1u << 20);
  // Started as root directly, the list is taken as it stands.
  EXPECT_EQ(own.images.size(), 4u);
}

TEST(DeviceNameOrder, DigitsByValueLettersByLength) {
  // Letter runs compare by length first, so sdz < sdaa, and so also nvme0n1 < sdaa.
  const std::vector<std::string> sorted = {"hda",     "sda",     "sdb",      "sdz",
                                           "nvme0n1", "nvme2n1", "nvme10n1", "sdaa",
                                           "sdab",    "mmcblk0", "mmcblk1",  "mmcblk1p1"};
  for (size_t i = 0; i < sorted.size(); ++i)
    for (size_t j = 0; j < sorted.size(); ++j)
      EXPECT_EQ(DeviceNameLess(sorted[i], sorted[j]), i < j) << sorted[i] << " " << sorted[j];
}

TEST(ImageList, SplitsAtColonsAndNewlines) {
  EXPECT_EQ(SplitImageList("/a.img:/b c.img\n/d.img\r\n::\n"),
            (std::vector<std::string>{"/a.img", "/b c.img", "/d.img"}));
  EXPECT_TRUE(SplitImageList("").empty());
}

}  // namespace
}  // namespace vt::volume
