// The index record and the per-volume list of records.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/file_time.h"
#include "engine/text.h"

namespace vt::engine {

struct TFileInfo;

using base::FileTime;

// A volume's index: pointers to records that the volume object owns.
using TFileItems = std::vector<TFileInfo*>;

// Scanner-specific data hung on a FAT record (its entry or folder information). The record owns
// it: it is deleted with the record.
struct TFatData {
  virtual ~TFatData() = default;
};

// One indexed file, folder or NTFS stream. Records are made zero-filled by their volume object
// (TDiskObject::NewRecord) and live as long as it does; everything else holds plain pointers to
// them. The fields are ordered and packed for size (an index holds millions of records), so the
// small ones are bit-fields: assign and read them as usual, but take no address of them.
struct TFileInfo {
  // File or folder name. NTFS: the long name, else the DOS name, or name:stream:type; the NTFS
  // root record holds the drive name.
  Text Name;
  // A folder: its own full path without a trailing '/'. A file: its folder's path with a trailing
  // '/'. The NTFS root record: the drive name.
  Text Path;
  // Data size in bytes (-1 when a later size lookup found nothing).
  int64_t Size;
  // Bytes allocated on disk for an NTFS non-resident stream; 0 otherwise.
  int64_t AllocatedSize;
  FileTime Created;
  // When the file's data last changed: shown as the date modified.
  FileTime Changed;
  FileTime Accessed;
  // NTFS: the parent folder's record number (48 bits, the sequence number dropped); 0 on FAT.
  uint64_t ParentRecord : 48;
  // 1 for NTFS metadata and everything below it.
  uint8_t SystemMark : 8;
  bool Directory : 1;
  // NTFS: the record's in-use flag, cleared for an orphan. FAT: set once the entry is complete.
  bool InUse : 1;
  // FAT: added to its parent's children.
  bool Linked : 1;
  // NTFS: this record's number (48 bits); 0 on FAT.
  uint64_t Record : 48;
  // The FAT directory entry's attribute byte; 0 on NTFS.
  uint32_t FatAttributes : 16;
  // FAT only: the entry data, the containing folder's record, and a folder's files (created on
  // the first one). Null on NTFS. Only folders have entry data (their TFatDirInfo, with the
  // clusters the scan walked); a file's is null, as nothing reads a file's start cluster and it
  // would cost 16 bytes for each of millions of files.
  TFatData* FatEntry;
  TFileInfo* Parent;
  TFileItems* Children;
};

// Where records live: fixed-size blocks, so a record's address never changes and no record costs
// a heap block of its own. Not thread-safe: the volume lock guards it.
class RecordPool {
 public:
  RecordPool() = default;
  RecordPool(const RecordPool&) = delete;
  RecordPool& operator=(const RecordPool&) = delete;
  ~RecordPool() { Clear(); }

  // A zero-filled record.
  TFileInfo* New();
  // The record made `index`-th (0 first).
  TFileInfo* At(size_t index) const {
    return &blocks_[index / kBlockRecords][index % kBlockRecords];
  }
  // Frees every record made here, with the FAT data and children lists they own.
  void Clear();
  size_t Count() const { return count_; }

 private:
  // 96 KiB a block: small enough that the last block's unused part costs little per record.
  static constexpr size_t kBlockRecords = 1024;
  std::vector<std::unique_ptr<TFileInfo[]>> blocks_;
  size_t count_ = 0;
};

}  // namespace vt::engine
