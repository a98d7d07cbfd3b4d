// The records of a volume by their full path, so that a change notification finds its record
// without walking the whole index.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "base/text.h"
#include "engine/file_info.h"

namespace vt::engine {

// A record's key is its Path for a folder and Path + Name for a file. The index keeps the key's
// hash only, and compares the record itself on a hit, so it costs a few words per record. Keys
// compare exactly, or without case as FAT compares names (SetFoldCase).
class TPathIndex {
 public:
  // Indexes every record of `items` afresh.
  void Build(const TFileItems& items);
  void Clear() { by_hash_.clear(); }
  size_t Size() const { return by_hash_.size(); }
  // Whether keys compare without case (a FAT volume). Clears the index when that changes.
  void SetFoldCase(bool fold);
  bool FoldCase() const { return fold_; }

  // Index `record` under its current key; Remove it before its key changes.
  void Add(TFileInfo* record);
  void Remove(TFileInfo* record);
  // A record whose key equals `path`, or null.
  TFileInfo* Find(base::StringView path) const;

  // `a` and `b` are the same path under this index's rule.
  bool SamePath(base::StringView a, base::StringView b) const;

 private:
  uint64_t Hash(uint64_t h, base::StringView s) const;
  uint64_t KeyHash(const TFileInfo& r) const;
  bool KeyEquals(const TFileInfo& record, base::StringView path) const;

  std::unordered_multimap<uint64_t, TFileInfo*> by_hash_;
  bool fold_ = false;
};

}  // namespace vt::engine
