#include "base/mount_points.h"

#include <gtest/gtest.h>

namespace vt::base {
namespace {

TEST(MountInfo, FirstWholeMountWinsOverBindMountsAndEscapesAreDecoded) {
  std::vector<MountEntry> mounts = ParseMountInfo(
      "40 1 8:17 /data /srv/a rw - ext4 /dev/sdb1 rw\n"
      "41 1 8:17 / /media/tab\\011and\\134back rw - ext4 /dev/sdb1 rw\n"
      "42 1 8:17 / /second rw - ext4 /dev/sdb1 rw\n"
      "43 1 8:33 /x /only/bind rw - ext4 /dev/sdc1 rw\n"
      "44 1 bad / /bad rw - ext4 /dev/sdd rw\n"
      "45 1 8:49\n");
  EXPECT_EQ(mounts.size(), 4u);
  EXPECT_EQ(MountPointOf(mounts, 8, 17), "/media/tab\tand\\back");
  EXPECT_EQ(MountPointOf(mounts, 8, 33), "/only/bind");
  EXPECT_EQ(MountPointOf(mounts, 8, 49), "");
}

// A FUSE file system has a device number of its own: only a source that names the device
// node ties it to the device. Other mounts are never matched by their source.
TEST(MountInfo, AFuseMountIsFoundByTheDeviceItsSourceNames) {
  std::vector<MountEntry> mounts = ParseMountInfo(
      "50 1 0:41 / /media/fat rw shared:7 - fuse.fusefat /dev/loop1 rw\n"
      "51 1 0:42 / /media/plain rw - fuse.fusefat fusefat rw\n"
      "52 1 7:2 /sub /media/part rw - fuseblk /dev/loop2 rw\n"
      "53 1 0:44 / /media/tmp rw - tmpfs /dev/loop3 rw\n"
      "54 1 0:45 / /media/my\\040fat rw - fuse /dev/loop4 rw\n"
      "55 1 0:46 / /media/img rw - fuseblk /vt-no-such/image.img rw\n");
  ASSERT_EQ(mounts.size(), 6u);
  EXPECT_EQ(mounts[0].id, 50u);
  EXPECT_EQ(mounts[0].fs_type, "fuse.fusefat");
  EXPECT_EQ(mounts[0].source, "/dev/loop1");
  struct Case {
    const char* device;
    const char* mount_point;
  };
  const Case cases[] = {
      {"/dev/loop1", "/media/fat"}, {"/dev/loop2", "/media/part"},
      {"/dev/loop3", ""},           {"/dev/loop4", "/media/my fat"},
      {"/dev/loop9", ""},           {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FuseMountPointOf(mounts, c.device), c.mount_point) << c.device;
  // An image file is no block device: its mount is the FUSE mount that names it.
  const MountEntry* image = FindDeviceMount(mounts, "/vt-no-such/image.img");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->id, 55u);
  EXPECT_EQ(FindDeviceMount(mounts, "/vt-no-such/other.img"), nullptr);
}

}  // namespace
}  // namespace vt::base
