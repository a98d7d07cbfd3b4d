// A list of search patterns matched as one: a name matches when any of them matches it. Literal
// suffixes ("*.mp3", "*.jpeg") are tested together, by folding the name's tail once and looking
// it up among them; literal parts ("*.png*") are searched for next, then the other patterns are
// tried one by one. The answer is the one that trying every pattern in turn gives.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/text.h"
#include "engine/wildcard.h"

namespace vt::engine {

class PatternSet {
 public:
  // Adds a pattern as typed (it is folded here).
  void Add(base::StringView pattern);
  // `name` as stored, not folded.
  bool Match(base::StringView name) const;
  // The folded literals of the "*literal*" patterns when every other pattern is a literal suffix
  // (or there is none); null otherwise.
  const std::vector<base::String>* PartsBesideSuffixes() const {
    return !parts_.empty() && others_.empty() ? &parts_ : nullptr;
  }
  bool HasSuffixes() const { return !suffixes_.empty(); }
  // Whether `name` ends in one of the literal suffixes.
  bool MatchesASuffix(base::StringView name) const { return MatchSuffix(name); }
  // True when `name` surely matches no pattern, told by its last two characters alone: only when
  // every pattern is a literal suffix (Match gives the full answer). Inline, for sweeps over
  // millions of names.
  bool SurelyNot(base::StringView name) const { return suffixes_only_ && SurelyNoSuffix(name); }
  // True when `name` surely ends in no literal suffix, told by its last two characters alone.
  bool SurelyNoSuffix(base::StringView name) const {
    if (name.empty()) return true;
    size_t n = name.size();
    uint32_t word = last_pairs_[n > 1 ? name[n - 2] & 31 : 0];
    return !(word >> (name[n - 1] & 31) & 1);
  }

 private:
  // Up to this many characters of a suffix are packed into one key.
  static constexpr size_t kMaxSuffix = 8;
  using Key = unsigned __int128;
  // The suffixes of one length, as keys.
  struct Suffixes {
    size_t length;
    std::vector<Key> keys;
  };

  bool MatchSuffix(base::StringView name) const;

  std::vector<Suffixes> suffixes_;  // by length, shortest first
  size_t longest_ = 0;
  // For the last two characters p and c of every suffix: bit c % 32 of word p % 32. A character
  // and the one that folds to it differ by 32, so a name's characters index it unfolded. A
  // one-character suffix sets its bit in every word.
  std::array<uint32_t, 32> last_pairs_{};
  std::vector<base::String> parts_;  // folded literals of "*literal*"
  std::vector<FoldedPattern> others_;
  bool suffixes_only_ = false;
};

}  // namespace vt::engine
