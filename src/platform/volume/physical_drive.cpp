#include "platform/volume/physical_drive.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

#include "base/debug_output.h"
#include "base/invoking_user.h"
#include "platform/volume/handed_devices.h"
#include "platform/volume/image_access.h"
#include "platform/volume/sysfs.h"

namespace vt::volume {

namespace {

std::mutex sources_mutex;
std::optional<DriveSources> override_sources;

}  // namespace

// Optical drives (SCSI type 5) and floppies hold no disk of their own; devices without a
// "device" link are virtual (loop, RAM, zram, device-mapper, md) and are volumes, not drives.
bool IsPhysicalDisk(const std::string& sys_block, const std::string& name) {
  std::string dir = sys_block + "/" + name;
  for (std::string_view prefix : {"loop", "ram", "zram", "sr", "fd", "dm-", "md"})
    if (name.starts_with(prefix)) return false;
  if (!sysfs::Exists(dir + "/device")) return false;
  return sysfs::ReadLine(dir + "/device/type").value_or("") != "5";
}

std::string BackingFile(const std::string& sys_block, const std::string& name) {
  if (!name.starts_with("loop")) return {};
  return sysfs::ReadLine(sys_block + "/" + name + "/loop/backing_file").value_or("");
}

namespace {

// The device nodes of a disk and of its partitions.
std::vector<std::string> DiskNodes(const DriveSources& sources, const DriveInfo& info) {
  std::vector<std::string> nodes{info.path};
  for (const sysfs::Partition& p : sysfs::Partitions(info.sys_dir))
    nodes.push_back(sysfs::DevicePath(sources.dev, p.name));
  return nodes;
}

// What udev's database says of a device this process may not read: whether it holds a
// partition table, NTFS or FAT. None where there is no database (a container): nothing tells.
std::optional<bool> UdevSaysDiskContent(const std::string& sys_dir) {
  std::optional<std::string> dev = sysfs::ReadLine(sys_dir + "/dev");
  if (!dev) return std::nullopt;
  std::ifstream in("/run/udev/data/b" + *dev);
  if (!in) return std::nullopt;
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("E:ID_PART_TABLE_TYPE=") || line == "E:ID_FS_TYPE=ntfs" ||
        line == "E:ID_FS_TYPE=vfat")
      return true;
  }
  return false;
}

// A loop device is a disk when it holds a partition table, or NTFS or FAT on the whole device.
// The read-only images that package systems mount through loop devices by the dozen hold
// neither, and are left out. One this process may not open counts as the helper's listing says,
// else as udev's database says; where neither is there it is kept, so that it shows as a volume
// that cannot be read rather than not at all. One that cannot be read at all is left out.
bool HoldsDiskContent(const DriveSources& sources, const DriveInfo& info) {
  if (HelperListed()) {
    std::vector<std::string> nodes = DiskNodes(sources, info);
    for (const GivenVolume& v : GivenVolumes())
      if (std::find(nodes.begin(), nodes.end(), v.device) != nodes.end()) return true;
  }
  if (::access(info.path.c_str(), R_OK) != 0 && (errno == EACCES || errno == EPERM))
    return !HelperListed() && UdevSaysDiskContent(info.sys_dir).value_or(true);
  std::unique_ptr<Volume> disk = Volume::Open(info.path);
  if (!disk) return false;
  DriveLayout layout = ReadDriveLayout(*disk, info.sector_size);
  if (layout.style == TableStyle::kMbr || layout.style == TableStyle::kGpt) return true;
  if (layout.style != TableStyle::kWholeDisk) return false;
  std::optional<FileSystemInfo> fs = ProbeFileSystem(*disk);
  return fs && (fs->name == "NTFS" || fs->name.starts_with("FAT"));
}

