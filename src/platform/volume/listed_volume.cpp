/*
 * Tells whether a device or image file is still the one that was listed, by comparing two things:
 * the identity the kernel gives for the open descriptor, and the family, size and serial in the
 * boot sector at the volume's offset. OpenAsListed opens the path once and makes both checks on
 * that descriptor, so it returns exactly the file that was checked. A value that cannot be read or
 * parsed counts as a mismatch.
 */
#include "platform/volume/listed_volume.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>

#include "base/le.h"
#include "platform/volume/sysfs.h"

namespace vt::volume {

namespace {

using base::Le16;
using base::Le32;
using base::Le64;

constexpr size_t kSectorBytes = 512;

bool IsSectorSize(uint32_t bytes) {
  // A power of two shares no bit with the number below it: 4096 & 4095 is 0, but 520 & 519 is 512,
  // so 520 is refused.
  return bytes >= 512 && bytes <= 4096 && (bytes & (bytes - 1)) == 0;
}

bool IsPowerOfTwo(uint32_t n) {
  return n != 0 && (n & (n - 1)) == 0;
}

// The loop driver's own account of the file a loop device (or a partition of one) reads.
void ReadLoopBacking(int fd, const std::string& sys, DeviceIdentity& id) {
  // A partition's sysfs folder lies inside its disk's, so the parent is tried as well. For other
  // devices, or when the ioctl fails, the backing fields keep their defaults.
  if (!sysfs::Exists(sys + "/loop") && !sysfs::Exists(sys + "/../loop")) return;
  loop_info64 info{};
  if (::ioctl(fd, LOOP_GET_STATUS64, &info) != 0) return;
  id.backing_device = info.lo_device;
  id.backing_inode = info.lo_inode;
  id.backing_offset = info.lo_offset;
}

std::optional<BootSector> ParseNtfs(const uint8_t* s) {
  uint32_t sector = Le16(s + 0x0B);
  uint64_t sectors = Le64(s + 0x28);
  // The bound on the count keeps the size below from overflowing: 2^48 sectors of 4096 bytes make
  // 2^60. A count of 204799 with 512-byte sectors gives 204800 * 512 = 104857600 bytes.
  if (std::memcmp(s + 3, "NTFS    ", 8) != 0 || !IsSectorSize(sector) || !IsPowerOfTwo(s[0x0D]) ||
      sectors == 0 || sectors >= (uint64_t{1} << 48))
    return std::nullopt;
  // The count leaves out the backup boot sector, which lies in the volume's last sector.
  return BootSector{"NTFS", (sectors + 1) * sector, Le64(s + 0x48)};
}

std::optional<BootSector> ParseFat(const uint8_t* s) {
  bool jump = (s[0] == 0xEB && s[2] == 0x90) || s[0] == 0xE9;
  uint32_t sector = Le16(s + 0x0B);
  // The 16-bit count is zero when the volume needs the 32-bit one.
  uint64_t sectors = Le16(s + 0x13) ? Le16(s + 0x13) : Le32(s + 0x20);
  if (!jump || s[510] != 0x55 || s[511] != 0xAA || !IsSectorSize(sector) ||
      !IsPowerOfTwo(s[0x0D]) || Le16(s + 0x0E) == 0 || s[0x10] == 0 || sectors == 0)
    return std::nullopt;
  // FAT32 keeps its serial behind its longer parameter block; it alone has no 16-bit FAT size.
  uint64_t serial = Le16(s + 0x16) == 0 ? Le32(s + 0x43) : Le32(s + 0x27);
  return BootSector{"FAT", sectors * sector, serial};
}

}  // namespace

std::optional<DeviceIdentity> ReadDeviceIdentity(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::nullopt;
  DeviceIdentity id;
  // A regular file is known by its file system and inode, a block device by its own device number;
  // anything else has no identity.
  if (S_ISREG(st.st_mode)) {
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = static_cast<uint64_t>(st.st_size);
    return id;
  }
  if (!S_ISBLK(st.st_mode) || ::ioctl(fd, BLKGETSIZE64, &id.size) != 0) return std::nullopt;
  id.device = st.st_rdev;
  ::ioctl(fd, BLKGETDISKSEQ, &id.diskseq);
  std::string sys = "/sys/dev/block/" + std::to_string(major(st.st_rdev)) + ":" +
                    std::to_string(minor(st.st_rdev));
  // Sysfs counts in 512-byte units whatever the disk's sector size, so a start of 2048 is byte
  // 1048576. A whole disk has no start file and gets 0.
  id.start = sysfs::ReadNumber(sys + "/start").value_or(0) * 512;
  ReadLoopBacking(fd, sys, id);
  return id;
}

std::optional<BootSector> ParseBootSector(const uint8_t* sector) {
  if (std::optional<BootSector> ntfs = ParseNtfs(sector)) return ntfs;
  return ParseFat(sector);
}

std::optional<BootSector> ReadBootSector(int fd, uint64_t offset) {
  uint8_t sector[kSectorBytes];
  // A short read, as at the end of the device, is refused rather than parsed in part.
  if (::pread(fd, sector, sizeof sector, static_cast<off_t>(offset)) !=
      static_cast<ssize_t>(sizeof sector))
    return std::nullopt;
  return ParseBootSector(sector);
}

bool OfFamily(const BootSector& boot, const std::string& file_system) {
  // The parser says only "FAT", so each FAT width a listing may name matches it.
  if (boot.family == "NTFS") return file_system == "NTFS";
  return file_system == "FAT" || file_system == "FAT12" || file_system == "FAT16" ||
         file_system == "FAT32";
}

bool StillAsListed(int fd, uint64_t offset, const ListedIdentity& listed) {
  std::optional<DeviceIdentity> device = ReadDeviceIdentity(fd);
  if (!device || *device != listed.device) return false;
  std::optional<BootSector> boot = ReadBootSector(fd, offset);
  return boot && *boot == listed.boot;
}

base::Fd OpenAsListed(const std::string& device, uint64_t offset, const ListedIdentity& listed) {
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
  base::Fd fd(::open(device.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0 || !StillAsListed(fd.get(), offset, listed)) return base::Fd(-1);
  return fd;
}

}  // namespace vt::volume
