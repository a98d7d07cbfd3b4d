/*
 * Finds records by full path through a multimap from a 64-bit hash to record pointers. A lookup
 * hashes the path, then compares it with the text of the records under that hash. Remove hashes
 * the record's current text, so a record must leave the index before its Path, Name or Directory
 * changes.
 */
#include "engine/path_index.h"

#include "engine/name_case.h"

namespace vt::engine {

namespace {

constexpr uint64_t kFnvBasis = 0xCBF29CE484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001B3ull;

}  // namespace

// Only a FAT volume pays for folding: an NTFS key hashes its units as they are.
uint64_t TPathIndex::Hash(uint64_t h, base::StringView s) const {
  if (fold_) {
    for (char16_t c : s) h = (h ^ FatUpper(c)) * kFnvPrime;
  } else {
    for (char16_t c : s) h = (h ^ c) * kFnvPrime;
  }
  return h;
}

uint64_t TPathIndex::KeyHash(const TFileInfo& r) const {
  uint64_t h = Hash(kFnvBasis, r.Path.View());
  return r.Directory ? h : Hash(h, r.Name.View());
}

bool TPathIndex::SamePath(base::StringView a, base::StringView b) const {
  return fold_ ? FatSameName(a, b) : a == b;
}

bool TPathIndex::KeyEquals(const TFileInfo& r, base::StringView path) const {
  base::StringView dir = r.Path.View();
  if (r.Directory) return SamePath(dir, path);
  base::StringView name = r.Name.View();
  // With Path "d/a/" and Name "b.txt", only a path of 4 + 5 = 9 units can match, split at 4; the
  // size test comes first so that both pieces exist.
  return path.size() == dir.size() + name.size() && SamePath(path.substr(0, dir.size()), dir) &&
         SamePath(path.substr(dir.size()), name);
}

void TPathIndex::SetFoldCase(bool fold) {
  if (fold == fold_) return;
  fold_ = fold;
  // Hashes made under the old rule would miss, so the records must be added again.
  by_hash_.clear();
}

void TPathIndex::Build(const TFileItems& items) {
  by_hash_.clear();
  by_hash_.reserve(items.size());
  for (TFileInfo* r : items) Add(r);
}

void TPathIndex::Add(TFileInfo* record) {
  by_hash_.emplace(KeyHash(*record), record);
}

void TPathIndex::Remove(TFileInfo* record) {
  auto [first, last] = by_hash_.equal_range(KeyHash(*record));
  for (auto it = first; it != last; ++it) {
    // Other records may share the hash or even the key, so the pointer decides.
    if (it->second == record) {
      by_hash_.erase(it);
      return;
    }
  }
}

TFileInfo* TPathIndex::Find(base::StringView path) const {
  // A key hashes the same whether it is split into Path and Name or not.
  auto [first, last] = by_hash_.equal_range(Hash(kFnvBasis, path));
  for (auto it = first; it != last; ++it)
    if (KeyEquals(*it->second, path)) return it->second;
  return nullptr;
}

}  // namespace vt::engine
