#include "app/item_kinds.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <string_view>

namespace vt::app {

namespace {

// `path` without trailing delimiters, split at its last one; false for the root or a name
// without a folder.
bool Split(std::string_view path, std::string& folder, std::string& name) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || slash + 1 == path.size()) return false;
  folder = std::string(path.substr(0, slash == 0 ? 1 : slash));
  name = std::string(path.substr(slash + 1));
  return true;
}

}  // namespace

bool OnUnmountedVolume(const std::string& path) {
  return path.empty() || path[0] != '/';
}

TItemKind ItemKindAt(const std::string& path) {
  struct stat st;
  if (OnUnmountedVolume(path) || path.find('\0') != std::string::npos ||
      ::stat(path.c_str(), &st) != 0)
    return TItemKind::kNone;
  return S_ISDIR(st.st_mode) ? TItemKind::kFolder : TItemKind::kFile;
}

TItemKinds::TItemKinds(const std::vector<std::string>& paths) {
  std::unordered_map<std::string, size_t> per_folder;
  std::string folder, name;
  for (const std::string& path : paths)
    if (!OnUnmountedVolume(path) && Split(path, folder, name)) ++per_folder[folder];
  for (const auto& [each, count] : per_folder) {
    if (count < kListedFrom) continue;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(each.c_str()), ::closedir);
    if (!dir) continue;  // a folder that may be searched but not read: one by one
    Listing& names = listed_[each];
    while (const dirent* entry = ::readdir(dir.get())) names.emplace(entry->d_name, entry->d_type);
  }
}

TItemKind TItemKinds::At(const std::string& path) {
  if (auto known = known_.find(path); known != known_.end()) return known->second;
  TItemKind kind = TItemKind::kNone;
  unsigned char type = DT_UNKNOWN;
  std::string folder, name;
  if (!OnUnmountedVolume(path) && Split(path, folder, name)) {
    if (auto listing = listed_.find(folder); listing != listed_.end()) {
      if (auto entry = listing->second.find(name); entry != listing->second.end())
        type = entry->second;
    }
  }
  if (type != DT_UNKNOWN && type != DT_LNK) {
    kind = type == DT_DIR ? TItemKind::kFolder : TItemKind::kFile;
  } else {
    // Not listed, a link, a type the folder does not tell, or a name the listing spells
    // otherwise (a file system that ignores letter case).
    kind = ItemKindAt(path);
  }
  known_.emplace(path, kind);
  return kind;
}

}  // namespace vt::app
