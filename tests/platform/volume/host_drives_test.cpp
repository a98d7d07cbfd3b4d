// The machine's own disks: nothing about their content is assumed, only that the drive list, the
// volume list and the partition tables agree with each other.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "platform/volume/physical_drive.h"
#include "platform/volume/volume_list.h"

namespace vt::volume {
namespace {

DriveSources HostSources() {
  DriveSources sources;  // the machine's, without registered images
  return sources;
}

TEST(HostDrives, DrivesAreNumberedWithoutGapsAndLeaveOutVirtualDevicesButBackedLoops) {
  std::vector<DriveInfo> drives = ListPhysicalDrives(HostSources());
  std::set<std::string> names;
  for (size_t i = 0; i < drives.size(); ++i) {
    const DriveInfo& d = drives[i];
    EXPECT_EQ(d.number, static_cast<int>(i));
    EXPECT_TRUE(names.insert(d.name).second) << d.name;
    EXPECT_FALSE(d.image);
    for (const char* left_out : {"ram", "zram", "sr", "fd", "dm-", "md"})
      EXPECT_NE(d.name.rfind(left_out, 0), 0u) << d.name;
    // A loop device is a drive only with a backing file.
    EXPECT_EQ(d.name.rfind("loop", 0) == 0, !d.backing_file.empty()) << d.name;
    EXPECT_EQ(d.path, "/dev/" + d.name);
    EXPECT_GE(d.sector_size, 512u);
  }
}

TEST(HostDrives, VolumesLieOnTheDrivesAndAreListedOnce) {
  DriveSources sources = HostSources();
  std::vector<DriveInfo> drives = ListPhysicalDrives(sources);
  std::set<std::string> names;
  for (const VolumeInfo& v : ListVolumes(drives, sources)) {
    EXPECT_TRUE(names.insert(v.name).second) << v.name;
    EXPECT_FALSE(v.extents.empty()) << v.name;
    for (const DiskExtent& e : v.extents) {
      ASSERT_GE(e.disk, 0);
      ASSERT_LT(e.disk, static_cast<int>(drives.size()));
      EXPECT_LE(e.offset + e.length, drives[e.disk].size) << v.name;
    }
    if (!v.mount_point.empty()) {
      EXPECT_EQ(v.mount_point[0], '/') << v.name;
    }
  }
}

// Where the disks can be read, every partition our parser finds is one the kernel knows: some
// volume lies exactly on it.
TEST(HostDrives, ReadableDisksAgreeWithTheKernelsPartitions) {
  if (geteuid() != 0) GTEST_SKIP() << "raw disk reads need root";
  DriveSources sources = HostSources();
  std::vector<DriveInfo> drives = ListPhysicalDrives(sources);
  std::vector<VolumeInfo> volumes = ListVolumes(drives, sources);
  int read = 0;
  for (const DriveInfo& d : drives) {
    PhysicalDrive drive(d);
    if (!drive.Disk()) continue;
    ++read;
    EXPECT_TRUE(drive.MediaType() == kRemovableMedia || drive.MediaType() == kFixedMedia);
    for (const PartitionEntry& p : drive.Layout().partitions) {
      EXPECT_LE(p.offset + p.length, drive.Disk()->Length()) << d.name;
      if (p.number == 0) continue;
      DiskExtent extent{d.number, p.offset, p.length};
      bool found = false;
      for (const VolumeInfo& v : volumes)
        for (const DiskExtent& e : v.extents) found = found || e == extent;
      EXPECT_TRUE(found) << d.name << " partition " << p.number;
    }
  }
  if (read == 0) GTEST_SKIP() << "no disk of this machine can be read raw";
}

}  // namespace
}  // namespace vt::volume
