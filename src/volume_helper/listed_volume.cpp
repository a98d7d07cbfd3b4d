#include "volume_helper/listed_volume.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/le.h"
#include "platform/volume/sysfs.h"

namespace vt::volume {

namespace {

using base::Le16;
using base::Le32;
using base::Le64;

constexpr size_t kSectorBytes = 512;

bool IsSectorSize(uint32_t bytes) {
  return bytes >= 512 && bytes <= 4096 && (bytes & (bytes - 1)) == 0;
}

bool IsPowerOfTwo(uint32_t n) {
  return n != 0 && (n & (n - 1)) == 0;
}

// The loop driver's own account of the file a loop device (or a partition of one) reads.
void ReadLoopBacking(int fd, const std::string& sys, DeviceIdentity& id) {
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
  if (std::memcmp(s + 3, "NTFS    ", 8) != 0 || !IsSectorSize(sector) || !IsPowerOfTwo(s[0x0D]) ||
      sectors == 0 || sectors >= (uint64_t{1} << 48))
    return std::nullopt;
  // The count leaves out the backup boot sector, which lies in the volume's last sector.
  return BootSector{"NTFS", (sectors + 1) * sector, Le64(s + 0x48)};
}

std::optional<BootSector> ParseFat(const uint8_t* s) {
  bool jump = (s[0] == 0xEB && s[2] == 0x90) || s[0] == 0xE9;
  uint32_t sector = Le16(s + 0x0B);
  uint64_t sectors = Le16(s + 0x13) ? Le16(s + 0x13) : Le32(s + 0x20);
  if (!jump || s[510] != 0x55 || s[511] != 0xAA || !IsSectorSize(sector) ||
      !IsPowerOfTwo(s[0x0D]) || Le16(s + 0x0E) == 0 || s[0x10] == 0 || sectors == 0)
    return std::nullopt;
  // FAT32 keeps its serial behind its longer parameter block; it alone has no 16-bit FAT size.
  uint64_t serial = Le16(s + 0x16) == 0 ? Le32(s + 0x43) : Le32(s + 0x27);
  return BootSector{"FAT", sectors * sector, serial};
}

bool ReadExactly(int fd, uint8_t* out, size_t count, uint64_t at) {
  return ::pread(fd, out, count, static_cast<off_t>(at)) == static_cast<ssize_t>(count);
}

// A superblock of the ext family at 1024: its magic, and fields no FAT table or NTFS boot code
// that happens to carry the magic would also make sound.
bool IsExtSuperblock(const uint8_t* s) {
  return Le16(s + 0x38) == 0xEF53 && Le32(s + 0x18) <= 6 && Le32(s + 0x4C) <= 1 &&
         Le32(s + 0x20) != 0 && Le32(s + 0x28) != 0;
}

// Signatures that a sound NTFS or FAT volume does not hold in its first blocks, with where they
// lie in the window. Those at its very start replace the boot sector and need no look here.
struct Signature {
  uint64_t at;
  std::string_view bytes;
};
// With their version fields, which a FAT's chains or directory names cannot hold: a cluster
// number of 1, a name that starts with a control character.
constexpr Signature kOtherSignatures[] = {
    {0x400, {"\x10\x20\xF5\xF2\x01\x00", 6}},           // f2fs, version 1
    {0xFF6, "SWAPSPACE2"},                              // swap, 4 KiB pages
    {0xFF6, "SWAP-SPACE"},                              //
    {0x1000, {"\xFC\x4E\x2B\xA9\x01\x00\x00\x00", 8}},  // md RAID, metadata 1.2
    {0x8000, {"\0CD001\1", 7}},                         // ISO 9660: a boot record
    {0x8000, {"\1CD001\1", 7}},                         // or the primary descriptor
    {0x8000, {"\0BEA01\1", 7}},                         // UDF
    {0x10034, "ReIsErFs"},                              // ReiserFS
    {0x10034, "ReIsEr2Fs"},                             //
    {0x10034, "ReIsEr3Fs"},                             //
    {0x10040, "_BHRfS_M"},                              // btrfs
};

// LVM's label may lie in any of the first four sectors; the boot sector is the first.
bool HoldsLvmLabel(const uint8_t* head) {
  for (size_t sector = 1; sector < 4; ++sector) {
    const uint8_t* s = head + sector * kSectorBytes;
    if (std::memcmp(s, "LABELONE", 8) == 0 && std::memcmp(s + 24, "LVM2 001", 8) == 0) return true;
  }
  return false;
}

// The window's first bytes, as far as every signature looked for: read at once, one request to
// a device whose cache the last close dropped.
constexpr size_t kHeadBytes = kSignatureHeadBytes;

std::vector<uint8_t> ReadHead(int fd, uint64_t offset, uint64_t length) {
  std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(kHeadBytes, length)));
  size_t done = 0;
  while (done < head.size()) {
    ssize_t n =
        ::pread(fd, head.data() + done, head.size() - done, static_cast<off_t>(offset + done));
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  head.resize(done);
  return head;
}

// What cannot be read shows nothing; the volume's own reads there fail alike.
bool HoldsOtherSignatureIn(const uint8_t* head, size_t size) {
  if (size >= 0x800 && (IsExtSuperblock(head + 0x400) || HoldsLvmLabel(head))) return true;
  for (const Signature& sig : kOtherSignatures)
    if (sig.at + sig.bytes.size() <= size &&
        std::memcmp(head + sig.at, sig.bytes.data(), sig.bytes.size()) == 0)
      return true;
  return false;
}

}  // namespace

