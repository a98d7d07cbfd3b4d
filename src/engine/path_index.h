// The records of a volume by their full path, so that a change notification finds its record
// without walking the whole index.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "base/text.h"
#include "engine/file_info.h"

namespace vt::engine {

// A record's key is its Path for a folder and Path + Name for a file. The index keeps the key's
// hash only, and compares the record itself on a hit, so it costs a few words per record.
class TPathIndex {
 public:
  // Indexes every record of `items` afresh.
  void Build(const TFileItems& items);
  void Clear() { by_hash_.clear(); }
  size_t Size() const { return by_hash_.size(); }

  // Index `record` under its current key; Remove it before its key changes.
  void Add(TFileInfo* record);
  void Remove(TFileInfo* record);
  // A record whose key equals `path`, or null.
  TFileInfo* Find(base::StringView path) const;

  static bool KeyEquals(const TFileInfo& record, base::StringView path);

 private:
  std::unordered_multimap<uint64_t, TFileInfo*> by_hash_;
};

}  // namespace vt::engine
