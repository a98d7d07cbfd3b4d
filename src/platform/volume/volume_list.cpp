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

std::string MountPointOfDevice(const std::string& dir, const std::vector<MountEntry>& mounts) {
  std::optional<std::string> dev = sysfs::ReadLine(dir + "/dev");
  if (!dev) return {};
  uint32_t major = 0, minor = 0;
  if (!base::ParseDeviceNumber(*dev, major, minor)) return {};
  return base::MountPointOf(mounts, major, minor);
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
  v.mount_point = MountPointOfDevice(dir, mounts);
  return v;
}

// Adds the disk's own volumes and records where the disk and each of its partitions lie.
void AddDiskVolumes(const DriveInfo& d, const DriveSources& sources,
                    const std::vector<MountEntry>& mounts, ExtentMap& map,
                    std::vector<VolumeInfo>& out) {
  std::string dir = sources.sys_block + "/" + d.name;
  std::vector<sysfs::Partition> parts = sysfs::Partitions(dir);
  map[d.name] = {d.number, 0, d.size};
  for (const sysfs::Partition& p : parts) map[p.name] = {d.number, p.start, p.size};
  if (parts.empty() && !HasHolders(dir)) {
    out.push_back(DeviceVolume(sources, d.name, dir, mounts));
    out.back().extents.push_back({d.number, 0, d.size});
  }
  for (const sysfs::Partition& p : parts) {
    std::string part_dir = dir + "/" + p.name;
    if (HasHolders(part_dir)) continue;
    out.push_back(DeviceVolume(sources, p.name, part_dir, mounts));
    out.back().extents.push_back({d.number, p.start, p.size});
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

void AddImageVolumes(const DriveInfo& d, std::vector<VolumeInfo>& out) {
  std::unique_ptr<Volume> disk = Volume::Open(d.path);
  if (!disk) return;
  DriveLayout layout = ReadDriveLayout(*disk, d.sector_size);
  for (const PartitionEntry& p : layout.partitions) {
    if (p.number == 0) continue;
    VolumeInfo v;
    v.name = ImageVolumeName(d.name, p, layout.style);
    v.path = d.path;
    v.offset = p.offset;
    v.length = p.length;
    v.extents.push_back({d.number, p.offset, p.length});
    out.push_back(std::move(v));
  }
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
    if (!d.image) AddDiskVolumes(d, sources, mounts, map, volumes);
  AddStackedVolumes(sources, map, mounts, volumes);
  for (const DriveInfo& d : drives)
    if (d.image) AddImageVolumes(d, volumes);
  return volumes;
}

}  // namespace vt::volume
