// The scanner of FAT volumes: follows cluster chains through the allocation table and walks the
// directory tree from the root, adding one record per file and folder to the volume's Items.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_set>
#include <vector>

#include "base/le.h"
#include "engine/boot_sector.h"
#include "engine/disk_scaner.h"
#include "engine/fat_dir_entry.h"
#include "engine/fat_time.h"

namespace vt::engine {

struct TFatDirInfo;

class TFatScaner : public TDiskScaner {
 public:
  // Where the last entry read left the scanner.
  enum Status : uint8_t {
    kStatusOk = 0,
    kStatusReadError = 3,
    kStatusSkipped = 4,
    kStatusEndOfDir = 5,
    kStatusNoMemory = 6,
  };

  // `fat32` says whether start clusters have a high half (see EntryStartCluster).
  TFatScaner(TDiskObject& owner, bool fat32);
  ~TFatScaner() override;

  // Indexes the whole volume once; a scanner that has found its root does nothing.
  void Scan() override;
  // Reads the boot sector and its cluster size. Subclasses set their markers first and derive the
  // volume's layout after (ComputeLayout). False when the boot sector is unreadable or absurd.
  bool Init() override;

  // Where cluster n's FAT entry lies: sets LocatedSector and LocatedOffset.
  virtual void LocateFatEntry(uint32_t cluster) = 0;
  // The located entry's value, from the cached FAT sector.
  virtual uint32_t ReadFatEntry(uint32_t cluster) = 0;
  // Makes the root folder's record, with the clusters that hold its entries.
  virtual TFileInfo* ReadRootDir() = 0;

  // Cluster n's FAT entry; the bad-cluster marker when n is out of range or unreadable.
  uint32_t GetFatEntry(uint32_t cluster);
  // Fills the folder's chain from its start cluster. A chain ends at an end or bad marker, at a
  // value outside 2..ClusterCount()+1, at a cluster any folder has already used (which keeps a
  // damaged tree from being walked twice), or when it would hold more than a folder can.
  void BuildChain(TFileInfo* folder);
  // Whether a 32-byte entry may be read (see the .cpp); sets the status as it goes.
  bool CheckEntry(const uint8_t* e);

  bool Ready() const { return ready_; }
  uint8_t LastStatus() const { return status_; }
  uint32_t BytesPerSector() const { return bytes_per_sector_; }
  uint32_t ClusterCount() const { return cluster_count_; }
  uint64_t DataOffset() const { return data_offset_; }
  uint64_t ClusterOffset(uint32_t n) const {
    return data_offset_ + uint64_t(n - 2) * ClusterSize();
  }
  bool ValidCluster(uint32_t n) const { return n >= 2 && n - 2 < cluster_count_; }

 protected:
  static constexpr uint64_t kNoSector = std::numeric_limits<uint64_t>::max();

  // Checks the boot values and derives the layout; false when they are absurd. Needs the markers.
  bool ComputeLayout(uint32_t entry_bits);
  void SetMarkers(uint32_t end_of_chain, uint32_t bad_cluster, uint32_t reserved_end);
  // The root folder's record (no parent, named after the drive) with an empty chain.
  TFileInfo* MakeRootFolder(uint32_t start_cluster);
  // Reads `count` bytes at `offset` of the volume; false on a short read.
  bool ReadBytes(void* buffer, size_t count, uint64_t offset) const;

  uint32_t BootLong(size_t at) const { return base::Le32(boot_ + at); }

  uint32_t end_of_chain_ = 0, bad_cluster_ = 0, reserved_end_ = 0;
  uint8_t boot_[90] = {};
  FatGeometry geometry_{};
  uint32_t bytes_per_sector_ = 0;
  uint64_t fat_bytes_ = 0;
  uint64_t first_data_sector_ = 0;
  uint64_t data_offset_ = 0;
  uint32_t cluster_count_ = 0;
  // The fixed root area's end on FAT12/16: the root's last piece stops there. 0 on FAT32.
  uint64_t root_area_end_ = 0;

  // The FAT sector cache.
  std::vector<uint8_t> fat_sector_;
  uint64_t cached_sector_ = kNoSector;
  uint64_t located_sector_ = 0;
  uint32_t located_offset_ = 0;

 private:
  struct Cursor;
  struct Entry;

  uint8_t ReadEntry(Cursor& at, Entry& out);
  const uint8_t* EntryAt(const Cursor& at);
  void WalkFolder(TFileInfo* folder, bool root_level, TFileItems& folders);
  void WalkDeeper(TFileItems folders);
  TFileInfo* MakeRecord(TFileInfo* parent, const Entry& e);
  TFileInfo* AddRootLevelFolder(TFileInfo* parent, const Entry& e);
  TFileInfo* AddFolder(TFileInfo* parent, const Entry& e);
  void AddFile(TFileInfo* parent, const Entry& e, Text path);
  void SetFolderPath(TFileInfo* folder);
  Text FilePath(TFileInfo* folder);
  bool TakeScanBuffers();
  void ReleaseScanBuffers();

  bool fat32_;
  bool ready_ = false;
  uint8_t status_ = kStatusOk;
  // The directory block cache: one or more whole clusters and where they lie. It, the time cache
  // and the walk's lists exist only while Scan runs: the scanner lives as long as its volume.
  size_t block_size_ = 0;
  std::vector<uint8_t> block_;
  uint64_t block_offset_ = 0;
  size_t block_length_ = 0;
  // First-level folders, in the order the root lists them.
  TFileItems folders_;
  std::unordered_set<uint32_t> walked_;
  LongNameSet long_name_;
  std::unique_ptr<FatTimeConverter> times_;
};

}  // namespace vt::engine
