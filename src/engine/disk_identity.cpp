// Whether a volume that is not mounted still holds what was read: nothing follows its changes,
// so an image written anew, or a device that now holds another volume, would keep its old rows
// for good.
#include <sys/stat.h>

#include <array>
#include <cstring>

#include "engine/boot_sector.h"
#include "engine/disk_object.h"
#include "engine/volume_read.h"
#include "platform/volume/volume.h"

namespace vt::engine {

namespace {

// The volume serial number: 8 bytes at 0x48 on NTFS, 4 at 0x27 (FAT12/16) or 0x43 (FAT32).
uint64_t SerialOf(const std::array<uint8_t, kBootSectorSize>& sector, uint8_t kind) {
  uint64_t serial = 0;
  if (kind == kKindNtfs)
    std::memcpy(&serial, sector.data() + 0x48, 8);
  else if (kind == kKindFat32)
    std::memcpy(&serial, sector.data() + 0x43, 4);
  else if (kind != kKindNone)
    std::memcpy(&serial, sector.data() + 0x27, 4);
  return serial;
}

}  // namespace

TDiskObject::ReadMark TDiskObject::MarkNow(const volume::Volume& handle) const {
  ReadMark mark;
  std::array<uint8_t, kBootSectorSize> sector{};
  if (ReadVolumeBytes(&handle, sector.data(), sector.size(), 0) != sector.size()) return mark;
  mark.kind = ClassifyBootSector(sector);
  mark.serial = SerialOf(sector, mark.kind);
  mark.bytes = StatedVolumeBytes(sector, mark.kind);
  struct stat st {};
  if (handle.Descriptor() >= 0 && ::fstat(handle.Descriptor(), &st) == 0 && S_ISREG(st.st_mode)) {
    mark.file_device = st.st_dev;
    mark.file_inode = st.st_ino;
  }
  return mark;
}

TDiskObject::TIdentity TDiskObject::CheckIdentity() {
  if (!opened_ || !scanner_ || Gone() || !DrivePath.empty()) return TIdentity::kSame;
  std::optional<ReadMark> then;
  {
    std::lock_guard<std::mutex> hold(mark_m_);
    then = read_mark_;
  }
  if (!then) return TIdentity::kSame;
  if (!DevicePresent(device_, offset_ + length_)) return TIdentity::kSame;  // CheckGone's
  std::unique_ptr<volume::Volume> handle = OpenDevice();
  // Present but refused: the volume helper no longer gives the window as it listed it.
  if (!handle) return TIdentity::kOther;
  ReadMark now = MarkNow(*handle);
  if (now == *then) return TIdentity::kSame;
  return now.kind == then->kind ? TIdentity::kChanged : TIdentity::kOther;
}

void TDiskObject::DropReplaced() {
  replaced_.store(true, std::memory_order_relaxed);
  GoAway();
}

}  // namespace vt::engine
