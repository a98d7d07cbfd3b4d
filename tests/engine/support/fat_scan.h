// Scanning fixture images the way the index-building thread does, and reading the result back.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "engine/disk_object.h"

namespace vt::test {

// A drive path to scan the fixture images under.
inline const base::String kDrive = u"/media/usb";

// Opens and scans `image` under the drive path `drive`.
inline std::unique_ptr<engine::TDiskObject> ScanImage(const std::string& image,
                                                      const base::String& drive) {
  auto disk = std::make_unique<engine::TDiskObject>(image, drive);
  disk->RunScan();
  return disk;
}

// A record's place below the volume's root: "Games/Saves/top.sav", or "Games/Saves/" for a
// folder. The drive prefix `drive/` must be there; "?" marks a record whose path lacks it.
inline std::string RelativePath(const engine::TFileInfo& r, const base::String& drive) {
  base::String path(r.Path.View());
  base::String prefix = drive + u'/';
  if (path.compare(0, prefix.size(), prefix) != 0)
    return std::string(1, '?').append(base::ToUtf8(path));
  path.erase(0, prefix.size());
  if (r.Directory) return base::ToUtf8(path) + "/";
  return base::ToUtf8(path) + base::ToUtf8(r.Name.View());
}

// How many times each relative path appears in the volume's Items.
inline std::map<std::string, int> Contents(const engine::TDiskObject& disk,
                                           const base::String& drive) {
  std::map<std::string, int> out;
  for (const engine::TFileInfo* r : disk.Items) ++out[RelativePath(*r, drive)];
  return out;
}

inline std::map<std::string, int> CountEach(const std::vector<std::string>& paths) {
  std::map<std::string, int> out;
  for (const std::string& p : paths) ++out[p];
  return out;
}

inline const engine::TFileInfo* FindRecord(const engine::TDiskObject& disk,
                                           const base::String& drive, const std::string& path) {
  for (const engine::TFileInfo* r : disk.Items)
    if (RelativePath(*r, drive) == path) return r;
  return nullptr;
}

}  // namespace vt::test
