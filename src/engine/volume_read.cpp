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

bool DevicePresent(const std::string& device, uint64_t end) {
  struct stat st {};
  if (::stat(device.c_str(), &st) != 0) return errno != ENOENT && errno != ENOTDIR;
  if (S_ISREG(st.st_mode)) return uint64_t(st.st_size) >= end;
  if (!S_ISBLK(st.st_mode)) return true;
  const std::string sys = "/sys/dev/block/" + std::to_string(major(st.st_rdev)) + ":" +
                          std::to_string(minor(st.st_rdev));
  std::optional<uint64_t> sectors = volume::sysfs::ReadNumber(sys + "/size");
  // sysfs counts 512-byte sectors, whatever the device's own sector size.
  return sectors && *sectors * 512 >= end;
}

}  // namespace vt::engine