std::optional<std::string> ReadTableSectors(int fd, uint64_t device_size, uint32_t sector_size) {
  if (sector_size < kSectorBytes || device_size < 3 * uint64_t{sector_size}) return std::nullopt;
  std::string sectors[3];
  const uint64_t at[3] = {0, sector_size, device_size - sector_size};
  for (int i = 0; i < 3; ++i) {
    sectors[i].assign(sector_size, '\0');
    if (!ReadExactly(fd, reinterpret_cast<uint8_t*>(sectors[i].data()), sector_size, at[i]))
      return std::nullopt;
  }
  return TableSectorBytes(sectors[0], sectors[1], sectors[2]);
}

std::string TableSectorBytes(std::string_view first, std::string_view second,
                             std::string_view last) {
  std::string bytes(first);
  // Where no GPT header is, the sector is some partition's data, which may change at any write.
  for (std::string_view sector : {second, last})
    bytes += sector.starts_with("EFI PART") ? "G" + std::string(sector) : std::string("-");
  return bytes;
}

bool HoldsOtherSignature(std::string_view head) {
  return HoldsOtherSignatureIn(reinterpret_cast<const uint8_t*>(head.data()),
                               std::min(head.size(), kHeadBytes));
}

bool HoldsOtherSignature(int fd, uint64_t offset, uint64_t length) {
  std::vector<uint8_t> head = ReadHead(fd, offset, length);
  return HoldsOtherSignatureIn(head.data(), head.size());
}

std::optional<DeviceIdentity> ReadDeviceIdentity(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::nullopt;
  DeviceIdentity id;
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
  if (::pread(fd, sector, sizeof sector, static_cast<off_t>(offset)) !=
      static_cast<ssize_t>(sizeof sector))
    return std::nullopt;
  return ParseBootSector(sector);
}

bool OfFamily(const BootSector& boot, const std::string& file_system) {
  if (boot.family == "NTFS") return file_system == "NTFS";
  return file_system == "FAT" || file_system == "FAT12" || file_system == "FAT16" ||
         file_system == "FAT32";
}

bool StillAsListed(int fd, uint64_t offset, const ListedIdentity& listed) {
  std::optional<DeviceIdentity> device = ReadDeviceIdentity(fd);
  if (!device || *device != listed.device) return false;
  if (listed.table_sector != 0 &&
      ReadTableSectors(fd, device->size, listed.table_sector) != listed.table)
    return false;
  std::vector<uint8_t> head = ReadHead(fd, offset, listed.boot.size);
  if (head.size() < kSectorBytes) return false;
  std::optional<BootSector> boot = ParseBootSector(head.data());
  return boot && *boot == listed.boot &&
         !(listed.alone && HoldsOtherSignatureIn(head.data(), head.size()));
}

base::Fd OpenAsListed(const std::string& device, uint64_t offset, const ListedIdentity& listed) {
  base::Fd fd(::open(device.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0 || !StillAsListed(fd.get(), offset, listed)) return base::Fd(-1);
  return fd;
}

}  // namespace vt::volume
