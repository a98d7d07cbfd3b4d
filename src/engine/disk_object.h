// One volume: its lock, its raw byte window, its index and the scanner that fills it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/sync.h"
#include "engine/dir_change_watcher.h"
#include "engine/disk_scaner.h"
#include "engine/file_info.h"
#include "engine/path_index.h"
#include "engine/text.h"

namespace vt::base {
struct MountEntry;
}

namespace vt::volume {
class Volume;
}

namespace vt::engine {

// Media types of the disk a volume lies on.
enum : uint8_t { kMediaRemovable = 11, kMediaFixed = 12 };

// The label of a volume that cannot be read.
inline constexpr char16_t kAccessDenied[] = u"Access is denied";

class TDiskObject {
 public:
  // Opens `device` (a block device or an image file) as the byte window at `offset` of `length`
  // bytes (to its end without one), detects its file system and makes the scanner for it.
  // `drive_path` is the volume's mount point without a trailing '/', empty when it has none.
  // A volume that cannot be opened, or that no scanner reads, gets the label "Access is denied".
  TDiskObject(const std::string& device, base::String drive_path, uint64_t offset = 0,
              std::optional<uint64_t> length = std::nullopt);
  virtual ~TDiskObject();
  TDiskObject(const TDiskObject&) = delete;
  TDiskObject& operator=(const TDiskObject&) = delete;

  void Lock() { lock_.Enter(); }
  void Unlock() { lock_.Leave(); }
  base::Lock& Mutex() { return lock_; }

  // Runs the scanner, when there is one, under the lock, and notes whether it saw the whole
  // volume.
  void RunScan();
  // False once a scan has met a volume shorter than its file system says (a truncated image) or
  // a read that failed or came back short (a device removed): what was read is kept, but the
  // index may lack entries. Read from any thread.
  bool ReadComplete() const { return !read_incomplete_.load(std::memory_order_relaxed); }
  // Frees every record of the volume (those in Items and those taken out of it) and empties Items.
  virtual void ClearItems();

  // A zero-filled record that lives as long as this volume (or until ClearItems). Under the lock.
  TFileInfo* NewRecord() { return records_->New(); }
  // Makes records with the FAT scan's fields (TFatFileInfo) from now on; the FAT scanners ask.
  void MakeFatRecords() { records_->MakeFatRecords(); }
  // Records in the order they were made, those taken out of Items included.
  size_t RecordCount() const { return records_->Count(); }
  TFileInfo* RecordAt(size_t index) const { return records_->At(index); }
  // Stores a text for this volume's records. Under the lock.
  Text MakeText(base::StringView s) { return texts_->Make(s); }
  // Every text made for this volume, in the order they were made (the search sweeps them).
  const TextPool& Texts() const { return *texts_; }
  // Sizes the record and text pools and Items for `records` more records before a scan, from the
  // counts the volume states, but never for more than it can hold: each record stands for at
  // least 32 bytes of it (a FAT entry; an MFT record takes more). Under the lock.
  void ReserveRecords(uint64_t records);
  // Bytes mapped for records and texts, used or not (for measurements and tests).
  size_t ReservedBytes() const { return records_->BytesReserved() + texts_->BytesReserved(); }