DriveInfo DiskInfo(const DriveSources& sources, const std::string& name) {
  std::string dir = sources.sys_block + "/" + name;
  DriveInfo info;
  info.name = name;
  info.path = sysfs::DevicePath(sources.dev, name);
  info.sys_dir = dir;
  info.removable = sysfs::ReadNumber(dir + "/removable").value_or(0) != 0;
  uint64_t sector = sysfs::ReadNumber(dir + "/queue/logical_block_size").value_or(512);
  info.sector_size = sector >= 512 && sector <= 65536 ? static_cast<uint32_t>(sector) : 512;
  uint64_t units = sysfs::ReadNumber(dir + "/size").value_or(0);
  info.size = units <= UINT64_MAX / 512 ? units * 512 : 0;
  return info;
}

// Splits `s` into runs of digits and of other characters.
std::vector<std::string_view> Runs(std::string_view s) {
  std::vector<std::string_view> runs;
  size_t i = 0;
  while (i < s.size()) {
    bool digit = std::isdigit(static_cast<unsigned char>(s[i]));
    size_t j = i;
    while (j < s.size() && bool(std::isdigit(static_cast<unsigned char>(s[j]))) == digit) ++j;
    runs.push_back(s.substr(i, j - i));
    i = j;
  }
  return runs;
}

std::string_view StripZeros(std::string_view s) {
  while (s.size() > 1 && s[0] == '0') s.remove_prefix(1);
  return s;
}

// The descriptor path of an image opened for the invoking user, once per process; empty when
// refused.
std::string OpenedForUser(uid_t uid, const std::string& image) {
  static std::mutex opened_mutex;
  static std::map<std::string, std::string> opened;
  std::lock_guard<std::mutex> hold(opened_mutex);
  auto it = opened.find(image);
  if (it != opened.end()) return it->second;
  // Held open for the process's life: every later open of the image goes through it.
  int fd = OpenReadOnlyAs(uid, image);
  std::string path = fd >= 0 ? "/proc/self/fd/" + std::to_string(fd) : std::string();
  if (fd < 0) {
    std::string line = "The disk image " + image +
                       " is refused: the user who started the "
                       "program may not read it";
    base::DebugOutput(line);
    std::fprintf(stderr, "Vell Tarvik: %s.\n", line.c_str());
  }
  opened.emplace(image, path);
  return path;
}

}  // namespace

DriveSources SystemDriveSources() {
  DriveSources sources;
  const char* images = std::getenv(kDiskImagesVariable);
  if (!images) return sources;
  std::optional<uid_t> user = base::InvokingUser();
  for (const std::string& image : SplitImageList(images)) {
    std::string path = user ? OpenedForUser(*user, image) : image;
    if (path.empty()) {
      sources.refused_images.push_back(image);
      continue;
    }
    sources.images.push_back(path);
    sources.image_names.push_back(image);
  }
  return sources;
}

DriveSources CurrentDriveSources() {
  std::lock_guard<std::mutex> hold(sources_mutex);
  return override_sources ? *override_sources : SystemDriveSources();
}

void OverrideDriveSources(const DriveSources* sources) {
  std::lock_guard<std::mutex> hold(sources_mutex);
  if (sources)
    override_sources = *sources;
  else
    override_sources.reset();
}

std::vector<std::string> SplitImageList(std::string_view text) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(":\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view item = text.substr(start, end - start);
    if (!item.empty() && item.back() == '\r') item.remove_suffix(1);
    if (!item.empty()) items.emplace_back(item);
    start = end + 1;
  }
  return items;
}

bool DeviceNameLess(std::string_view a, std::string_view b) {
  std::vector<std::string_view> ra = Runs(a), rb = Runs(b);
  for (size_t i = 0; i < ra.size() && i < rb.size(); ++i) {
    std::string_view x = ra[i], y = rb[i];
    bool x_digit = std::isdigit(static_cast<unsigned char>(x[0]));
    bool y_digit = std::isdigit(static_cast<unsigned char>(y[0]));
    if (x_digit != y_digit) return x_digit;
    if (x_digit) {
      x = StripZeros(x);
      y = StripZeros(y);
    }
    if (x.size() != y.size()) return x.size() < y.size();
    if (x != y) return x < y;
  }
  if (ra.size() != rb.size()) return ra.size() < rb.size();
  return a < b;
}

