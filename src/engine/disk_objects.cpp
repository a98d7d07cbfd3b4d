#include "engine/disk_objects.h"

#include <exception>
#include <memory>
#include <set>

#include "engine/hard_disk.h"

namespace vt::engine {

namespace {

// The volume object of one partition; a partition without a volume gets one that cannot be
// opened, labelled "Access is denied".
std::unique_ptr<TDiskObject> MakeVolumeObject(const TDiskList& disks,
                                              const TDiskPartition& partition) {
  const volume::VolumeInfo* v = disks.FindVolume(partition.VolumeName);
  if (!v) return std::make_unique<TDiskObject>(std::string(), base::String());
  auto disk =
      std::make_unique<TDiskObject>(v->path, DrivePathOf(v->mount_point), v->offset, v->length);
  disk->VolumeName = partition.VolumeName;
  return disk;
}

bool IsKeptMedia(uint8_t media) {
  return media == kMediaRemovable || media == kMediaFixed;
}

// Whether partition `p` shares a byte of its disk with one before it in the table. The table's
// entries are checked against the disk's size, so their ends do not overflow.
bool OverlapsEarlier(const THardDisk& disk, int p) {
  const TDiskPartition& a = *disk.Partitions[p];
  for (int q = 0; q < p; ++q) {
    const TDiskPartition& b = *disk.Partitions[q];
    if (a.StartingOffset < b.StartingOffset + b.PartitionLength &&
        b.StartingOffset < a.StartingOffset + a.PartitionLength)
      return true;
  }
  return false;
}

}  // namespace

base::String DrivePathOf(const std::string& mount_point) {
  std::string path = mount_point;
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return base::FromUtf8(path);
}

void CreateDiskObjects(base::StringList& list) {
  std::unique_ptr<TDiskList> disks = BuildDiskList();
  std::set<base::String> listed;
  for (int d = 0; d < disks->Count(); ++d) {
    const THardDisk& disk = *(*disks)[d];
    if (!IsKeptMedia(disk.MediaType)) continue;
    for (int p = 0; p < disk.Partitions.Count(); ++p) {
      const TDiskPartition& partition = *disk.Partitions[p];
      std::unique_ptr<TDiskObject> object;
      if (OverlapsEarlier(disk, p)) {
        // A table may describe one volume many times over (a GPT's 128 entries all on it);
        // indexing each would scan and watch the same bytes again and again. The partition is
        // listed, as one that cannot be read.
        object = std::make_unique<TDiskObject>(std::string(), base::String());
      } else {
        // Each of a spanned volume's partitions matches it; a second object would scan and
        // watch the same volume again and show every result twice.
        if (!partition.VolumeName.empty() && !listed.insert(partition.VolumeName).second)
          continue;
        try {
          object = MakeVolumeObject(*disks, partition);
        } catch (const std::exception&) {
          continue;
        }
      }
      object->MediaType = disk.MediaType;
      if (object->FileSystem != 0) object->StartWatching();
      list.Add(object->DrivePath, object.get());
      object.release();
    }
  }
  // A refused image is listed under its name as a volume that cannot be opened, so the user sees
  // that it was refused.
  for (const std::string& image : disks->RefusedImages) {
    auto object = std::make_unique<TDiskObject>(std::string(), base::String());
    object->VolumeName = base::FromUtf8(image);
    object->MediaType = kMediaFixed;
    list.Add(object->DrivePath, object.get());
    object.release();
  }
}

}  // namespace vt::engine