  // Starts the watcher that keeps Items current, unless the volume has no drive path or is
  // watched already. The watcher is stopped and joined before the volume object goes.
  // `queue_limit` bounds the changes read but not yet applied (see SetQueueLimit).
  void StartWatching(watch::SourceFactory factory = watch::OpenChangeSource,
                     size_t queue_limit = kDefaultQueueLimit);
  // Applies one change (see DirChangeAction) to Items; runs on the watcher thread. Records taken
  // out of Items stay allocated, as result lists may still point at them. A record is found by
  // its path through an index of the volume's records, never by a walk of Items; removed records
  // leave Items together, later (see SettleChanges). When changes were lost, the volume is read
  // again (Rescan) and the changes that follow are applied to the new index.
  void OnDirChange(TDirChangeWatcher* sender, uint8_t action, const base::String& path,
                   const base::String& new_path);
  // Takes the records that changes removed out of Items. Whoever reads Items calls it first,
  // under the lock: removals leave Items in batches, as a pass over Items for each would make a
  // burst of removals cost a pass per removal.
  void SettleChanges();
  // Reads the volume again into a new index while the old one stays searchable, then puts the
  // new one in its place. The records of the old index stay allocated until DropRetired, since
  // result lists may still point at them. Runs on the calling thread.
  void Rescan();
  // Frees the indexes that rescans replaced. Call only when nothing holds or will read a record
  // of them: the window calls it as it starts a new search, its rows cleared and the earlier
  // searches' batches to be dropped unread. Never waits for a search pass.
  void DropRetired();
  // How many times the index's pools were put aside for new ones (a rescan, a compaction, the
  // device gone): a record taken from Items before a change of this count may be freed by
  // DropRetired, so whoever keeps records past the lock checks it, under the lock, before it
  // reads them again.
  uint64_t PoolsReplaced() const { return pools_replaced_; }
  // Notes the mount of the volume at its drive path in `mounts` (the mount table as it is now);
  // when it differs from the one noted before, the volume was mounted again: its watch follows
  // the new mount and the volume is read again. Nothing for a volume that is not watched.
  void FollowMount(const std::vector<base::MountEntry>& mounts);
  // True when the volume's last read fell short or its watch has ended: what serves the volume
  // (the volume helper) ended meanwhile, say. Recover then reads it again.
  bool NeedsReadingAgain() const;
  // Follows the volume again when its watch has ended, and reads it again (Rescan) when its last
  // read fell short or its changes went unwatched; runs on the calling thread. Nothing for a
  // volume that is not read.
  void Recover();
  // Whether the volume's device has gone since it was listed (a loop device detached, a disk
  // removed, an image deleted): asks the file system about the device, never the device. Once
  // gone, a volume's records leave Items (they stay allocated until DropRetired, as rows may
  // show them) and it is neither changed nor read again.
  bool CheckGone();
  bool Gone() const { return gone_.load(std::memory_order_relaxed); }
  // What a look at a volume's device finds of the volume that was read (CheckIdentity).
  enum class TIdentity {
    kSame,     // the same volume, or nothing to tell (not read yet, mounted, gone)
    kChanged,  // the same kind of volume, written anew since it was read: read it again
    kOther,    // no longer the volume that was read (another kind, none, or one that cannot be
               // opened as listed any more)
  };
  // For a volume read but not mounted (a mounted one is followed by its watch): whether its
  // device still holds what was read, by the boot sector's kind, serial and stated size and, for
  // an image file, the file itself. Opens the device and reads its boot sector, so it runs on a
  // worker, never the window's thread.
  TIdentity CheckIdentity();
  // Marks a volume found kChanged to be read again: NeedsReadingAgain, and Recover reads it.
  void MarkChanged() { changed_.store(true, std::memory_order_relaxed); }
  // Empties a volume found kOther, as CheckGone empties one whose device went: it is neither
  // changed nor read again (a new start lists what the device holds now).
  void DropReplaced();
  // True once DropReplaced emptied it.
  bool Replaced() const { return replaced_.load(std::memory_order_relaxed); }
  // How many times the volume has been read again after lost changes or a new mount.
  uint64_t RescanCount() const { return rescans_.load(std::memory_order_relaxed); }
  // How many of the volume's folders its watch does not follow (the system's watch limit
  // reached): their changes go unseen until the volume is read again.
  size_t UnwatchedFolders() const {
    std::lock_guard<std::mutex> hold(watch_m_);
    return watcher_ ? watcher_->UnwatchedFolders() : 0;
  }
  TDirChangeWatcher* Watcher() const {
    std::lock_guard<std::mutex> hold(watch_m_);
    return watcher_.get();
  }
  // True while a watcher follows the volume's changes: started, and not ended with its source.
  bool Followed() const {
    std::lock_guard<std::mutex> hold(watch_m_);
    return watcher_ && !watcher_->Finished();
  }

