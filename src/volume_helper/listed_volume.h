// What the volume helper checks again before it gives a volume it listed. A device changes under
// a running helper without sysfs or the mount table saying so: root writes another file system
// over it, a loop device is given another file, a disk's medium is swapped. So the helper notes,
// when it lists a volume, who the device is (its identity) and what its boot sector says, and
// gives the volume only while both are still the same: at every opening, at every read of a
// served window, and before a mount of it is watched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/fd.h"

namespace vt::volume {

// Who a device node (or, in tests, a regular file) is. Each field stays the same while the same
// medium or the same file is attached and changes when another one is.
struct DeviceIdentity {
  uint64_t device = 0;   // the node's device number; a regular file's file system's
  uint64_t inode = 0;    // a regular file's inode; 0 for a device node
  uint64_t diskseq = 0;  // the disk's sequence number, new at every attach (0: not known)
  uint64_t start = 0;    // a partition's start on its disk, in bytes
  uint64_t size = 0;     // the node's size in bytes
  // A loop device's backing file and where in it the device starts.
  uint64_t backing_device = 0, backing_inode = 0, backing_offset = 0;

  bool operator==(const DeviceIdentity&) const = default;
};

// None when `fd` is neither a block device nor a regular file, or its size cannot be read.
std::optional<DeviceIdentity> ReadDeviceIdentity(int fd);

// What an NTFS or FAT boot sector says of its file system: its family ("NTFS" or "FAT"), its own
// size in bytes, and the serial number its format gave it.
struct BootSector {
  std::string family;
  uint64_t size = 0;
  uint64_t serial = 0;

  bool operator==(const BootSector&) const = default;
};

// The boot sector in the 512 bytes at `sector`; none unless it is a sound NTFS or FAT one.
std::optional<BootSector> ParseBootSector(const uint8_t* sector);
// The same, read at `offset` of `fd`.
std::optional<BootSector> ReadBootSector(int fd, uint64_t offset);
// True when `file_system` (a probe's name: "NTFS", "FAT16", ...) is of the boot sector's family.
bool OfFamily(const BootSector& boot, const std::string& file_system);

// The bytes of the sectors that say where the partitions lie on a disk whose table the helper
// reads itself (a loop device without partition devices): its first sector (the MBR, or the
// protective MBR), and its second and last where they hold a GPT header. A partition's entry
// (start, size, type) is part of its identity there; the root parent keeps and compares these
// bytes rather than parsing the table, which only the unprivileged probe child does. Bytes
// suffice: a primary MBR entry lies in the first sector itself, and a GPT entry, wherever its
// array lies, is covered by the array's checksum in both headers. (A logical partition's entry
// lies in an extended boot record elsewhere, which these bytes do not cover.) None when a sector
// cannot be read.
std::optional<std::string> ReadTableSectors(int fd, uint64_t device_size, uint32_t sector_size);
// The same of the three sectors read already (the first, the second and the last).
std::string TableSectorBytes(std::string_view first, std::string_view second,
                             std::string_view last);

// True when the first blocks of the window at `offset` (of `length` bytes) also hold the
// signature of a file system other than NTFS and FAT (an ext2/3/4 superblock, btrfs, ...), which
// the boot sector alone does not show: such a window holds two file systems' bytes, and is not
// given, as libblkid calls such a probe ambivalent.
bool HoldsOtherSignature(int fd, uint64_t offset, uint64_t length);
// How many of a window's first bytes hold every signature looked for.
inline constexpr size_t kSignatureHeadBytes = 0x10050;
// The same of a window's first bytes read already (as many as it has, up to kSignatureHeadBytes).
bool HoldsOtherSignature(std::string_view head);

// A listed volume as it was when listed.
struct ListedIdentity {
  DeviceIdentity device;
  BootSector boot;
  // For a partition of a table the helper reads itself: the table's sectors (ReadTableSectors)
  // and their size; empty and 0 otherwise.
  std::string table;
  uint32_t table_sector = 0;
  // Its first blocks held no other file system's signature, and must hold none (false: not
  // looked for).
  bool alone = true;

  bool operator==(const ListedIdentity&) const = default;
};

// True when the device open as `fd` is still the one listed, with the same table sectors, and
// holds at `offset` the same boot sector and no other file system's signature. Asked at every
// opening and around every read of a served window; the watch asks it too before it marks a
// volume's mount.
bool StillAsListed(int fd, uint64_t offset, const ListedIdentity& listed);
// Opens `device` read-only; invalid unless it is still as listed.
base::Fd OpenAsListed(const std::string& device, uint64_t offset, const ListedIdentity& listed);

}  // namespace vt::volume
