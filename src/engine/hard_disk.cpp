/*
 * Builds the list of disks with their partitions and ties each partition to a volume by its
 * position on the disk. BuildDiskList lists the drives, then the volumes, and makes the disks
 * last, because the THardDisk constructor looks its partitions up in the finished volume list. A
 * partition keeps only the volume's name; FindVolume leads from that name back to the volume's
 * entry.
 */
#include "engine/hard_disk.h"

namespace vt::engine {

TDiskPartition* TDiskPartitionList::Add(std::unique_ptr<TDiskPartition> partition) {
  items_.push_back(std::move(partition));
  // The pointer outlives later growth of the vector: only the unique_ptr moves, not the partition
  // it owns.
  return items_.back().get();
}

THardDisk* TDiskList::Add(std::unique_ptr<THardDisk> disk) {
  items_.push_back(std::move(disk));
  return items_.back().get();
}

const volume::VolumeInfo* TDiskList::FindVolume(base::StringView name) const {
  if (name.empty()) return nullptr;
  std::string utf8 = base::ToUtf8(name);
  // The pointer returned leads into Volumes, so changing that vector can leave it dangling.
  for (const volume::VolumeInfo& v : Volumes)
    if (v.name == utf8) return &v;
  return nullptr;
}

THardDisk::THardDisk(std::unique_ptr<volume::PhysicalDrive> handle, int number,
                     const std::vector<volume::VolumeInfo>& volumes)
    : Number(number), handle_(std::move(handle)) {
  if (!handle_ || handle_->MediaType() == 0) return;
  MediaType = handle_->MediaType();
  // The extended partition's container (number 0) holds no volume and gets no record.
  for (const volume::PartitionEntry& entry : handle_->Layout().partitions) {
    if (entry.number == 0) continue;
    auto partition = std::make_unique<TDiskPartition>();
    partition->PartitionNumber = entry.number;
    partition->StartingOffset = entry.offset;
    partition->PartitionLength = entry.length;
    // The result can be ignored: without a match VolumeName stays empty, and FindVolume answers an
    // empty name with null.
    FindPartitionVolume(volumes, number, entry.offset, entry.length, partition->VolumeName);
    Partitions.Add(std::move(partition));
  }
}

// Linux numbers its disks without gaps, so every drive is taken; one that cannot be read stays in
// the list with media type 0, and the disks after it are kept.
std::unique_ptr<TDiskList> BuildDiskList() {
  volume::DriveSources sources = volume::CurrentDriveSources();
  std::vector<volume::DriveInfo> drives = volume::ListPhysicalDrives(sources);
  auto list = std::make_unique<TDiskList>();
  list->Volumes = volume::ListVolumes(drives, sources);
  list->RefusedImages = sources.refused_images;
  for (const volume::DriveInfo& drive : drives) {
    list->Add(std::make_unique<THardDisk>(std::make_unique<volume::PhysicalDrive>(drive),
                                          drive.number, list->Volumes));
  }
  return list;
}

bool FindPartitionVolume(const std::vector<volume::VolumeInfo>& volumes, int disk, uint64_t offset,
                         uint64_t length, base::String& volume_name) {
  if (disk < 0) return false;
  for (const volume::VolumeInfo& v : volumes) {
    for (const volume::DiskExtent& e : v.extents) {
      // All three must agree: an extent of 4096 bytes does not match a partition of 8192 at the
      // same offset. One matching extent is enough for a volume that has several.
      if (e.disk == disk && e.offset == offset && e.length == length) {
        volume_name = base::FromUtf8(v.name);
        return true;
      }
    }
  }
  return false;
}

}  // namespace vt::engine
