#include "engine/fat_scaner.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/le.h"
#include "engine/boot_sector.h"
#include "engine/disk_object.h"
#include "engine/fat_entry_info.h"
#include "engine/file_routines.h"
#include "engine/volume_read.h"

namespace vt::engine {

namespace {

// Directory clusters that follow one another on the volume are read in one go, up to this much.
constexpr size_t kReadAhead = 64 * 1024;
// A FAT folder holds at most 65,536 entries; a longer chain is damage, not more entries.
constexpr uint64_t kMaxFolderBytes = 65536 * kDirEntrySize;
// A FAT volume states no file count: its cluster count stands in for one, up to this many.
constexpr uint64_t kMostRecordsReserved = 1 << 20;

}  // namespace

// A position in a folder's entries: a piece of its chain and an offset in that piece.
struct TFatScaner::Cursor {
  const TClusChain& chain;
  uint32_t cluster_size;
  uint64_t limit;  // no piece reaches past this (the fixed root area's end)
  size_t piece = 0;
  uint32_t pos = 0;

  bool AtEnd() const { return piece >= chain.Count(); }
  uint64_t Offset() const { return chain[piece] + pos; }
  uint32_t PieceLength(size_t i) const {
    return uint32_t(std::min<uint64_t>(cluster_size, limit - chain[i]));
  }
  void Advance() {
    pos += kDirEntrySize;
    if (pos + kDirEntrySize > PieceLength(piece)) NextPiece();
  }
  void NextPiece() {
    ++piece;
    pos = 0;
  }
};

// One entry as read: the raw short entry and the name it goes by.
struct TFatScaner::Entry {
  uint8_t raw[kDirEntrySize];
  ShortName short_name;
  base::StringView name;

