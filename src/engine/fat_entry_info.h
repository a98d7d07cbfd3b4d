// What a FAT folder record keeps of its directory entry.
#pragma once

#include <cstdint>

#include "engine/clus_chain.h"
#include "engine/file_info.h"

namespace vt::engine {

// An entry's first cluster and flags.
struct TFatEntryInfo : TFatData {
  TFatEntryInfo(uint32_t start_cluster, bool folder, bool deleted)
      : StartCluster(start_cluster), Folder(folder), Deleted(deleted) {}

  uint32_t StartCluster;
  bool Folder;
  bool Deleted;
};

// A folder's entry with the clusters that hold its entries (empty until the chain is built, and
// for a folder whose clusters are out of range or already walked). Only folders carry entry data:
// the scan follows a folder's clusters, while nothing reads a file's start cluster, and a volume
// holds about a hundred files per folder.
struct TFatDirInfo : TFatEntryInfo {
  using TFatEntryInfo::TFatEntryInfo;
  TClusChain Chain;
};

// The record's entry data: a folder's TFatDirInfo, null for a file.
inline TFatEntryInfo* EntryInfo(const TFileInfo* record) {
  return static_cast<TFatEntryInfo*>(FatRecord(record)->FatEntry);
}
inline TFatDirInfo* DirInfo(const TFileInfo* record) {
  return record->Directory ? static_cast<TFatDirInfo*>(FatRecord(record)->FatEntry) : nullptr;
}

}  // namespace vt::engine
