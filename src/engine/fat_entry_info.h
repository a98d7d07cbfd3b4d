// What a FAT record keeps of its directory entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/clus_chain.h"
#include "engine/file_info.h"

namespace vt::engine {

// A file's entry: its first cluster and flags. A volume holds one per file, so these come from a
// shared pool of small slots rather than one heap block each.
struct TFatEntryInfo : TFatData {
  TFatEntryInfo(uint32_t start_cluster, bool folder, bool deleted)
      : StartCluster(start_cluster), Folder(folder), Deleted(deleted) {}

  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size) noexcept;

  uint32_t StartCluster;
  bool Folder;
  bool Deleted;
};

// A folder's entry with the clusters that hold its entries (empty until the chain is built, and
// for a folder whose clusters are out of range or already walked).
struct TFatDirInfo : TFatEntryInfo {
  using TFatEntryInfo::TFatEntryInfo;
  TClusChain Chain;
};

// The record's entry data, when it has any.
inline TFatEntryInfo* EntryInfo(const TFileInfo* record) {
  return static_cast<TFatEntryInfo*>(record->FatEntry);
}
inline TFatDirInfo* DirInfo(const TFileInfo* record) {
  return record->Directory ? static_cast<TFatDirInfo*>(record->FatEntry) : nullptr;
}

}  // namespace vt::engine
