#include "platform/volume/volume_list.h"

#include <algorithm>
#include <map>

#include "base/mount_points.h"
#include "platform/volume/sysfs.h"

namespace vt::volume {

using base::MountEntry;

namespace {

// How deep device-mapper and md devices may stack on each other (LVM on LUKS on md...).
constexpr int kMaxStackDepth = 8;

// Where each partition and each whole disk of the kept drives lies, by sysfs name.
using ExtentMap = std::map<std::string, DiskExtent>;

bool HasHolders(const std::string& dir) {
  return !sysfs::List(dir + "/holders").empty();
}

// The device's mount point: by device number, else through a FUSE mount that names its node.
std::string MountPointOfDevice(const std::string& dir, const std::string& node,
                               const std::vector<MountEntry>& mounts) {
  std::optional<std::string> dev = sysfs::ReadLine(dir + "/dev");
  uint32_t major = 0, minor = 0;
  std::string mount_point;
  if (dev && base::ParseDeviceNumber(*dev, major, minor))
    mount_point = base::MountPointOf(mounts, major, minor);
  return mount_point.empty() ? base::FuseMountPointOf(mounts, node) : mount_point;
}

// Resolves a stacked device's members down to partitions and disks of the kept drives.
void CollectMembers(const DriveSources& sources, const ExtentMap& map, const std::string& name,
                    int depth, std::vector<DiskExtent>& out) {
  if (depth > kMaxStackDepth) return;
  for (const std::string& slave : sysfs::List(sources.sys_block + "/" + name + "/slaves")) {
    auto it = map.find(slave);
    if (it != map.end()) {
      if (std::find(out.begin(), out.end(), it->second) == out.end()) out.push_back(it->second);
    } else {
      CollectMembers(sources, map, slave, depth + 1, out);
    }
  }
}

VolumeInfo DeviceVolume(const DriveSources& sources, const std::string& name,
                        const std::string& dir, const std::vector<MountEntry>& mounts) {
  VolumeInfo v;
  v.name = v.path = sysfs::DevicePath(sources.dev, name);
  v.mount_point = MountPointOfDevice(dir, v.path, mounts);
  return v;
}

// The volumes of a partition table read by our own parser, as windows of the drive's own file
// (an image, or a loop device without partition devices of its own).
void AddLayoutVolumes(const DriveInfo& d, const std::string& name, const DriveLayout& layout,
                      std::vector<VolumeInfo>& out) {
  for (const PartitionEntry& p : layout.partitions) {
    if (p.number == 0) continue;
    VolumeInfo v;
    v.name = ImageVolumeName(name, p, layout.style);
    v.path = d.path;
    v.offset = p.offset;
    v.length = p.length;
    v.extents.push_back({d.number, p.offset, p.length});
    out.push_back(std::move(v));
  }
}

// A whole loop device set up without partition scanning: a table on it is read by our own
// parser and its partitions are windows of the loop device; else it is one volume. Either way
// its volumes are named after `name`, as a registered image's are.
void AddWholeLoopVolumes(const DriveInfo& d, const std::string& name, VolumeInfo whole,
                         std::vector<VolumeInfo>& out) {
  DriveLayout layout = KnownLayout(d);
  if (layout.style == TableStyle::kMbr || layout.style == TableStyle::kGpt) {
    AddLayoutVolumes(d, name, layout, out);
    return;
  }
  whole.name = name;
  out.push_back(std::move(whole));
}

// Adds the disk's own volumes and records where the disk and each of its partitions lie. A loop
// device's volumes are named after `loop_name`; other disks' after their devices.
void AddDiskVolumes(const DriveInfo& d, const std::string& loop_name, const DriveSources& sources,
                    const std::vector<MountEntry>& mounts, ExtentMap& map,
                    std::vector<VolumeInfo>& out) {
  std::string dir = sources.sys_block + "/" + d.name;
  std::vector<sysfs::Partition> parts = sysfs::Partitions(dir);
  const bool loop = !loop_name.empty();
  map[d.name] = {d.number, 0, d.size};
  for (const sysfs::Partition& p : parts) map[p.name] = {d.number, p.start, p.size};
  if (parts.empty() && !HasHolders(dir)) {
    VolumeInfo whole = DeviceVolume(sources, d.name, dir, mounts);
    whole.extents.push_back({d.number, 0, d.size});
    if (loop)
      AddWholeLoopVolumes(d, loop_name, std::move(whole), out);
    else
      out.push_back(std::move(whole));
  }
  for (const sysfs::Partition& p : parts) {
    std::string part_dir = dir + "/" + p.name;
    if (HasHolders(part_dir)) continue;
    out.push_back(DeviceVolume(sources, p.name, part_dir, mounts));
    out.back().extents.push_back({d.number, p.start, p.size});
    if (loop) out.back().name = loop_name + "#" + std::to_string(p.number);
  }
}

void AddStackedVolumes(const DriveSources& sources, const ExtentMap& map,
                       const std::vector<MountEntry>& mounts, std::vector<VolumeInfo>& out) {
  std::vector<std::string> names = sysfs::List(sources.sys_block);
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return DeviceNameLess(a, b); });
  for (const std::string& name : names) {
    std::string dir = sources.sys_block + "/" + name;
    if (map.count(name) || HasHolders(dir)) continue;
    std::vector<DiskExtent> extents;
    CollectMembers(sources, map, name, 0, extents);
    if (extents.empty()) continue;
    out.push_back(DeviceVolume(sources, name, dir, mounts));
    out.back().extents = std::move(extents);
  }
}

// What a loop device's volumes are named after: its backing file, with the device's name added
// when an earlier loop device or a registered image has the same file, so that names stay unique.
std::string LoopName(const std::vector<DriveInfo>& drives, const DriveInfo& d) {
  if (d.backing_file.empty()) return {};
  for (const DriveInfo& other : drives) {
    if (&other == &d) continue;
    bool earlier_loop = !other.image && other.number < d.number;
    if ((earlier_loop && other.backing_file == d.backing_file) ||
        (other.image && other.name == d.backing_file))
      return d.backing_file + " (" + d.name + ")";
  }
  return d.backing_file;
}

void AddImageVolumes(const DriveInfo& d, std::vector<VolumeInfo>& out) {
  std::unique_ptr<Volume> disk = Volume::Open(d.path);
  if (disk) AddLayoutVolumes(d, d.name, ReadDriveLayout(*disk, d.sector_size), out);
}

}  // namespace

std::string ImageVolumeName(const std::string& image, const PartitionEntry& partition,
                            TableStyle style) {
  if (style == TableStyle::kWholeDisk) return image;
  return image + "#" + std::to_string(partition.number);
}

std::vector<VolumeInfo> ListVolumes(const std::vector<DriveInfo>& drives,
                                    const DriveSources& sources) {
  std::vector<MountEntry> mounts = base::ReadMountInfo(sources.mountinfo);
  std::vector<VolumeInfo> volumes;
  ExtentMap map;
  for (const DriveInfo& d : drives)
    if (!d.image) AddDiskVolumes(d, LoopName(drives, d), sources, mounts, map, volumes);
  AddStackedVolumes(sources, map, mounts, volumes);
  for (const DriveInfo& d : drives)
    if (d.image) AddImageVolumes(d, volumes);
  return volumes;
}

}  // namespace vt::volume
