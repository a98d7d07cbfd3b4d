// The physical disks, their partitions, and the volume that lies on each partition: what the
// volume list is built from.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/text.h"
#include "platform/volume/physical_drive.h"
#include "platform/volume/volume_list.h"

namespace vt::engine {

struct TDiskPartition {
  uint32_t PartitionNumber = 0;
  uint64_t StartingOffset = 0;  // bytes
  uint64_t PartitionLength = 0;
  // The volume that lies exactly on this partition; empty when there is none.
  base::String VolumeName;
};

// A list of partition records; it owns them.
class TDiskPartitionList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TDiskPartition* operator[](int index) const { return items_.at(index).get(); }
  TDiskPartition* Add(std::unique_ptr<TDiskPartition> partition);
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TDiskPartition>> items_;
};

class THardDisk {
 public:
  // Takes the open drive (null or unreadable: no media type and no partitions), reads its media
  // type and partition table, and names each partition's volume from `volumes`.
  THardDisk(std::unique_ptr<volume::PhysicalDrive> handle, int number,
            const std::vector<volume::VolumeInfo>& volumes);

  const volume::PhysicalDrive* Handle() const { return handle_.get(); }

  TDiskPartitionList Partitions;
  int Number;
  // 11 removable, 12 fixed; 0 when the drive could not be read.
  uint8_t MediaType = 0;

 private:
  std::unique_ptr<volume::PhysicalDrive> handle_;
};

// A list of disks; it owns them. It also keeps the volume list the partitions were matched
// against, from which their volume objects are made.
class TDiskList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  THardDisk* operator[](int index) const { return items_.at(index).get(); }
  THardDisk* Add(std::unique_ptr<THardDisk> disk);
  void Clear() { items_.clear(); }

  std::vector<volume::VolumeInfo> Volumes;
  // Disk images that were named but refused: the user who started root may not read them.
  std::vector<std::string> RefusedImages;
  // The volume named `name`, or null.
  const volume::VolumeInfo* FindVolume(base::StringView name) const;

 private:
  std::vector<std::unique_ptr<THardDisk>> items_;
};

// Every physical drive in drive-number order, with its partitions.
std::unique_ptr<TDiskList> BuildDiskList();

// The first volume with an extent on disk `disk` that starts at `offset` and is exactly `length`
// bytes long. Returns false, leaving `volume_name` as it was, when there is none.
bool FindPartitionVolume(const std::vector<volume::VolumeInfo>& volumes, int disk, uint64_t offset,
                         uint64_t length, base::String& volume_name);

}  // namespace vt::engine
