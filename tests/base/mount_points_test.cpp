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

}  // namespace
}  // namespace vt::base
