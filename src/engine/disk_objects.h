// The volume list: one volume object per partition of every fixed or removable disk.
#pragma once

#include <string>

#include "base/string_list.h"
#include "engine/disk_object.h"

namespace vt::engine {

// Appends one item per volume: the string is its drive path (empty when it is not mounted), the
// object its TDiskObject, which the caller owns from then on. A volume whose file system is known
// has its change watcher running. A volume that lies on several partitions (device-mapper, md) is
// listed once, with the first of them. A partition that overlaps an earlier one of its disk is
// listed with a volume object that was not opened (labelled "Access is denied"), so that no
// volume is indexed twice.
void CreateDiskObjects(base::StringList& list);

// The drive path of a mount point: the mount point without a trailing '/', except the root
// folder, which stays "/" so that it is not taken for an unmounted volume.
base::String DrivePathOf(const std::string& mount_point);

}  // namespace vt::engine
