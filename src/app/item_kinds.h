// What stands at many paths asked about together, as the file actions ask of the selected rows.
// Looking a name up costs a file system (FUSE above all: ntfs-3g, fusefat) a search of its folder
// each time, so a folder that holds many of the paths is read once and its names answer them;
// the other paths are looked at one by one.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace vt::app {

enum class TItemKind { kNone, kFile, kFolder };

class TItemKinds {
 public:
  // A folder is read once when at least this many of the paths lie in it.
  static constexpr size_t kListedFrom = 8;

  // `paths`: those that will be asked about.
  explicit TItemKinds(const std::vector<std::string>& paths);

  // What stands at `path` now (a symbolic link counts as what it leads to). A path that is not
  // absolute (a volume that is not mounted) names nothing, whatever the working folder holds.
  TItemKind At(const std::string& path);

 private:
  // Names of a folder and their entry types (DT_DIR, DT_REG, ...).
  using Listing = std::unordered_map<std::string, unsigned char>;
  std::unordered_map<std::string, Listing> listed_;
  std::unordered_map<std::string, TItemKind> known_;
};

// What stands at `path`, looked at alone (TItemKinds::At's answer).
TItemKind ItemKindAt(const std::string& path);

// True for the path of an item on a volume that is not mounted: its index names it by the
// volume (`sdb1:/Photos/`), not by a place in the file system.
bool OnUnmountedVolume(const std::string& path);

}  // namespace vt::app