  uint8_t Attributes() const { return raw[0x0B]; }
  bool Folder() const { return raw[0x0B] & kFatAttrDirectory; }
};

TFatScaner::TFatScaner(TDiskObject& owner, bool fat32) : TDiskScaner(owner), fat32_(fat32) {
  owner.MakeFatRecords();
}

TFatScaner::~TFatScaner() = default;

void TFatScaner::SetMarkers(uint32_t end_of_chain, uint32_t bad_cluster, uint32_t reserved_end) {
  end_of_chain_ = end_of_chain;
  bad_cluster_ = bad_cluster;
  reserved_end_ = reserved_end;
}

bool TFatScaner::ReadBytes(void* buffer, size_t count, uint64_t offset) const {
  return ReadVolumeBytes(Owner().Handle(), buffer, count, offset) == count;
}

bool TFatScaner::Init() {
  ready_ = false;
  if (!TDiskScaner::Init()) return false;
  uint8_t sector[kBootSectorSize];
  if (!ReadBytes(sector, sizeof sector, 0)) return false;
  std::memcpy(boot_, sector, sizeof boot_);
  geometry_ = ReadFatGeometry(sector);
  if (!geometry_.bytes_per_sector || !geometry_.sectors_per_cluster) return false;
  bytes_per_sector_ = geometry_.bytes_per_sector;
  SetClusterSize(geometry_.bytes_per_sector * geometry_.sectors_per_cluster);
  return true;
}

bool TFatScaner::ComputeLayout(uint32_t entry_bits) {
  const FatGeometry& g = geometry_;
  uint64_t bps = bytes_per_sector_;
  uint64_t spc = g.sectors_per_cluster;
  if (g.reserved_sectors == 0 || g.fat_count == 0 || g.fat_sectors == 0) return false;
  fat_bytes_ = g.fat_sectors * bps;
  first_data_sector_ = g.MetaSectors();
  if (first_data_sector_ > g.total_sectors) return false;
  data_offset_ = first_data_sector_ * bps;
  // Only clusters that both the data area and the FAT hold, and whose numbers are not markers.
  uint64_t clusters = (g.total_sectors - first_data_sector_) / spc;
  uint64_t fat_entries = fat_bytes_ * 8 / entry_bits;
  clusters = std::min(clusters, fat_entries >= 2 ? fat_entries - 2 : 0);
  clusters = std::min<uint64_t>(clusters, bad_cluster_ - 2);
  cluster_count_ = uint32_t(clusters);
  fat_sector_.assign(bytes_per_sector_, 0);
  cached_sector_ = kNoSector;
  block_size_ = std::max<size_t>(ClusterSize(), kReadAhead / ClusterSize() * ClusterSize());
  block_length_ = 0;
  ready_ = true;
  return true;
}

uint32_t TFatScaner::GetFatEntry(uint32_t n) {
  if (!ValidCluster(n)) return bad_cluster_;
  LocateFatEntry(n);
  if (located_sector_ != cached_sector_) {
    cached_sector_ = kNoSector;
    if (!ReadBytes(fat_sector_.data(), bytes_per_sector_, located_sector_ * bytes_per_sector_))
      return bad_cluster_;
    cached_sector_ = located_sector_;
  }
  return ReadFatEntry(n);
}

void TFatScaner::BuildChain(TFileInfo* folder) {
  status_ = kStatusOk;
  TFatDirInfo* dir = DirInfo(folder);
  if (!dir) return;
  dir->Chain.Clear();
  try {
    uint64_t most = std::max<uint64_t>(1, kMaxFolderBytes / ClusterSize());
    for (uint32_t n = dir->StartCluster; ValidCluster(n) && !Stopped();) {
      if (dir->Chain.Count() >= most || !walked_.insert(n).second) break;
      dir->Chain.Append(ClusterOffset(n));
      uint32_t next = GetFatEntry(n);
      if (next >= bad_cluster_) break;
      n = next;
    }
  } catch (const std::bad_alloc&) {
    status_ = kStatusNoMemory;
  }
  dir->Chain.Trim();
  folder->InUse = !dir->Chain.Empty();
}

TFileInfo* TFatScaner::MakeRootFolder(uint32_t start_cluster) {
  TFileInfo* root = Owner().NewRecord();
  root->Directory = true;
  root->FatAttributes = kFatAttrDirectory;
  root->Name = Owner().MakeText(GetDriveName());
  root->Path = Owner().MakeText(GetDriveName() + base::PathDelim);
  FatRecord(root)->FatEntry = new TFatDirInfo(start_cluster, true, false);
  return root;
}

// An entry is read when: it is not the end of the folder (first byte 0); its attributes are
// possible; as a short entry, its start cluster lies in the data area (0 only for an empty
// file) and its name bytes may stand in a short name.
bool TFatScaner::CheckEntry(const uint8_t* e) {
  if (e[0] == kFatEntryFree) {
    status_ = kStatusEndOfDir;
    return false;
  }
  uint8_t attributes = e[0x0B];
  if (attributes > 0x3F) return false;
  if ((attributes & 0x0F) == kFatAttrLongName) return true;
  uint32_t start = EntryStartCluster(e, fat32_);
  if (start == 0 ? base::Le32(e + 0x1C) != 0 : !ValidCluster(start)) return false;
  if (!ShortNameBytesValid(e)) return false;
  status_ = kStatusOk;
  return true;
}

const uint8_t* TFatScaner::EntryAt(const Cursor& at) {
  uint64_t offset = at.Offset();
  if (offset < block_offset_ || offset + kDirEntrySize > block_offset_ + block_length_) {
    // Load from the start of this piece, with the pieces right behind it on the volume.
    size_t pieces = at.chain.RunLength(at.piece, ClusterSize(), block_.size() / ClusterSize());
    size_t last = at.piece + pieces - 1;
    size_t length = size_t(at.chain[last] - at.chain[at.piece]) + at.PieceLength(last);
    block_offset_ = at.chain[at.piece];
    block_length_ = ReadVolumeBytes(Owner().Handle(), block_.data(), length, block_offset_);
    if (offset + kDirEntrySize > block_offset_ + block_length_) {
      block_length_ = 0;
      return nullptr;
    }
  }
  return block_.data() + (offset - block_offset_);
}

// Reads the next entry, with the long-name set before it, wherever in the folder's clusters the
// set lies. The cursor moves past what was read; at the end of the folder's entries it stays.
uint8_t TFatScaner::ReadEntry(Cursor& at, Entry& out) {
  long_name_.Reset();
  for (;;) {
    const uint8_t* e = EntryAt(at);
    if (!e) return status_ = kStatusReadError;
    if (e[0] == kFatEntryFree) return status_ = kStatusEndOfDir;
    if (IsLongNameEntry(e) && e[0x0B] <= 0x3F) {
      // A deleted long-name entry ends any set: the short entry after it is another file's.
      if (IsDeletedEntry(e))
        long_name_.Reset();
      else
        long_name_.Add(e);
      at.Advance();
      if (at.AtEnd()) return status_ = kStatusSkipped;
      continue;
    }
    bool ok = CheckEntry(e);
    if (ok) std::memcpy(out.raw, e, kDirEntrySize);
    at.Advance();
    if (!ok) return status_ = kStatusSkipped;
    out.name = long_name_.NameFor(out.raw);
    if (out.name.empty()) {
      out.short_name = DecodeShortName(out.raw);
      out.name = out.short_name.View();
    }
    return status_ = kStatusOk;
  }
}

TFileInfo* TFatScaner::MakeRecord(TFileInfo* parent, const Entry& e) {
  const uint8_t* r = e.raw;
  TFileInfo* record = Owner().NewRecord();
  record->Name = Owner().MakeText(e.name);
  record->Size = base::Le32(r + 0x1C);
  record->FatAttributes = e.Attributes();
  record->Directory = e.Folder();
  record->Created = times_->ToUtc(base::Le16(r + 0x10), base::Le16(r + 0x0E));
  record->Changed = times_->ToUtc(base::Le16(r + 0x18), base::Le16(r + 0x16));
  record->Accessed = times_->ToUtc(base::Le16(r + 0x12), 0);
  FatRecord(record)->Parent = FatRecord(parent);
  if (record->Directory)
    FatRecord(record)->FatEntry =
        new TFatDirInfo(EntryStartCluster(r, fat32_), true, IsDeletedEntry(r));
  return record;
}

// The parent's path with '/' is not stored: only the parent's files need it as a text.
void TFatScaner::SetFolderPath(TFileInfo* folder) {
  base::String path = IncludeTrailingBackslash(FatRecord(folder)->Parent->Path.View());
  path += folder->Name.View();
  folder->Path = Owner().MakeText(path);
}

// The Path of the folder's files: the folder's own path with '/' after it.
Text TFatScaner::FilePath(TFileInfo* folder) {
  base::StringView path = folder->Path.View();
  if (!path.empty() && path.back() == base::PathDelim) return folder->Path;
  return Owner().MakeText(IncludeTrailingBackslash(path));
}

// A folder of the root joins the work list that the scan goes through after the root.
TFileInfo* TFatScaner::AddRootLevelFolder(TFileInfo* parent, const Entry& e) {
  TFileInfo* folder = AddFolder(parent, e);
  if (folder) folders_.push_back(folder);
  return folder;
}

// Every folder, at any depth, is in Items with its Path, so that it is found by its name. A
// folder whose files' path ("parent/name/") would pass kMaxPath is skipped with all it holds:
// each folder stores its whole path, and a deep tree must not make that text grow with the
// square of its depth.
TFileInfo* TFatScaner::AddFolder(TFileInfo* parent, const Entry& e) {
  base::StringView parent_path = parent->Path.View();
  bool delimited = !parent_path.empty() && parent_path.back() == base::PathDelim;
  if (parent_path.size() + !delimited + e.name.size() + 1 > kMaxPath) return nullptr;
  TFileInfo* folder = MakeRecord(parent, e);
  SetFolderPath(folder);
  AddItem(folder);
  return folder;
}

void TFatScaner::AddFile(TFileInfo* parent, const Entry& e, Text path) {
  TFileInfo* file = MakeRecord(parent, e);
  file->Path = path;
  file->InUse = true;
  AddItem(file);
  TFileItems*& children = FatRecord(parent)->Children;
  if (!children) children = new TFileItems;
  children->push_back(file);
  file->Linked = true;
}

void TFatScaner::WalkFolder(TFileInfo* folder, bool root_level, TFileItems& folders) {
  TFatDirInfo* dir = DirInfo(folder);
  if (!dir || dir->Chain.Empty()) return;
  uint64_t limit = root_level && root_area_end_ ? root_area_end_ : UINT64_MAX;
  Cursor at{dir->Chain, ClusterSize(), limit};
  Text file_path;
  Entry entry;
  status_ = kStatusOk;
  while (!at.AtEnd() && !Stopped()) {
    uint8_t status = ReadEntry(at, entry);
    if (status == kStatusReadError) break;  // the rest of this folder is unreadable
    if (status == kStatusEndOfDir) at.NextPiece();
    status_ = kStatusOk;
    if (status != kStatusOk || IsDeletedEntry(entry.raw)) continue;
    // A volume label, or any other entry marked as one, is not a file.
    if (entry.Attributes() & kFatAttrVolume) continue;
    try {
      if (entry.Folder() && root_level) {
        AddRootLevelFolder(folder, entry);
      } else if (entry.Folder()) {
        if (TFileInfo* sub = AddFolder(folder, entry)) folders.push_back(sub);
      } else {
        if (file_path.Empty()) file_path = FilePath(folder);
        AddFile(folder, entry, file_path);
      }
    } catch (const std::bad_alloc&) {
      status_ = kStatusOk;  // the entry is dropped; the walk goes on
    }
  }
  if (TFileItems* children = FatRecord(folder)->Children) children->shrink_to_fit();
}

void TFatScaner::WalkDeeper(TFileItems folders) {
  // Depth first, in the order each folder lists its subfolders; a list per level rather than
  // recursion, as a damaged volume may nest folders very deep.
  std::vector<std::pair<TFileItems, size_t>> levels;
  levels.emplace_back(std::move(folders), 0);
  while (!levels.empty() && !Stopped()) {
    auto& [list, next] = levels.back();
    if (next == list.size()) {
      levels.pop_back();
      continue;
    }
    TFileInfo* folder = list[next++];
    BuildChain(folder);
    TFileItems inside;
    WalkFolder(folder, false, inside);
    if (!inside.empty()) levels.emplace_back(std::move(inside), 0);
  }
}

bool TFatScaner::TakeScanBuffers() {
  try {
    block_.assign(block_size_, 0);
    block_length_ = 0;
    times_ = std::make_unique<FatTimeConverter>();
    return true;
  } catch (const std::bad_alloc&) {
    ReleaseScanBuffers();
    status_ = kStatusNoMemory;
    return false;
  }
}

void TFatScaner::ReleaseScanBuffers() {
  // Swapped with empty ones: assigning {} would keep the room they hold.
  std::vector<uint8_t>().swap(block_);
  block_length_ = 0;
  times_.reset();
  TFileItems().swap(folders_);
  std::unordered_set<uint32_t>().swap(walked_);
}

void TFatScaner::Scan() {
  if (RootName()) return;
  if (!Init() || !TakeScanBuffers()) return;
  // Asked again: changes before the first read may have had the records copied into a plain pool.
  Owner().MakeFatRecords();
  // About a record per cluster (ReserveRecords bounds it by the volume's size); beyond the first
  // block the pools grow as the walk finds more.
  Owner().ReserveRecords(std::min<uint64_t>(ClusterCount(), kMostRecordsReserved));
  if (TFileInfo* root = ReadRootDir()) {
    SetRootName(&root->Name);
    WalkFolder(root, true, folders_);
    WalkDeeper(std::move(folders_));
  }
  ReleaseScanBuffers();
}

}  // namespace vt::engine
