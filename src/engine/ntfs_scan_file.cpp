#include "engine/ntfs_scan_file.h"

#include <algorithm>

#include "engine/disk_object.h"
#include "engine/file_routines.h"
#include "engine/mft_read_ahead.h"

namespace vt::engine {

namespace {

constexpr size_t kChunkSize = 0x40000;
constexpr uint64_t kLastSystemRecord = 16;

bool IsDotName(base::StringView name) {
  return name == u"." || name == u"..";
}

// A value stated on disk, kept as the largest the record's field of `bits` holds when larger.
uint64_t Saturated(uint64_t value, int bits) {
  return std::min(value, (uint64_t(1) << bits) - 1);
}
int64_t AllocatedField(int64_t value) {
  return int64_t(Saturated(uint64_t(std::max<int64_t>(value, 0)), kAllocatedBits - 1));
}

}  // namespace

bool TNTFSScanFile::Init() {
  bool ready = TDiskScaner::Init();
  if (!reader_) reader_ = std::make_unique<TMftReader>(Owner().Handle());
  SetClusterSize(reader_->ClusterSize());
  numbers_.Reset(0);
  return ready;
}

TFileInfo* TNTFSScanFile::Slot(uint64_t number) const {
  std::optional<uint64_t> k = numbers_.Find(number);
  return k ? Owner().RecordAt(first_record_ + *k) : nullptr;
}

bool TNTFSScanFile::Listed(const TFileInfo& r) const {
  if (!r.InUse) return false;
  if (r.Record == kRoot) return true;
  return r.Record > kLastSystemRecord && !r.Name.Empty() && !IsDotName(r.Name.View());
}

void TNTFSScanFile::Scan() {
  if (RootName() || !reader_ || Stopped()) return;
  // The volume is opened anew for each read of it.
  if (reader_->Handle() != Owner().Handle())
    reader_ = std::make_unique<TMftReader>(Owner().Handle());
  if (!reader_->Load()) return;
  SetClusterSize(reader_->ClusterSize());
  const uint64_t count = reader_->RecordCount();
  if (count < 2) return;
  const size_t record_size = reader_->RecordSize();
  const size_t per_chunk = std::max<size_t>(1, kChunkSize / record_size);
  numbers_.Reset(count);
  first_record_ = Owner().RecordCount();
  Owner().ReserveRecords(count);
  // Reads run on a thread of their own, a few chunks ahead of the parse.
  MftReadAhead ahead(*reader_, count, per_chunk);
  uint64_t first = 0;
  for (std::span<uint8_t> bytes = ahead.Next(first); !bytes.empty(); bytes = ahead.Next(first)) {
    size_t n = bytes.size() / record_size;
    for (size_t j = 0; j < n; ++j) {
      uint64_t number = first + j;
      if (number == 0) continue;  // the $MFT itself
      std::span<uint8_t> record = bytes.subspan(j * record_size, record_size);
      if (!ApplyFixup(record)) continue;
      TFileInfo* r = AddRecord(record, number);
      if (r && Listed(*r)) AddItem(r);
    }
    SetProgress(static_cast<uint32_t>((first + n) * 100 / count));
    if (Stopped()) return;
  }
  if (ahead.Failed()) SetReadFailed();
  BuildPaths();
}

TFileInfo* TNTFSScanFile::AddRecord(std::span<const uint8_t> record, uint64_t number) {
  RecordHeader h;
  if (!numbers_.CanAdd(number)) return nullptr;
  if (!ReadRecordHeader(record, h) || h.base_record != 0 || !(h.flags & 1)) return nullptr;
  inode_.Reset(number, h.flags);
  ParseMftAttributes(inode_, nullptr, h.Attributes(record));
  TDiskObject& owner = Owner();
  TFileInfo* r = owner.NewRecord();
  base::StringView base_name =
      inode_.LongName.present ? inode_.LongName.View() : inode_.DosName.View();
  const TNtfsStream* stream = inode_.FirstStream();
  if (inode_.HasUnnamedData) {
    // The unnamed data names and sizes a file, whatever named streams it has beside it.
    r->Name = owner.MakeText(base_name);
    r->Size = inode_.UnnamedSize;
    r->AllocatedSize = AllocatedField(inode_.UnnamedAllocated);
  } else if (stream) {
    // A folder is found by its own name, even when a non-resident attribute such as a large
    // security descriptor would give it a stream name.
    r->Name = inode_.Directory ? owner.MakeText(base_name)
                               : owner.MakeText(StreamDisplayName(inode_.LongName.View(),
                                                                  inode_.DosName.View(), stream));
    r->Size = stream->RealSize;
    r->AllocatedSize = AllocatedField(stream->AllocatedSize);
  } else {
    r->Name = owner.MakeText(base_name);
  }
  r->Created = inode_.Created;
  r->Changed = inode_.Changed;
  r->Accessed = inode_.Accessed;
  r->Record = number;
  r->ParentRecord = Saturated(inode_.ParentRecord(), kParentRecordBits);
  r->InUse = inode_.InUse;
  r->Directory = inode_.Directory || number == kRoot;
  numbers_.Add(number);  // r is the owner's record first_record_ + its position
  return r;
}

void TNTFSScanFile::BuildPaths() {
  if (numbers_.Count() < 16) return;
  TDiskObject& owner = Owner();
  base::String drive = GetDriveName();
  TFileInfo* root = Slot(kRoot);
  if (root) {
    root->Name = root->Path = owner.MakeText(drive);
    SetRootName(&root->Name);
  }
  root_prefix_ = owner.MakeText(drive + base::PathDelim);
  state_.assign((numbers_.Count() + 3) / 4, 0);  // every number kUnseen
  ready_.clear();
  for (TFileInfo* r : owner.Items)
    if (r->Record != kRoot) BuildItemPath(r);
  // Ready folders hold their prefix ("a/b/"); those in Items get their own path, the same
  // without the '/'.
  for (TFileInfo* r : ready_) {
    if (!Listed(*r)) continue;
    base::StringView prefix = r->Path.View();
    r->Path = owner.MakeText(prefix.substr(0, prefix.size() - 1));
  }
  state_ = {};
  ready_ = {};
}

void TNTFSScanFile::BuildItemPath(TFileInfo* r) {
  Text prefix;
  uint8_t mark = 0;
  if (!FolderPrefix(r->ParentRecord, prefix, mark)) {
    r->Path = Text();
    r->InUse = false;
    return;
  }
  r->SystemMark = r->ParentRecord == kRoot ? (r->Record <= kLastSystemRecord) : mark;
  if (!r->Directory) {
    r->Path = prefix;
  } else if (r->Record >= numbers_.Count() || StateOf(r->Record) != kReady) {
    // Computing the prefix makes the folder ready; BuildPaths then trims it to its own path.
    FolderPrefix(r->Record, prefix, mark);
  }
}

bool TNTFSScanFile::FolderPrefix(uint64_t number, Text& prefix, uint8_t& mark) {
  TDiskObject& owner = Owner();
  chain_.clear();
  uint64_t n = number;
  bool reached = false;
  for (;;) {
    if (n == kRoot && Slot(kRoot)) {
      prefix = root_prefix_;
      mark = 0;
      reached = true;
      break;
    }
    TFileInfo* folder = Slot(n);
    if (!folder || !folder->Directory) break;
    if (StateOf(n) == kReady) {
      prefix = folder->Path;
      mark = folder->SystemMark;
      reached = true;
      break;
    }
    if (StateOf(n) != kUnseen) break;  // a loop, or a chain already found broken
    SetState(n, kVisiting);
    chain_.push_back(n);
    n = folder->ParentRecord;
  }
  if (!reached) {
    BreakChain(chain_.crbegin());
    return false;
  }
  base::String path;
  for (auto it = chain_.crbegin(); it != chain_.crend(); ++it) {
    TFileInfo* folder = Slot(*it);
    if (prefix.Size() + folder->Name.Size() + 1 > kMaxPath) {
      // Deeper than any path the system can open: treat the rest of the chain as broken, so a
      // crafted chain cannot make path storage grow with the square of its depth.
      BreakChain(it);
      return false;
    }
    folder->SystemMark =
        folder->ParentRecord == kRoot ? (folder->Record <= kLastSystemRecord) : mark;
    path.assign(prefix.View());
    path += folder->Name.View();
    path += base::PathDelim;
    folder->Path = prefix = owner.MakeText(path);
    mark = folder->SystemMark;
    SetState(*it, kReady);
    ready_.push_back(folder);
  }
  return true;
}

void TNTFSScanFile::SetState(uint64_t number, PathState state) {
  uint8_t& byte = state_[number / 4];
  int shift = int(number % 4) * 2;
  byte = uint8_t((byte & ~(3 << shift)) | (state << shift));
}

void TNTFSScanFile::BreakChain(std::vector<uint64_t>::const_reverse_iterator from) {
  for (auto it = from; it != chain_.crend(); ++it) {
    SetState(*it, kBroken);
    TFileInfo* folder = Slot(*it);
    folder->Path = Text();
    folder->InUse = false;
  }
}

}  // namespace vt::engine
