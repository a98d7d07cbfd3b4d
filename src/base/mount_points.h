// Mount points from /proc/self/mountinfo, found by the mounted device's number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vt::base {

struct MountEntry {
  uint64_t id = 0;  // the mount's own number: a file system mounted again gets a new one
  uint32_t major = 0;
  uint32_t minor = 0;
  std::string root;         // the folder of the file system mounted there; "/" for all of it
  std::string mount_point;  // unescaped
  std::string fs_type;      // "ext4", "fuseblk", "fuse.fusefat"...
  std::string source;       // what was mounted, as the file system names it; unescaped
};

// Parses "major:minor" as sysfs and mountinfo write a device number; false for anything else.
bool ParseDeviceNumber(std::string_view s, uint32_t& major, uint32_t& minor);

// Parses mountinfo text; malformed lines are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);
std::vector<MountEntry> ReadMountInfo(const std::string& file);

// The first mount of the whole file system on device major:minor, else the first bind mount of a
// part of it; empty when it is not mounted.
std::string MountPointOf(const std::vector<MountEntry>& mounts, uint32_t major, uint32_t minor);

// The same for a FUSE mount whose source names `device` (a FUSE file system gets a device number
// of its own, so only its source can tell which device it serves); empty when there is none.
std::string FuseMountPointOf(const std::vector<MountEntry>& mounts, const std::string& device);

// The mount of the device at `device_path`, as the two above find it: a block device by its
// number, anything else as the source of a FUSE mount. Null when it is not mounted.
const MountEntry* FindDeviceMount(const std::vector<MountEntry>& mounts,
                                  const std::string& device_path);

}  // namespace vt::base
