// The volume object's side of the change watcher: keeping Items current.
#include <algorithm>

#include "engine/disk_object.h"
#include "engine/file_routines.h"

namespace vt::engine {

namespace {

constexpr size_t kNotFound = static_cast<size_t>(-1);

// Folders are keyed by their Path, files by Path + Name.
bool KeyEquals(const TFileInfo& r, base::StringView path) {
  base::StringView dir = r.Path.View();
  if (r.Directory) return dir == path;
  base::StringView name = r.Name.View();
  return path.size() == dir.size() + name.size() && path.substr(0, dir.size()) == dir &&
         path.substr(dir.size()) == name;
}

size_t FindLast(const TFileItems& items, base::StringView path) {
  for (size_t i = items.size(); i-- > 0;)
    if (KeyEquals(*items[i], path)) return i;
  return kNotFound;
}

// The folder itself or anything below it: a sibling whose name merely begins with the folder's
// name (a/bc beside a/b) is not.
bool InFolder(base::StringView path, base::StringView folder) {
  if (path.size() < folder.size() || path.substr(0, folder.size()) != folder) return false;
  return path.size() == folder.size() || path[folder.size()] == base::PathDelim;
}

// A file's Path: its folder with the trailing delimiter.
base::StringView FolderPart(base::StringView path) {
  size_t slash = path.find_last_of(base::PathDelim);
  return slash == base::StringView::npos ? base::StringView() : path.substr(0, slash + 1);
}

// A failed lookup counts as a folder, so that the removal of a folder that is already gone
// again still takes its subtree with it.
bool IsFolder(const base::String& path) {
  struct stat st {};
  return !LstatPath(path, st) || S_ISDIR(st.st_mode);
}

}  // namespace

void TDiskObject::StartWatching(watch::SourceFactory factory) {
  if (DrivePath.empty() || watcher_) return;
  watcher_ = std::make_unique<TDirChangeWatcher>(std::move(factory));
  watcher_->SetHandler(
      [this](TDirChangeWatcher* sender, uint8_t action, const base::String& path,
             const base::String& new_path) { OnDirChange(sender, action, path, new_path); });
  watcher_->SetWatch(DrivePath + base::PathDelim, true, kDefaultNotifyFilter);
  watcher_->Start();
}

void TDiskObject::OnDirChange(TDirChangeWatcher*, uint8_t action, const base::String& path,
                              const base::String& new_path) {
  // An empty path names nothing; as a prefix it would match every record.
  if (path.empty()) return;
  switch (action) {
    case kDirAdded:
      AddChanged(path);
      break;
    case kDirRemoved:
      RemoveChanged(path);
      break;
    case kDirRenamed:
      if (!new_path.empty()) RenameChanged(path, new_path);
      break;
    default:
      break;
  }
}

void TDiskObject::AddChanged(const base::String& path) {
  bool folder = IsFolder(path);
  base::LockGuard guard(lock_);
  TFileInfo* r = NewRecord();
  r->Name = MakeText(LastPathComponent(path));
  r->Path = MakeText(folder ? base::StringView(path) : FolderPart(path));
  r->Directory = folder;
  Items.push_back(r);
}

void TDiskObject::RemoveChanged(const base::String& path) {
  base::LockGuard guard(lock_);
  size_t i = FindLast(Items, path);
  if (i == kNotFound) return;
  TFileInfo* found = Items[i];
  if (!found->Directory) {
    Items.erase(Items.begin() + static_cast<ptrdiff_t>(i));
    return;
  }
  std::erase_if(Items,
                [&](const TFileInfo* r) { return r == found || InFolder(r->Path.View(), path); });
}

void TDiskObject::RenameChanged(const base::String& path, const base::String& new_path) {
  base::LockGuard guard(lock_);
  size_t i = FindLast(Items, path);
  if (i == kNotFound) return;
  TFileInfo* found = Items[i];
  found->Name = MakeText(LastPathComponent(new_path));
  found->Path = MakeText(found->Directory ? base::StringView(new_path) : FolderPart(new_path));
  if (!found->Directory) return;
  // Files of one folder share their Path text; the rewritten paths are shared the same way.
  Text last_old, last_new;
  base::String rewritten;
  for (TFileInfo* r : Items) {
    if (r == found || !InFolder(r->Path.View(), path)) continue;
    if (!last_old.Empty() && r->Path.SameStorage(last_old)) {
      r->Path = last_new;
      continue;
    }
    rewritten.assign(new_path);
    rewritten.append(r->Path.View().substr(path.size()));
    last_old = r->Path;
    last_new = MakeText(rewritten);
    r->Path = last_new;
  }
}

}  // namespace vt::engine