  // True when the volume could be opened when it was listed.
  bool Opened() const { return opened_; }
  // True for a volume that could not be opened but is known to hold neither NTFS nor FAT: the
  // volume helper, which gives the NTFS and FAT volumes, found none there, or the mount table
  // names another file system mounted from it. Its format is not one that can be searched.
  bool OtherFormat() const { return other_format_; }
  // The raw volume while the volume object reads it (the file-system detection, a scan); null
  // otherwise, so that the program keeps no device from going away (a loop device detached, a
  // disk removed), and when it could not be opened.
  const volume::Volume* Handle() const { return handle_.get(); }
  // Opens the volume's device anew, as the same byte window, for a read of the caller's own;
  // null when it cannot be opened now.
  std::unique_ptr<volume::Volume> OpenDevice() const;
  TDiskScaner* Scanner() const { return scanner_.get(); }
  // Bytes held by records and texts, those of replaced indexes included (for measurements).
  size_t StorageBytes() const;

  TFileItems Items;
  // The device or image file path.
  base::String VolumeName;
  uint8_t FileSystem = 0;
  base::String DrivePath;
  uint8_t MediaType = 0;
  base::String Label;

 private:
  void DetectFileSystem();
  void AddChanged(const base::String& path);
  // Adds the entry only when the file system has it.
  void AddExisting(const base::String& path);
  // What the file system says of an entry now. A failed lookup counts as a folder, so that the
  // removal of a folder that is already gone again still takes its subtree with it.
  struct FsEntry {
    bool exists = false;
    bool folder = true;
    int64_t size = 0;
    FileTime created = 0, changed = 0, accessed = 0;
    // Gives the record the size and, for an entry that exists, the times.
    void Fill(TFileInfo& r) const;
    // Fill for a record that a rename moved: a rename gives no file a new birth, and the
    // record's creation time (a scan's is the volume's own, a lookup's only a bound) stays.
    void FillMoved(TFileInfo& r) const;
  };
  static FsEntry LookUp(const base::String& path);
  // LookUp, answered from what the look-ahead found for the read being applied, when it looked.
  FsEntry Look(const base::String& path);
  // Looks up, several at once, the entries a read's changes will ask about: each lookup of a
  // mounted FUSE volume waits for its daemon, which a busy machine schedules late, and one at a
  // time they bounded how fast a burst was applied. Runs on the watcher thread.
  void LookAhead(const std::vector<TDirChange>& changes);
  void Add(const base::String& path, const FsEntry& entry);
  void ModifiedChanged(const base::String& path);
  void RemoveChanged(const base::String& path);
  void RenameChanged(const base::String& path, const base::String& new_path);
  // Reads the entries of `folder` again: its records that the file system no longer has leave,
  // and what it has that the index lacks comes in, with all it holds.
  void FolderChanged(const base::String& folder);
  void AddTree(const base::String& path);
  // Under the lock: the path index, built afresh when Items changed behind its back (a scan).
  TPathIndex& Index();
  void TakeOut(TFileInfo* record);
  // `path` with its folder part spelled as the index has that folder: on FAT, a folder named in
  // another case is the same folder, and must not get a second spelling. Under the lock, with
  // the index built.
  base::String Spelled(base::StringView path);
  // The Path text for files of `folder` (with its trailing delimiter): one made lately when it is
  // the same, so that the files a burst adds to a folder share it, as a scan's do.
  Text FolderText(base::StringView folder);
  // An entry added while the file system no longer had it under its path is kept as a folder
  // (as the removal of a folder already gone must still find it) until a rename moves it where
  // the file system has it: then it takes the kind and size found there.
  void Resettle(TFileInfo* record);
  // Notes that changes put something in `folder` (a path with or without its trailing
  // delimiter).
  void NoteFilled(base::StringView folder);
  // A folder record added while its path could not be looked up, that no change has put
  // anything in: it has no subtree to walk (most often a file made and gone again in a burst).
  bool SurelyEmpty(TFileInfo* folder) const;

  bool VolumeCutShort() const;
  // What the boot sector and the image file said when the volume was last read.
  struct ReadMark {
    uint8_t kind = 0;
    uint64_t serial = 0, bytes = 0;
    uint64_t file_device = 0, file_inode = 0;  // an image file's; 0 for a device
    bool operator==(const ReadMark&) const = default;
  };
  ReadMark MarkNow(const volume::Volume& handle) const;
  // Starts the watcher again on the volume as it is mounted now, and waits until it watches.
  void RestartWatching();
  // Empties the index of a volume whose device has gone.
  void GoAway();
  // Puts new pools in place of the index's; the old ones wait for DropRetired. Under the lock.
  void Replace(std::unique_ptr<RecordPool> records, std::unique_ptr<TextPool> texts);
  // Bytes the records and texts made so far take, whether Items still holds them or not.
  size_t UsedBytes() const;
  // Records that changes took out of Items and texts they replaced stay allocated until the
  // index is made anew. Once they are a share of it, Compact copies what Items holds into new
  // pools and retires the old ones, which the window frees as its next search starts; so a
  // stream of changes costs storage in proportion to the index, not to the changes.
  void CompactIfWorn(bool idle);
  void Compact();

