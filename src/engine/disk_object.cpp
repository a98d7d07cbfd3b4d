#include "engine/disk_object.h"

#include <algorithm>
#include <array>

#include "engine/boot_sector.h"
#include "engine/file_routines.h"
#include "engine/mapped_block.h"
#include "engine/volume_read.h"
#include "base/mount_points.h"
#include "platform/volume/handed_devices.h"
#include "platform/volume/physical_drive.h"
#include "platform/volume/volume.h"

namespace vt::engine {

namespace {

// Whether the mount table names a file system other than NTFS and FAT mounted at the volume's
// drive path (the system's own ext4 disk, say), which tells without reading the device that it
// cannot be searched. A FUSE mount (fuseblk) may be ntfs-3g or another driver, and tells nothing.
bool MountedWithOtherFileSystem(const base::String& drive_path) {
  if (drive_path.empty()) return false;
  const std::string point = base::ToUtf8(drive_path);
  for (const base::MountEntry& m : base::ReadMountInfo(volume::CurrentDriveSources().mountinfo)) {
    if (m.mount_point != point) continue;
    if (m.fs_type.starts_with("fuse")) return false;
    for (const char* ours : {"ntfs", "ntfs3", "vfat", "msdos", "fat"})
      if (m.fs_type == ours) return false;
    return true;
  }
  return false;
}

}  // namespace

TDiskObject::TDiskObject(const std::string& device, base::String drive_path, uint64_t offset,
                         std::optional<uint64_t> length)
    : VolumeName(base::FromUtf8(device)), DrivePath(std::move(drive_path)) {
  handle_ = volume::Volume::Open(device, offset, length);
  if (!handle_) {
    Label = kAccessDenied;
    other_format_ = volume::HelperLeftOut(device, offset) || MountedWithOtherFileSystem(DrivePath);
    return;
  }
  device_ = device;
  offset_ = handle_->Offset();
  length_ = handle_->Length();
  opened_ = true;
  DetectFileSystem();
  scanner_ = CreateScanerFor(*this, FileSystem);
  if (!scanner_) Label = kAccessDenied;
  // Held only while read: an open device cannot go away (a loop device with a deleted image
  // would stay attached, for every running copy of the program).
  handle_.reset();
}

std::unique_ptr<volume::Volume> TDiskObject::OpenDevice() const {
  return opened_ ? volume::Volume::Open(device_, offset_, length_) : nullptr;
}

TDiskObject::~TDiskObject() {
  watcher_.reset();
  if (scanner_) scanner_->Stop();
  scanner_.reset();
  ClearItems();
}

void TDiskObject::DetectFileSystem() {
  std::optional<volume::FileSystemInfo> fs = volume::ProbeFileSystem(*handle_);
  if (!fs) return;
  Label = base::FromUtf8(fs->label);
  if (fs->name.find("NTFS") != std::string::npos || fs->name.find("FAT") != std::string::npos)
    FileSystem = ClassifyBootSector(*this);
}

void TDiskObject::RunScan() {
  base::LockGuard guard(lock_);
  if (!scanner_) return;
  handle_ = OpenDevice();
  if (!handle_) {
    // Gone since it was listed: the index stays as it was.
    read_incomplete_.store(true, std::memory_order_relaxed);
    return;
  }
  // What changes added before the first read, the read finds again: left in, it would stand
  // twice. The changes that come while it reads wait for the lock and are applied to it.
  if (!read_once_) {
    Items.clear();
    removed_.clear();
    unsure_.clear();
    filled_.clear();
    index_valid_ = false;
  }
  read_once_ = true;
  scanner_->Scan();
  if (handle_->ShortReads() != 0 || scanner_->ReadFailed() || VolumeCutShort())
    read_incomplete_.store(true, std::memory_order_relaxed);
  ReadMark mark = MarkNow(*handle_);
  {
    std::lock_guard<std::mutex> hold(mark_m_);
    read_mark_ = mark;
  }
  handle_.reset();
  made_bytes_ = UsedBytes();
}

bool TDiskObject::VolumeCutShort() const {
  std::array<uint8_t, kBootSectorSize> sector{};
  if (ReadVolumeBytes(handle_.get(), sector.data(), sector.size(), 0) != sector.size()) return true;
  return StatedVolumeBytes(sector, FileSystem) > length_;
}

void TDiskObject::ClearItems() {
  Items.clear();
  Items.shrink_to_fit();
  index_.Clear();
  index_valid_ = false;
  removed_.clear();
  unsure_.clear();
  filled_.clear();
  last_filled_.clear();
  folder_texts_ = {};
  made_bytes_ = 0;
  DropRetired();
  records_->Clear();
  texts_->Clear();
}

namespace {
// What a record's name and its share of folder paths take, on average, in code units.
constexpr uint64_t kTextUnitsPerRecord = 26;
// The least volume bytes a record stands for.
constexpr uint64_t kVolumeBytesPerRecord = 32;
}  // namespace

void TDiskObject::ReserveRecords(uint64_t records) {
  records = std::min(records, opened_ ? length_ / kVolumeBytesPerRecord : 0);
  if (records == 0) return;
  records_->Reserve(size_t(records));
  texts_->Reserve(size_t(records * kTextUnitsPerRecord));
  // Room the scan does not fill is never touched, so it costs no memory; growing Items instead
  // would copy it, and hold both copies at once.
  Items.reserve(Items.size() + size_t(records));
  AdviseHugePages(Items.data(), Items.capacity() * sizeof(TFileInfo*));
}

namespace {
size_t PoolBytes(const RecordPool& records, const TextPool& texts) {
  return records.Count() * records.RecordBytes() + texts.BytesReserved();
}
}  // namespace

size_t TDiskObject::StorageBytes() const {
  // Under the lock: changes may be making records meanwhile.
  base::LockGuard guard(lock_);
  size_t bytes = PoolBytes(*records_, *texts_) + Items.capacity() * sizeof(TFileInfo*);
  base::LockGuard retired(retired_lock_);
  for (size_t i = 0; i < retired_records_.size(); ++i)
    bytes += PoolBytes(*retired_records_[i], *retired_texts_[i]);
  return bytes;
}

uint8_t ClassifyBootSector(const TDiskObject& disk) {
  std::unique_ptr<volume::Volume> held = disk.Handle() ? nullptr : disk.OpenDevice();
  const volume::Volume* handle = held ? held.get() : disk.Handle();
  std::array<uint8_t, kBootSectorSize> sector{};
  if (ReadVolumeBytes(handle, sector.data(), sector.size(), 0) != sector.size()) return kKindNone;
  return ClassifyBootSector(sector);
}

base::String GetDriveName(const TDiskObject& disk) {
  if (!disk.DrivePath.empty()) return disk.DrivePath;
  return base::String(LastPathComponent(disk.VolumeName)) + u':';
}

}  // namespace vt::engine
