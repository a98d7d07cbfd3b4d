// The drive box's rules: the order of the volumes, each item's root and caption, which items
// start ticked, which may be ticked, and the text the closed box shows.
#pragma once

#include <vector>

#include "base/text.h"
#include "engine/disk_object.h"

namespace vt::app {

// The order of the volume list's drive paths: an empty path after a non-empty one, else
// ordinal, ascending. Negative, 0 or positive.
int CompareDriveItems(base::StringView a, base::StringView b);

// What the box shows for a volume: its root is its mount point (or, unmounted, its device name
// with ':') with a trailing delimiter, "No Path" when it has neither.
base::String DriveRoot(const engine::TDiskObject& volume);
// `root`, or, when an earlier item has it already (two images of one name, or a loop device and
// the image file it reads, both unmounted), `root` followed by " (2)", " (3)"...: the first free.
base::String UniqueRoot(const base::String& root, const std::vector<base::String>& taken);
// The volume's label, replaced by "Access denied" for a volume that could not be opened and by
// "Unsupported format" for one whose file system is not known (or that the volume helper left
// out, holding no NTFS or FAT).
base::String DriveLabel(const engine::TDiskObject& volume);
// "Label(root)".
base::String DriveCaption(base::StringView label, base::StringView root);
// The item's caption for the volume: "Label(root)", followed by " - could not be read
// completely" once its scan has said so.
base::String DriveItemCaption(const engine::TDiskObject& volume, base::StringView root);

// One item of the drive box as the rules see it.
struct TDriveEntry {
  base::String Root;  // what "DirList" stores; empty for an item without a volume
  bool HasVolume = false;
  bool Supported = false;  // the volume's file system is known
  bool Ticked = false;
  bool Denied = false;  // the volume could not be opened
};

// The ticks after loading: items named in `dir_list` are ticked when supported; when no name
// matched any item, every supported item is ticked.
void ApplyDirList(std::vector<TDriveEntry>& entries, const std::vector<base::String>& dir_list);

// What "DirList" keeps at the end, given the names it held at the start: the ticked items, and
// every name held whose volume cannot be ticked now (it could not be read or is not attached),
// so that a start that reads no volume, or not that one, forgets no tick.
std::vector<base::String> DirListToSave(const std::vector<TDriveEntry>& entries,
                                        const std::vector<base::String>& dir_list);

// A check box toggled to `ticked`: false when the item must be unticked again (its volume is
// not supported).
bool MayTick(const TDriveEntry& entry, bool ticked);

// After a click on item `clicked`: when nothing is ticked any more, that item is ticked again.
void KeepOneTicked(std::vector<TDriveEntry>& entries, size_t clicked);

// The closed box's text, "Local Hard Drives(/; /media/usb/ )", and whether no item with a
// volume is ticked (then the text asks for a drive). When no item can be searched at all asking
// is no use: the text says why (a volume could not be opened, and what gives access; or none
// holds NTFS or FAT).
struct TDriveBoxText {
  base::String Text;
  bool NoVolumeTicked = true;
  bool NoReadableVolume = false;
};
base::String NoReadableDriveText();
base::String NoKnownFormatText();
TDriveBoxText DriveBoxText(const std::vector<TDriveEntry>& entries);

}  // namespace vt::app