  mutable base::Lock lock_;
  std::atomic<bool> read_incomplete_{false};
  std::atomic<bool> gone_{false};
  std::atomic<bool> changed_{false};   // found written anew: read again
  std::atomic<bool> replaced_{false};  // found holding another volume: emptied
  mutable std::mutex mark_m_;
  std::optional<ReadMark> read_mark_;  // under mark_m_
  bool read_once_ = false;  // a scan has begun; under the lock
  std::unique_ptr<volume::Volume> handle_;  // open only while a read needs it
  std::string device_;
  uint64_t offset_ = 0, length_ = 0;  // the byte window found when the volume was opened
  bool opened_ = false;
  bool other_format_ = false;
  std::unique_ptr<TDiskScaner> scanner_;
  std::unique_ptr<RecordPool> records_ = std::make_unique<RecordPool>();
  std::unique_ptr<TextPool> texts_ = std::make_unique<TextPool>();
  // The pools of indexes replaced by a rescan: rows may still point at their records. Guarded by
  // retired_lock_ (taken after lock_ where both are held).
  mutable base::Lock retired_lock_;
  std::vector<std::unique_ptr<RecordPool>> retired_records_;
  std::vector<std::unique_ptr<TextPool>> retired_texts_;
  uint64_t pools_replaced_ = 0;  // under the lock
  TPathIndex index_;
  size_t indexed_items_ = 0;  // Items' size when the index last matched it
  bool index_valid_ = false;
  // The Path texts FolderText made last (from texts_): enough for writers busy in a few folders
  // at once.
  std::array<Text, 8> folder_texts_{};
  size_t next_folder_text_ = 0;
  size_t made_bytes_ = 0;  // UsedBytes() when the index was last made
  // Records taken out of the index whose place in Items goes at the end of the read.
  std::unordered_set<TFileInfo*> removed_;
  // Records added while their path could not be looked up (see Resettle).
  std::unordered_set<TFileInfo*> unsure_;
  // What LookAhead found for the read being applied; the watcher thread's alone.
  std::unordered_map<base::String, FsEntry> looked_up_;
  // The folders changes have put entries in, by path (without the trailing delimiter).
  std::unordered_set<base::String> filled_;
  base::String last_filled_;
  std::atomic<uint64_t> rescans_{0};
  watch::SourceFactory factory_;
  size_t queue_limit_ = kDefaultQueueLimit;
  std::optional<uint64_t> mount_id_;  // 0 while not mounted at the drive path
  // Guards the watcher's replacement (a new mount, the helper back) against readers of it.
  mutable std::mutex watch_m_;
  std::mutex restart_m_;
  // Declared last: destroyed (stopped and joined) first, while everything it uses still exists.
  std::unique_ptr<TDirChangeWatcher> watcher_;
};

// The kind of the volume's boot sector (see ClassifyBootSector); 0 when sector 0 cannot be read.
uint8_t ClassifyBootSector(const TDiskObject& disk);

// The drive path as it is, or the device's file name with ':' appended when there is none.
base::String GetDriveName(const TDiskObject& disk);

// The scanner for a file-system kind, or null when the kind has none.
std::unique_ptr<TDiskScaner> CreateScanerFor(TDiskObject& disk, uint8_t kind);

// The FAT scanners' slot: returns the scanner for kinds 1 and 2 (fixed root area, 12- or 16-bit
// entries) and kind 3 (FAT32). Defined in fat_scaner_hook.cpp, which returns null until the FAT
// scanners exist; replace its body to plug them in.
std::unique_ptr<TDiskScaner> CreateFatScaner(TDiskObject& disk, uint8_t kind);

}  // namespace vt::engine
