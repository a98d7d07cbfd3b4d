#include "engine/volume_read.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>

#include "platform/volume/sysfs.h"
#include "platform/volume/volume.h"

namespace vt::engine {

size_t ReadVolumeBytes(const volume::Volume* volume, void* buffer, size_t count, uint64_t offset) {
  if (!volume || !buffer) return 0;
  return volume->Read(buffer, count, offset);
}

namespace {

// For a loop device (or a partition of one), whether its backing file still reaches `end` bytes
// of the node: a loop device keeps the size it had when attached, and reads past the end of an
// image cut short since give nothing. True for any other device, and when the file cannot be
// looked at.
bool BackingFileReaches(const std::string& sys, uint64_t end) {
  std::string loop = sys + "/loop";
  uint64_t start = 0;
  if (!volume::sysfs::Exists(loop)) {
    loop = sys + "/../loop";
    std::optional<uint64_t> sectors = volume::sysfs::ReadNumber(sys + "/start");
    if (!sectors || !volume::sysfs::Exists(loop)) return true;
    start = *sectors * 512;
  }
  std::optional<std::string> file = volume::sysfs::ReadLine(loop + "/backing_file");
  std::optional<uint64_t> offset = volume::sysfs::ReadNumber(loop + "/offset");
  struct stat st {};
  if (!file || !offset || ::stat(file->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  return uint64_t(st.st_size) >= *offset + start + end;
}

}  // namespace

bool DevicePresent(const std::string& device, uint64_t end) {
  struct stat st {};
  if (::stat(device.c_str(), &st) != 0) return errno != ENOENT && errno != ENOTDIR;
  if (S_ISREG(st.st_mode)) return uint64_t(st.st_size) >= end;
  if (!S_ISBLK(st.st_mode)) return true;
  const std::string sys = "/sys/dev/block/" + std::to_string(major(st.st_rdev)) + ":" +
                          std::to_string(minor(st.st_rdev));
  std::optional<uint64_t> sectors = volume::sysfs::ReadNumber(sys + "/size");
  // sysfs counts 512-byte sectors, whatever the device's own sector size.
  return sectors && *sectors * 512 >= end && BackingFileReaches(sys, end);
}

}  // namespace vt::engine