bool DisksReadable(const DriveSources& sources) {
  for (const std::string& name : sysfs::List(sources.sys_block)) {
    if (!IsPhysicalDisk(sources.sys_block, name) && BackingFile(sources.sys_block, name).empty())
      continue;
    std::string path = sysfs::DevicePath(sources.dev, name);
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) return false;
  }
  return true;
}

std::vector<DriveInfo> ListPhysicalDrives(const DriveSources& sources) {
  // Each device's backing file is read once: a loop device detached while the list is made is
  // then left out, never listed as a disk without its file.
  std::vector<std::pair<std::string, std::string>> names;  // name, backing file
  for (const std::string& name : sysfs::List(sources.sys_block)) {
    std::string backing = BackingFile(sources.sys_block, name);
    if (!backing.empty() || IsPhysicalDisk(sources.sys_block, name))
      names.emplace_back(name, std::move(backing));
  }
  std::sort(names.begin(), names.end(),
            [](const auto& a, const auto& b) { return DeviceNameLess(a.first, b.first); });
  std::vector<DriveInfo> drives;
  for (auto& [name, backing] : names) {
    DriveInfo info = DiskInfo(sources, name);
    info.backing_file = std::move(backing);
    if (!info.backing_file.empty() && !HoldsDiskContent(sources, info)) continue;
    drives.push_back(std::move(info));
  }
  for (size_t i = 0; i < sources.images.size(); ++i) {
    DriveInfo info;
    info.path = sources.images[i];
    info.name = i < sources.image_names.size() ? sources.image_names[i] : info.path;
    info.image = true;
    drives.push_back(std::move(info));
  }
  for (size_t i = 0; i < drives.size(); ++i) drives[i].number = static_cast<int>(i);
  return drives;
}

DriveLayout LayoutWithoutReading(const DriveInfo& info) {
  DriveLayout layout;
  if (info.image) return layout;
  for (const sysfs::Partition& p : sysfs::Partitions(info.sys_dir))
    layout.partitions.push_back({p.number, p.start, p.size});
  if (layout.partitions.empty()) {
    for (const GivenVolume& v : GivenVolumes())
      if (v.device == info.path && v.number > 0)
        layout.partitions.push_back({v.number, v.offset, v.length});
  }
  if (!layout.partitions.empty()) {
    layout.style = TableStyle::kMbr;
    return layout;
  }
  layout.style = TableStyle::kWholeDisk;
  layout.partitions.push_back({1, 0, info.size});
  return layout;
}

namespace {

// The layout read from `disk`. A disk the helper serves whole is a window that ends where its
// file system does, which may be a few sectors before the device ends (mkfs.fat rounds down):
// the one volume on it still covers the device, as sysfs and the volume list say.
DriveLayout ReadLayout(const Volume& disk, const DriveInfo& info) {
  DriveLayout layout = ReadDriveLayout(disk, info.sector_size);
  if (disk.Served() && layout.style == TableStyle::kWholeDisk && info.size > disk.Length())
    layout.partitions[0].length = info.size;
  return layout;
}

}  // namespace

DriveLayout KnownLayout(const DriveInfo& info) {
  std::unique_ptr<Volume> disk = Volume::Open(info.path);
  if (disk) return ReadLayout(*disk, info);
  return LayoutWithoutReading(info);
}

PhysicalDrive::PhysicalDrive(DriveInfo info) : info_(std::move(info)) {
  disk_ = Volume::Open(info_.path);
  if (disk_ && info_.image) info_.size = disk_->Length();
}

uint8_t PhysicalDrive::MediaType() const {
  if (!disk_ && info_.image) return 0;
  return info_.removable ? kRemovableMedia : kFixedMedia;
}

DriveLayout PhysicalDrive::Layout() const {
  if (!disk_) return LayoutWithoutReading(info_);
  return ReadLayout(*disk_, info_);
}

}  // namespace vt::volume
