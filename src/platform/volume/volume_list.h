// The volumes of the physical drives and the extents each one covers. A partition is a volume
// named by its device (/dev/sdb1); a device-mapper or md volume lies on one extent per member
// partition or disk; a partition of a registered image is named by the image path and partition
// number ("disk.img#2"), a whole image holding one file system by the image path alone. A loop
// device's volumes are named in the same way after its backing file; one whose partitions have no
// devices of their own is read like an image, through the loop device.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/volume/physical_drive.h"

namespace vt::volume {

struct DiskExtent {
  int disk = 0;  // physical drive number
  uint64_t offset = 0;
  uint64_t length = 0;

  bool operator==(const DiskExtent&) const = default;
};

struct VolumeInfo {
  std::string name;
  // The byte window that holds the volume: a device node, or an image file with an offset.
  std::string path;
  uint64_t offset = 0;
  std::optional<uint64_t> length;
  // The first mount point, empty when the volume is not mounted.
  std::string mount_point;
  std::vector<DiskExtent> extents;
};

// The volumes on `drives`. A partition or disk that is a member of a device-mapper or md volume
// is not a volume itself; the volume built on it is.
std::vector<VolumeInfo> ListVolumes(const std::vector<DriveInfo>& drives,
                                    const DriveSources& sources);

// The name of an image's partition as a volume.
std::string ImageVolumeName(const std::string& image, const PartitionEntry& partition,
                            TableStyle style);

}  // namespace vt::volume
