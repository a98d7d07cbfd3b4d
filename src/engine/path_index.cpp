#include "engine/path_index.h"

namespace vt::engine {

namespace {

constexpr uint64_t kFnvBasis = 0xCBF29CE484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001B3ull;

uint64_t HashOn(uint64_t h, base::StringView s) {
  for (char16_t c : s) h = (h ^ c) * kFnvPrime;
  return h;
}

uint64_t KeyHash(const TFileInfo& r) {
  uint64_t h = HashOn(kFnvBasis, r.Path.View());
  return r.Directory ? h : HashOn(h, r.Name.View());
}

}  // namespace

bool TPathIndex::KeyEquals(const TFileInfo& r, base::StringView path) {
  base::StringView dir = r.Path.View();
  if (r.Directory) return dir == path;
  base::StringView name = r.Name.View();
  return path.size() == dir.size() + name.size() && path.substr(0, dir.size()) == dir &&
         path.substr(dir.size()) == name;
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
    if (it->second == record) {
      by_hash_.erase(it);
      return;
    }
  }
}

TFileInfo* TPathIndex::Find(base::StringView path) const {
  // A key hashes the same whether it is split into Path and Name or not.
  auto [first, last] = by_hash_.equal_range(HashOn(kFnvBasis, path));
  for (auto it = first; it != last; ++it)
    if (KeyEquals(*it->second, path)) return it->second;
  return nullptr;
}

}  // namespace vt::engine
