// The index record and the per-volume list of records.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/file_time.h"
#include "engine/text.h"

namespace vt::engine {

struct TFileInfo;

// Widths of TFileInfo's packed numbers, which keep a record at 56 bytes. No scan
// reads more than 2^27 MFT records, so every record number fits.
inline constexpr int kAllocatedBits = 48;
inline constexpr int kParentRecordBits = 36;
inline constexpr int kRecordBits = 28;

using base::FileTime;

// A volume's index: pointers to records that the volume object owns.
using TFileItems = std::vector<TFileInfo*>;

// The address range that every record pool of the process takes its blocks from, so that a
// record is known by a 32-bit place: its offset from the range's start in 8-byte units.
class RecordArena {
 public:
  static constexpr size_t kPlaceBytes = 8;
  // Records never overlap and none is smaller than this many places, so a place divided by it
  // is a number no other record shares: a bit per such number marks records compactly.
  static constexpr uint32_t kPlacesPerRecord = 7;
  // A block of at least `bytes` bytes that reads as zeros; throws std::bad_alloc when full.
  static char* Take(size_t& bytes);
  static void Give(char* block, size_t bytes);
  // The place of a record in the range; Text::kNoOwner for one outside it.
  static uint32_t PlaceOf(const void* record) {
    const char* p = static_cast<const char*>(record);
    if (p < base_ || p >= end_) return Text::kNoOwner;
    return uint32_t(size_t(p - base_) / kPlaceBytes);
  }
  // The number of places that blocks have reached so far.
  static size_t Places();

 private:
  // The range, set once before the first record is made.
  static inline const char* base_ = nullptr;
  static inline const char* end_ = nullptr;
};

// A record's name: a Text that, when assigned, notes the record it names in the stored text, so
// that a search can read a volume's texts in one sweep and find the records whose names match.
class NameText : public Text {
 public:
  NameText() = default;
  NameText(const NameText&) = default;
  NameText& operator=(Text text) {
    uint32_t place = RecordArena::PlaceOf(this);
    if (place != kNoOwner) DropOwner(place);
    Text::operator=(text);
    if (place != kNoOwner) NoteOwner(place);
    return *this;
  }
  NameText& operator=(const NameText& text) { return *this = static_cast<Text>(text); }
};

// Scanner-specific data hung on a FAT record (its entry or folder information). The record owns
// it: it is deleted with the record.
struct TFatData {
  virtual ~TFatData() = default;
};

// One indexed file, folder or NTFS stream. Records are made zero-filled by their volume object
// (TDiskObject::NewRecord) and live as long as it does; everything else holds plain pointers to
// them. The fields are ordered and packed for size (an index holds millions of records), so the
// small ones are bit-fields: assign and read them as usual, but take no address of them. What
// only the FAT scan fills lives in TFatFileInfo, the records of FAT volumes.
struct TFileInfo {
  // File or folder name. NTFS: the long name, else the DOS name, or name:stream:type; the NTFS
  // root record holds the drive name. It stands first: its address is the record's, which it
  // notes with the stored name when assigned. A volume's records take their names from its own
  // texts (TDiskObject::MakeText), where the search reads them.
  NameText Name;
  // A folder: its own full path without a trailing '/'. A file: its folder's path with a trailing
  // '/'. The NTFS root record: the drive name.
  Text Path;
  // Data size in bytes (-1 when a later size lookup found nothing).
  int64_t Size;
  FileTime Created;
  // When the file's data last changed: shown as the date modified.
  FileTime Changed;
  FileTime Accessed;
  // Bytes allocated on disk for an NTFS non-resident stream (up to 2^47 - 1, 128 TiB; the scan
  // keeps a larger stated value as that); 0 otherwise.
  int64_t AllocatedSize : kAllocatedBits;
  // The FAT directory entry's attribute byte; 0 on NTFS.
  uint32_t FatAttributes : 8;
  // 1 for NTFS metadata and everything below it.
  uint8_t SystemMark : 1;
  bool Directory : 1;
  // NTFS: the record's in-use flag, cleared for an orphan. FAT: set once the entry is complete.
  bool InUse : 1;
  // FAT: added to its parent's children.
  bool Linked : 1;
  // Size holds what the file system said of the file after the scan: a change of it read the
  // file's size (as the watcher does at every write, close after writing and attribute change),
  // or a search asked. A search of a followed volume asks no file that has it.
  bool SizeKnown : 1;
  // NTFS: the parent folder's record number (the sequence number dropped); 0 on FAT. A number
  // past what the field holds is kept as its largest value: no record has either.
  uint64_t ParentRecord : kParentRecordBits;
  // NTFS: this record's number; 0 on FAT.
  uint64_t Record : kRecordBits;
};

// Copies every field of `from` into `to` but Name and Path, whose texts belong to a pool of
// their own: a record copied into new pools takes them from there. A field added to TFileInfo is
// copied without a word here.
void CopyRecordFields(TFileInfo& to, const TFileInfo& from);

// A record of a FAT volume: the common fields, then the entry data, the containing folder's
// record and a folder's files (created on the first one). A FAT volume's pool makes records of
// this size, so NTFS records do not carry these null pointers. Only folders have entry data
// (their TFatDirInfo, with the clusters the scan walked); a file's is null, as nothing reads a
// file's start cluster and it would cost 16 bytes for each of millions of files.
struct TFatFileInfo : TFileInfo {
  TFatData* FatEntry;
  TFatFileInfo* Parent;
  TFileItems* Children;
};

// The FAT fields of a record of a FAT volume (only those records have them).
inline TFatFileInfo* FatRecord(TFileInfo* record) {
  return static_cast<TFatFileInfo*>(record);
}
inline const TFatFileInfo* FatRecord(const TFileInfo* record) {
  return static_cast<const TFatFileInfo*>(record);
}

// Where records live: blocks of the record arena, so a record's address never changes, no record costs a heap
// block of its own, and nothing is cleared before use (mapped memory reads as zeros). A pool
// makes TFileInfo records until a FAT scanner asks for TFatFileInfo ones. Not thread-safe: the
// volume lock guards it.
class RecordPool {
 public:
  RecordPool() = default;
  RecordPool(const RecordPool&) = delete;
  RecordPool& operator=(const RecordPool&) = delete;
  ~RecordPool() { Clear(); }

  // Makes TFatFileInfo records from now on (in a block of their own).
  void MakeFatRecords();
  bool FatRecords() const { return stride_ == sizeof(TFatFileInfo); }
  // Makes room for `records` more records in one block, so that a scan that knows its count
  // fills one large block.
  void Reserve(size_t records);
  // A zero-filled record.
  TFileInfo* New();
  // The record made `index`-th (0 first).
  TFileInfo* At(size_t index) const;
  // Frees every record made here, with the FAT data and children lists they own.
  void Clear();
  size_t Count() const { return count_; }
  size_t RecordBytes() const { return stride_; }
  // Bytes mapped for records, used or not.
  size_t BytesReserved() const { return reserved_; }

 private:
  struct Block {
    char* data;
    size_t bytes;
    size_t first;     // index of its first record
    size_t capacity;  // records it holds
    size_t stride;    // bytes a record
  };
  void AddBlock(size_t records);

  std::vector<Block> blocks_;
  size_t stride_ = sizeof(TFileInfo);
  size_t count_ = 0;
  size_t reserved_ = 0;
};

}  // namespace vt::engine
