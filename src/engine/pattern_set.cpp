#include "engine/pattern_set.h"

#include <algorithm>
#include <cstring>

namespace vt::engine {

namespace {

// Up to eight already folded characters, packed one to a 16-bit lane from the lowest up.
unsigned __int128 Pack(const char16_t* chars, size_t length) {
  char16_t lanes[8] = {};
  std::memcpy(lanes, chars, length * sizeof(char16_t));
  unsigned __int128 key;
  std::memcpy(&key, lanes, sizeof key);
  return key;
}

}  // namespace

void PatternSet::Add(base::StringView pattern) {
  FoldedPattern folded(pattern);
  base::StringView suffix = folded.Suffix();
  if (!folded.Part().empty()) {
    parts_.emplace_back(folded.Part());
    suffixes_only_ = false;
    return;
  }
  if (suffix.empty() || suffix.size() > kMaxSuffix) {
    others_.push_back(std::move(folded));
    suffixes_only_ = false;
    return;
  }
  auto at = std::find_if(suffixes_.begin(), suffixes_.end(),
                         [&](const Suffixes& s) { return s.length >= suffix.size(); });
  if (at == suffixes_.end() || at->length != suffix.size())
    at = suffixes_.insert(at, Suffixes{suffix.size(), {}});
  at->keys.push_back(Pack(suffix.data(), suffix.size()));
  suffixes_only_ = parts_.empty() && others_.empty();
  longest_ = std::max(longest_, suffix.size());
  uint32_t last = uint32_t(1) << (suffix.back() & 31);
  if (suffix.size() == 1)
    for (uint32_t& word : last_pairs_) word |= last;
  else
    last_pairs_[suffix[suffix.size() - 2] & 31] |= last;
}

// The name's last characters are folded once into eight lanes, the last one highest; its last L
// characters are then the top L lanes, which one shift brings down to compare with the keys of
// suffixes of length L.
bool PatternSet::MatchSuffix(base::StringView name) const {
  // Most names end in two characters that no suffix ends in: one bit tells, without folding.
  if (SurelyNoSuffix(name)) return false;
  Key all;
  if (name.size() >= 8) {
    Lanes x;
    std::memcpy(&x, name.data() + name.size() - 8, sizeof x);
    x = FoldLanes(x);
    std::memcpy(&all, &x, sizeof all);
  } else {
    size_t take = std::min(name.size(), longest_);
    char16_t tail[8] = {};
    for (size_t i = 0; i < take; ++i) tail[8 - take + i] = FoldChar(name[name.size() - take + i]);
    std::memcpy(&all, tail, sizeof all);
  }
  // Every key is compared, without a branch on which one agrees.
  bool found = false;
  for (const Suffixes& s : suffixes_) {
    if (s.length > name.size()) break;
    Key key = all >> (16 * (8 - s.length));
    for (Key k : s.keys) found |= k == key;
  }
  return found;
}

bool PatternSet::Match(base::StringView name) const {
  if (!suffixes_.empty() && MatchSuffix(name)) return true;
  for (const base::String& part : parts_)
    if (ContainsFolded(name, part)) return true;
  for (const FoldedPattern& p : others_)
    if (p.Match(name)) return true;
  return false;
}

}  // namespace vt::engine
