// The volume object's side of the change watcher: keeping Items current.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "base/mount_points.h"
#include "base/thread_start.h"
#include "engine/boot_sector.h"
#include "engine/disk_object.h"
#include "engine/disk_objects.h"
#include "engine/file_routines.h"
#include "platform/volume/volume.h"

namespace vt::engine {

namespace {

// A read's lookups are made at once by this many threads, when it asks for this many at least.
constexpr size_t kLookers = 8;
constexpr size_t kLookAheadLeast = 32;

// Removed records leave Items once they are one in this many of them.
constexpr size_t kSettleShare = 64;

// The index is made anew from Items once changes have grown its storage by a share of what it
// held when last made (a small one once the changes pause, a larger one while they go on), or by
// kWornSlack bytes, whichever is more.
constexpr size_t kWornShareIdle = 16;
constexpr size_t kWornShareBusy = 4;
constexpr size_t kWornSlack = size_t(256) << 10;

// The folder itself or anything below it: a sibling whose name merely begins with the folder's
// name (a/bc beside a/b) is not. Names compare under the index's rule.
bool InFolder(const TPathIndex& index, base::StringView path, base::StringView folder) {
  if (path.size() < folder.size() || !index.SamePath(path.substr(0, folder.size()), folder))
    return false;
  return path.size() == folder.size() || path[folder.size()] == base::PathDelim;
}

bool IsFat(uint8_t kind) {
  return kind == kKindFat12 || kind == kKindFat16 || kind == kKindFat32;
}

// A file's Path: its folder with the trailing delimiter.
base::StringView FolderPart(base::StringView path) {
  size_t slash = path.find_last_of(base::PathDelim);
  return slash == base::StringView::npos ? base::StringView() : path.substr(0, slash + 1);
}

}  // namespace

TDiskObject::FsEntry TDiskObject::LookUp(const base::String& path) {
  struct stat st {};
  if (!LstatPath(path, st)) return {};
  FsEntry entry;
  entry.exists = true;
  entry.folder = S_ISDIR(st.st_mode);
  entry.size = entry.folder ? 0 : int64_t(st.st_size);
  entry.changed = base::TimespecToFileTime(st.st_mtim);
  entry.accessed = base::TimespecToFileTime(st.st_atim);
  // lstat knows no birth time; the entry is no younger than its last change of data or status.
  entry.created = std::min(entry.changed, base::TimespecToFileTime(st.st_ctim));
  return entry;
}

TDiskObject::FsEntry TDiskObject::Look(const base::String& path) {
  auto it = looked_up_.find(path);
  return it == looked_up_.end() ? LookUp(path) : it->second;
}

void TDiskObject::LookAhead(const std::vector<TDirChange>& changes) {
  looked_up_.clear();
  auto asked = [](const TDirChange& c) -> const base::String* {
    if (c.action == kDirAdded || c.action == kDirModified) return &c.path;
    return c.action == kDirRenamed ? &c.new_path : nullptr;
  };
  std::unordered_map<base::String, int> asks;
  for (const TDirChange& c : changes)
    if (const base::String* path = asked(c)) ++asks[*path];
  // An entry that a later change of the same read removes or renames away is gone by the time
  // anyone looks: it is taken as a lookup that found nothing, without asking (a burst that
  // makes, renames and deletes files asked for each of them twice).
  std::unordered_set<base::String> taken_later;
  std::vector<const base::String*> paths;
  for (size_t i = changes.size(); i-- > 0;) {
    const TDirChange& c = changes[i];
    if (const base::String* path = asked(c)) {
      if (asks[*path] == 1 && taken_later.count(*path))
        looked_up_.emplace(*path, FsEntry{});
      else
        paths.push_back(path);
    }
    if (c.action == kDirRemoved || c.action == kDirRenamed) taken_later.insert(c.path);
  }
  if (paths.size() < kLookAheadLeast) return;
  std::vector<FsEntry> found(paths.size());
  std::vector<std::thread> lookers;
  // Started as every thread of the program is: named, and known to the crash reporter, which
  // reports a fault in a lookup with the thread that had it.
  for (size_t t = 0; t < kLookers; ++t)
    lookers.push_back(base::StartThread("change look-ahead", [&, t] {
      for (size_t i = t; i < paths.size(); i += kLookers) found[i] = LookUp(*paths[i]);
    }));
  for (std::thread& t : lookers) t.join();
  // Each answer came after the read: as true for its change as a lookup when it is applied.
  for (size_t i = 0; i < paths.size(); ++i) looked_up_.insert_or_assign(*paths[i], found[i]);
}

void TDiskObject::FsEntry::Fill(TFileInfo& r) const {
  r.Size = size;
  r.SizeKnown = true;
  if (!exists) return;
  r.Created = created;
  r.Changed = changed;
  r.Accessed = accessed;
}

void TDiskObject::FsEntry::FillMoved(TFileInfo& r) const {
  const FileTime born = r.Created;
  Fill(r);
  if (born != 0) r.Created = born;
}

void TDiskObject::StartWatching(watch::SourceFactory factory, size_t queue_limit) {
  std::lock_guard<std::mutex> hold(watch_m_);
  if (DrivePath.empty() || watcher_) return;
  factory_ = factory;
  queue_limit_ = queue_limit;
  watcher_ = std::make_unique<TDirChangeWatcher>(std::move(factory));
  watcher_->SetQueueLimit(queue_limit);
  watcher_->SetHandler(
      [this](TDirChangeWatcher* sender, uint8_t action, const base::String& path,
             const base::String& new_path) { OnDirChange(sender, action, path, new_path); });
  watcher_->SetLookAhead([this](const std::vector<TDirChange>& changes) { LookAhead(changes); });
  watcher_->SetWatch(DrivePath + base::PathDelim, true,
                     kDefaultNotifyFilter | (IsFat(FileSystem) ? uint32_t(watch::kCaseless) : 0u));
  watcher_->Start();
}

void TDiskObject::OnDirChange(TDirChangeWatcher* sender, uint8_t action, const base::String& path,
                              const base::String& new_path) {
  if (action == kDirReadEnd) {
    looked_up_.clear();
    // A pass over Items per read would cost as much as the changes of a burst themselves: the
    // removed records wait until they are a share of Items (or a search settles them).
    base::LockGuard guard(lock_);
    if (removed_.size() * kSettleShare >= Items.size()) SettleChanges();
    CompactIfWorn(!sender || sender->CaughtUp());
    return;
  }
  if (action == kDirLost) {
    Rescan();
    return;
  }
  // A rename whose old half was lost still leaves its entry under the new name.
  if (path.empty() && action == kDirRenamed && !new_path.empty()) {
    AddExisting(new_path);
    return;
  }
  // An empty path names nothing; as a prefix it would match every record.
  if (path.empty()) return;
  switch (action) {
    case kDirAdded:
      AddChanged(path);
      break;
    case kDirRemoved:
      RemoveChanged(path);
      break;
    case kDirModified:
      ModifiedChanged(path);
      break;
    case kDirRenamed:
      if (!new_path.empty()) RenameChanged(path, new_path);
      break;
    case kDirFolderChanged:
      FolderChanged(path);
      break;
    default:
      break;
  }
  // A change that comes alone (not from a watcher's read) is complete at once. The removed
  // records are read under the lock: a search may be settling them meanwhile.
  if (!sender) SettleChanges();
}

TPathIndex& TDiskObject::Index() {
  if (!index_valid_ || indexed_items_ != Items.size()) {
    SettleChanges();
    index_.SetFoldCase(IsFat(FileSystem));
    index_.Build(Items);
    index_valid_ = true;
    indexed_items_ = Items.size();
  }
  return index_;
}

void TDiskObject::TakeOut(TFileInfo* record) {
  index_.Remove(record);
  removed_.insert(record);
  unsure_.erase(record);
}

void TDiskObject::Resettle(TFileInfo* record) {
  if (!unsure_.count(record)) return;
  // Kept as a folder until now, its Path is its full path.
  const base::String path(record->Path.View());
  FsEntry entry = Look(path);
  if (!entry.exists) return;
  unsure_.erase(record);
  entry.Fill(*record);
  if (entry.folder) return;
  record->Directory = false;
  record->Path = FolderText(FolderPart(path));
}

base::String TDiskObject::Spelled(base::StringView path) {
  if (!index_.FoldCase()) return base::String(path);
  base::StringView folder = FolderPart(path);
  TFileInfo* parent =
      folder.size() > 1 ? index_.Find(folder.substr(0, folder.size() - 1)) : nullptr;
  if (!parent || !parent->Directory) return base::String(path);
  base::String out(parent->Path.View());
  out.append(path.substr(folder.size() - 1));
  return out;
}

Text TDiskObject::FolderText(base::StringView folder) {
  for (Text t : folder_texts_)
    if (!t.Empty() && t.View() == folder) return t;
  Text made = MakeText(folder);
  folder_texts_[next_folder_text_++ % folder_texts_.size()] = made;
  return made;
}

void TDiskObject::SettleChanges() {
  base::LockGuard guard(lock_);
  if (removed_.empty()) return;
  std::erase_if(Items, [&](TFileInfo* r) { return removed_.count(r) != 0; });
  removed_.clear();
  indexed_items_ = Items.size();
}

void TDiskObject::AddChanged(const base::String& path) {
  Add(path, Look(path));
}

void TDiskObject::AddExisting(const base::String& path) {
  FsEntry entry = Look(path);
  if (entry.exists) Add(path, entry);
}

void TDiskObject::Add(const base::String& path, const FsEntry& entry) {
  base::LockGuard guard(lock_);
  if (Gone()) return;
  TPathIndex& index = Index();
  // Changes read again after a rescan may name what the new index holds already.
  TFileInfo* r = index.Find(path);
  if (r && r->Directory == entry.folder) {
    entry.Fill(*r);
    return;
  }
  const base::String spelled = Spelled(path);
  r = NewRecord();
  r->Name = MakeText(LastPathComponent(spelled));
  r->Path = entry.folder ? MakeText(spelled) : FolderText(FolderPart(spelled));
  r->Directory = entry.folder;
  // Size and times are known now; asking at every search would cost a lookup per result row.
  entry.Fill(*r);
  Items.push_back(r);
  index.Add(r);
  ++indexed_items_;
  NoteFilled(FolderPart(spelled));
  // Gone already, or moved on with a folder renamed after it: the rename that moves it tells.
  if (!entry.exists) unsure_.insert(r);
}

void TDiskObject::NoteFilled(base::StringView folder) {
  if (folder.size() > 1) folder.remove_suffix(1);
  if (folder == last_filled_) return;
  filled_.emplace(folder);
  last_filled_.assign(folder);
}

bool TDiskObject::SurelyEmpty(TFileInfo* folder) const {
  return unsure_.count(folder) && !filled_.count(base::String(folder->Path.View()));
}

void TDiskObject::ModifiedChanged(const base::String& path) {
  FsEntry entry = Look(path);
  if (entry.folder) return;
  base::LockGuard guard(lock_);
  if (TFileInfo* r = Index().Find(path); r && !r->Directory) entry.Fill(*r);
}

void TDiskObject::RemoveChanged(const base::String& path) {
  base::LockGuard guard(lock_);
  TFileInfo* found = Index().Find(path);
  if (!found) return;
  // A walk of Items for each would make a burst of such removals cost a pass each.
  const bool empty = found->Directory && SurelyEmpty(found);
  TakeOut(found);
  if (!found->Directory || empty) return;
  for (TFileInfo* r : Items)
    if (!removed_.count(r) && InFolder(index_, r->Path.View(), path)) TakeOut(r);
}

void TDiskObject::RenameChanged(const base::String& path, const base::String& new_path) {
  // A write that came just before the rename (a download finished as x.part, then named x) was
  // looked up under the old name, which was gone by then: what the new name holds is the size
  // and dates the file has now.
  const FsEntry moved = Look(new_path);
  base::LockGuard guard(lock_);
  TPathIndex& index = Index();
  TFileInfo* found = index.Find(path);
  if (!found) {
    // The old name is not known (a rename pair split between reads, or a name the index never
    // had): the entry is there under its new name all the same.
    AddExisting(new_path);
    return;
  }
  if (TFileInfo* other = index.Find(new_path); other && other != found) TakeOut(other);
  index.Remove(found);
  const bool empty = found->Directory && SurelyEmpty(found);
  const base::String spelled = Spelled(new_path);
  found->Name = MakeText(LastPathComponent(spelled));
  found->Path = found->Directory ? MakeText(spelled) : FolderText(FolderPart(spelled));
  if (!found->Directory && moved.exists && !moved.folder) moved.FillMoved(*found);
  Resettle(found);
  index.Add(found);
  NoteFilled(FolderPart(spelled));
  if (!found->Directory || empty) return;
  NoteFilled(spelled + base::PathDelim);
  // Files of one folder share their Path text; the rewritten paths are shared the same way.
  Text last_old, last_new;
  base::String rewritten;
  for (TFileInfo* r : Items) {
    if (r == found || removed_.count(r) || !InFolder(index, r->Path.View(), path)) continue;
    index.Remove(r);
    if (!last_old.Empty() && r->Path.SameStorage(last_old)) {
      r->Path = last_new;
    } else {
      rewritten.assign(found->Path.View());
      rewritten.append(r->Path.View().substr(path.size()));
      last_old = r->Path;
      last_new = MakeText(rewritten);
      r->Path = last_new;
    }
    Resettle(r);
    index.Add(r);
  }
}

namespace {

// The paths of the entries of `folder` (with its trailing delimiter) whose names a path can give.
std::vector<base::String> ListFolder(const base::String& folder) {
  std::vector<base::String> out;
  DIR* dir = ::opendir(base::ToFileName(folder).c_str());
  if (!dir) return out;
  base::String name;
  while (dirent* e = ::readdir(dir)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    if (base::FromFileName(e->d_name, name)) out.push_back(folder + name);
  }
  ::closedir(dir);
  return out;
}

}  // namespace

void TDiskObject::FolderChanged(const base::String& folder) {
  const base::String prefix = IncludeTrailingBackslash(folder);
  std::vector<base::String> known;
  {
    base::LockGuard guard(lock_);
    TPathIndex& index = Index();
    for (TFileInfo* r : Items) {
      if (r->SystemMark || removed_.count(r)) continue;
      base::String path(r->Path.View());
      if (!r->Directory) path.append(r->Name.View());
      if (path.size() > prefix.size() && index.SamePath(path.substr(0, prefix.size()), prefix) &&
          path.find(base::PathDelim, prefix.size()) == base::String::npos)
        known.push_back(std::move(path));
    }
  }
  struct stat st {};
  for (const base::String& path : known)
    if (!LstatPath(path, st)) RemoveChanged(path);
  for (const base::String& path : ListFolder(prefix)) AddTree(path);
}

void TDiskObject::AddTree(const base::String& path) {
  {
    base::LockGuard guard(lock_);
    if (Index().Find(path)) return;
  }
  FsEntry entry = LookUp(path);
  if (!entry.exists) return;
  Add(path, entry);
  if (entry.folder)
    for (const base::String& inside : ListFolder(IncludeTrailingBackslash(path))) AddTree(inside);
}

void TDiskObject::Rescan() {
  if (!opened_ || !scanner_ || Gone()) return;
  // Whatever was found written anew since, this read finds.
  changed_.store(false, std::memory_order_relaxed);
  // A volume object of its own reads the volume without this one's lock, so that searches go
  // on over the old index meanwhile.
  TDiskObject fresh(device_, DrivePath, offset_, length_);
  if (!fresh.scanner_) return;
  // An unmounted volume's records are named after the volume as it was listed (the image, not
  // the loop device that serves it).
  fresh.VolumeName = VolumeName;
  fresh.RunScan();
  base::LockGuard guard(lock_);
  if (Gone()) return;
  {
    std::scoped_lock hold(mark_m_, fresh.mark_m_);
    read_mark_ = fresh.read_mark_;
  }
  Replace(std::move(fresh.records_), std::move(fresh.texts_));
  fresh.records_ = std::make_unique<RecordPool>();
  fresh.texts_ = std::make_unique<TextPool>();
  Items.swap(fresh.Items);
  fresh.Items.clear();
  removed_.clear();
  unsure_.clear();
  filled_.clear();
  last_filled_.clear();
  index_.Clear();
  index_valid_ = false;
  made_bytes_ = UsedBytes();
  // A whole read makes the index whole again, whatever cut the one before it short.
  read_incomplete_.store(!fresh.ReadComplete(), std::memory_order_relaxed);
  rescans_.fetch_add(1, std::memory_order_relaxed);
}

void TDiskObject::Replace(std::unique_ptr<RecordPool> records, std::unique_ptr<TextPool> texts) {
  {
    base::LockGuard retired(retired_lock_);
    retired_records_.push_back(std::move(records_));
    retired_texts_.push_back(std::move(texts_));
  }
  records_ = std::move(records);
  texts_ = std::move(texts);
  folder_texts_ = {};
  ++pools_replaced_;
}

size_t TDiskObject::UsedBytes() const {
  return records_->Count() * records_->RecordBytes() + texts_->BytesUsed();
}

void TDiskObject::CompactIfWorn(bool idle) {
  const size_t share = made_bytes_ / (idle ? kWornShareIdle : kWornShareBusy);
  if (UsedBytes() <= made_bytes_ + std::max(share, kWornSlack)) return;
  {
    // One replaced index waits for the window at a time: another copy now would only add one.
    base::LockGuard retired(retired_lock_);
    if (!retired_records_.empty()) return;
  }
  Compact();
}

void TDiskObject::Compact() {
  base::LockGuard guard(lock_);
  SettleChanges();
  // The copies are plain records, on FAT too: a FAT record's tail (its folder's clusters, parent
  // and children) is the scan's working state, which only the scan reads, under this lock; its
  // pointers lead into the pools being retired, and the records that changes add have none. A
  // scan asks for FAT records as it starts, and a read again makes a volume object of its own.
  auto records = std::make_unique<RecordPool>();
  auto texts = std::make_unique<TextPool>();
  records->Reserve(Items.size());
  // Files of one folder share their Path text, and go on sharing it in the copy.
  std::unordered_map<const void*, Text> paths;
  std::unordered_set<TFileInfo*> unsure;
  for (TFileInfo*& r : Items) {
    TFileInfo* n = records->New();
    n->Name = texts->Make(r->Name.View());
    auto [path, made] = paths.try_emplace(r->Path.Data());
    if (made) path->second = texts->Make(r->Path.View());
    n->Path = path->second;
    CopyRecordFields(*n, *r);
    if (unsure_.count(r)) unsure.insert(n);
    r = n;
  }
  Replace(std::move(records), std::move(texts));
  unsure_.swap(unsure);
  index_.Clear();
  index_valid_ = false;
  made_bytes_ = UsedBytes();
}

void TDiskObject::DropRetired() {
  std::vector<std::unique_ptr<RecordPool>> records;
  std::vector<std::unique_ptr<TextPool>> texts;
  {
    base::LockGuard retired(retired_lock_);
    records.swap(retired_records_);
    texts.swap(retired_texts_);
  }
  // Freed here, outside the lock: giving back the blocks of millions of records takes a while.
}

void TDiskObject::FollowMount(const std::vector<base::MountEntry>& mounts) {
  if (!watcher_ || !opened_) return;
  const base::MountEntry* mount = base::FindDeviceMount(mounts, device_);
  uint64_t id = mount && DrivePathOf(mount->mount_point) == DrivePath ? mount->id : 0;
  const bool mounted_again = mount_id_ && id != 0 && id != *mount_id_;
  mount_id_ = id;
  if (!mounted_again) return;
  RestartWatching();
  Rescan();
}

}  // namespace vt::engine
