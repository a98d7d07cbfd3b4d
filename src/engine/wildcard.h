// Wildcard matching of names: '*' matches any run of characters, '?' exactly one; the match is
// anchored at both ends. Letters compare without regard to case for ASCII and for the three
// lower-case letters with diaeresis (a, o, u), which fold to their capitals; every other
// character compares exactly.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text.h"

namespace vt::engine {

// The ASCII letters and U+00E4, U+00F6, U+00FC mapped to their capitals.
base::String UpperCaseUmlaut(base::StringView text);

// Folds one character as UpperCaseUmlaut does. Branch-free, so that a loop of it vectorises.
inline char16_t FoldChar(char16_t c) {
  unsigned lower = (unsigned(c) - u'a' < 26u) | (c == 0xE4) | (c == 0xF6) | (c == 0xFC);
  return char16_t(c - (lower << 5));
}

// The other character that folds to the folded `c`: its lower-case letter, or `c` itself.
inline char16_t UnfoldedChar(char16_t c) {
  bool capital = unsigned(c) - u'A' < 26u || c == 0xC4 || c == 0xD6 || c == 0xDC;
  return capital ? char16_t(c + 32) : c;
}

// Eight characters in 16-bit lanes.
using Lanes = uint16_t __attribute__((vector_size(16)));

// Folds eight characters at once, as FoldChar does each.
inline Lanes FoldLanes(Lanes x) {
  Lanes lower =
      (Lanes)((x - u'a') < 26) | (Lanes)(x == 0xE4) | (Lanes)(x == 0xF6) | (Lanes)(x == 0xFC);
  return x - (lower & 32);
}

// Folds `text` into `out` (reusing its storage).
void FoldInto(base::StringView text, base::String& out);

// Matches an already folded pattern against a name as stored. The name's characters are folded
// as they are compared, so a match needs neither a copy nor an allocation.
bool MatchFolded(base::StringView pattern, base::StringView name);

// Whether the folded `part` (not empty) occurs in the name as stored.
bool ContainsFolded(base::StringView name, base::StringView part);

// Appends to `places` every place in `units` where the folded `part` (not empty) begins, the
// units folded as read: one search over many texts stored one after another.
void FindFoldedParts(base::StringView units, base::StringView part, std::vector<uint32_t>& places);

// A pattern folded once for many names. Patterns of the common shapes (a literal name, a
// prefix, a suffix, a part anywhere) are matched by a plain comparison or search, which gives
// the same answer as the general match.
class FoldedPattern {
 public:
  explicit FoldedPattern(base::StringView pattern);
  // `name` as stored, not folded.
  bool Match(base::StringView name) const;
  // The folded literal that a "*literal" pattern ends with; empty for every other shape.
  base::StringView Suffix() const { return kind_ == kSuffix ? Literal() : base::StringView(); }
  // The folded literal that a "*literal*" pattern holds; empty for every other shape.
  base::StringView Part() const { return kind_ == kContains ? Literal() : base::StringView(); }

 private:
  enum Kind : uint8_t { kExact, kPrefix, kSuffix, kContains, kAll, kGeneral };
  // The literal part of text_, kept as a place rather than a view so that copies stay sound.
  base::StringView Literal() const {
    return base::StringView(text_).substr(literal_at_, literal_length_);
  }

  base::String text_;
  size_t literal_at_ = 0;
  size_t literal_length_ = 0;
  Kind kind_ = kGeneral;
};

// Whether a part ("*lit*") is searched for with the processor's 512-bit instructions where it has
// them (the default); tests turn it off to cover the search that every processor runs.
void SetWideSearch(bool on);

// Folds the pattern and matches.
bool MatchWildcard(base::StringView pattern, base::StringView name);

}  // namespace vt::engine
