// "Physical drive N": the disks of /sys/block in a stable order (virtual, RAM, optical and floppy
// devices left out, and loop devices but those with a backing file that holds NTFS, FAT or a
// partition table), followed by the disk image files registered in the environment variable
// VT_DISK_IMAGES, numbered after the real disks.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/volume/partition_table.h"
#include "platform/volume/volume.h"

namespace vt::volume {

// Media types of a drive.
enum : uint8_t { kRemovableMedia = 11, kFixedMedia = 12 };

// Image files to be treated as further disks, separated by ':' or newlines.
inline constexpr char kDiskImagesVariable[] = "VT_DISK_IMAGES";

// Where drives, volumes and mounts are looked up. Tests point these at a tree of their own.
struct DriveSources {
  std::string sys_block = "/sys/block";
  std::string dev = "/dev";
  std::string mountinfo = "/proc/self/mountinfo";
  std::vector<std::string> images;          // the files read
  std::vector<std::string> image_names;     // the names shown, in the same order (none: the paths)
  std::vector<std::string> refused_images;  // named, but not to be read (see SystemDriveSources)
};

// This machine's sources, with the images named in VT_DISK_IMAGES. In a root process started by
// a user (pkexec, sudo) each image is opened once, with that user's rights (OpenReadOnlyAs), and
// read through its descriptor (/proc/self/fd/N) under its own name; an image that user may not
// read is refused (listed in refused_images), and named on standard error and in the debug
// output.
DriveSources SystemDriveSources();
// The sources in use: the machine's, unless a test has put its own in place.
DriveSources CurrentDriveSources();
// Puts `sources` in place for the whole process; null restores the machine's.
void OverrideDriveSources(const DriveSources* sources);

// Splits a list of image files at ':' and newlines, dropping empty items.
std::vector<std::string> SplitImageList(std::string_view text);

struct DriveInfo {
  int number = 0;
  std::string name;     // the block device's name in /sys/block, or the image path
  std::string path;     // the device node or the image file
  std::string sys_dir;  // the disk's folder in /sys/block; empty for images
  // A loop device's backing file, after which its volumes are named; empty for other drives.
  std::string backing_file;
  bool image = false;
  bool removable = false;
  uint32_t sector_size = 512;
  uint64_t size = 0;  // bytes, as sysfs gives it; 0 for images until opened
};

// True for a disk of its own (not loop, RAM, optical, floppy, device-mapper or md).
bool IsPhysicalDisk(const std::string& sys_block, const std::string& name);
// The file a loop device reads; empty for a free loop device or any other device.
std::string BackingFile(const std::string& sys_block, const std::string& name);

// True when this process may read every disk ListPhysicalDrives would consider (the real disks
// and the loop devices with a backing file), as root or a member of the disk group may.
bool DisksReadable(const DriveSources& sources);

// Every physical drive, numbered from 0 without gaps.
std::vector<DriveInfo> ListPhysicalDrives(const DriveSources& sources);

// The partitions of a disk this process may not read, learnt without reading it: the kernel's
// own (sysfs), else the windows the volume helper gives on it, else one volume on all of it.
DriveLayout LayoutWithoutReading(const DriveInfo& info);
// The drive's layout: read from the drive when it can be opened, else as above (images: none).
DriveLayout KnownLayout(const DriveInfo& info);

// An open physical drive. A disk this process may not read has no disk window; its layout is
// learnt without reading it. An image that cannot be read has media type 0 and no layout.
class PhysicalDrive {
 public:
  explicit PhysicalDrive(DriveInfo info);

  const DriveInfo& Info() const { return info_; }
  const Volume* Disk() const { return disk_.get(); }
  // kRemovableMedia or kFixedMedia; 0 when the drive cannot be read.
  uint8_t MediaType() const;
  DriveLayout Layout() const;

 private:
  DriveInfo info_;
  std::unique_ptr<Volume> disk_;
};

// Natural order of block device names: digit runs by value, letter runs by length first, so that
// sdz comes before sdaa and nvme2n1 before nvme10n1.
bool DeviceNameLess(std::string_view a, std::string_view b);

}  // namespace vt::volume
