// The scanner of NTFS volumes: reads the $MFT raw into one record per file, folder or stream,
// then gives every record its path by following parent record numbers up to the root.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "engine/disk_scaner.h"
#include "engine/mft_reader.h"
#include "engine/mft_record.h"
#include "engine/record_numbers.h"

namespace vt::engine {

class TNTFSScanFile : public TDiskScaner {
 public:
  explicit TNTFSScanFile(TDiskObject& owner) : TDiskScaner(owner) {}

  // Reads the $MFT in large chunks on a read-ahead thread (MftReadAhead), parses each record in
  // place, adds the records a user may look for to Items, and builds their paths. Records 1 to 16
  // (the metadata) other than the root are kept out of Items.
  void Scan() override;
  // Makes the $MFT reader on the owner's volume and takes its cluster size.
  bool Init() override;

  // Parses one fixed-up record into slot `number`. Returns the stored record, or null for an
  // extension record, a record not in use, or an unsound one.
  TFileInfo* AddRecord(std::span<const uint8_t> record, uint64_t number);
  // Names the root after the drive and gives every record of Items its path.
  void BuildPaths();
  // Gives one record its path. A record whose parent chain does not reach the root (a missing or
  // non-folder parent, a loop) gets an empty path and its in-use flag cleared.
  void BuildItemPath(TFileInfo* record);

  // The record stored for MFT record `number`, or null.
  TFileInfo* Slot(uint64_t number) const;
  uint64_t SlotCount() const { return numbers_.Count(); }
  const TMftReader* Reader() const { return reader_.get(); }

 private:
  enum PathState : uint8_t { kUnseen, kVisiting, kReady, kBroken };
  static constexpr uint64_t kRoot = 5;

  bool Listed(const TFileInfo& r) const;
  // The text that paths of records in folder `number` begin with ("drive/a/b/"), and that
  // folder's system mark. False when the folder does not lead to the root.
  bool FolderPrefix(uint64_t number, Text& prefix, uint8_t& mark);
  PathState StateOf(uint64_t number) const {
    return PathState((state_[number / 4] >> (number % 4 * 2)) & 3);
  }
  void SetState(uint64_t number, PathState state);
  // Marks every folder from `from` to the end of the chain as broken: no path, not in use.
  void BreakChain(std::vector<uint64_t>::const_reverse_iterator from);

  std::unique_ptr<TMftReader> reader_;
  // The record numbers stored, in the order their records were made: the record of the k-th
  // is the owner's record first_record_ + k.
  RecordNumbers numbers_;
  size_t first_record_ = 0;
  TInodeData inode_;
  // While paths are built: per record number, two bits for where its folder prefix stands; a
  // ready folder's Path holds its prefix until the end of BuildPaths.
  std::vector<uint8_t> state_;
  std::vector<uint64_t> chain_;
  // The folders made ready, in that order.
  std::vector<TFileInfo*> ready_;
  Text root_prefix_;
};

}  // namespace vt::engine
