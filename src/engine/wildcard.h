// Wildcard matching of names: '*' matches any run of characters, '?' exactly one; the match is
// anchored at both ends. Letters compare without regard to case for ASCII and for the three
// lower-case letters with diaeresis (a, o, u), which fold to their capitals; every other
// character compares exactly.
#pragma once

#include "base/text.h"

namespace vt::engine {

// The ASCII letters and U+00E4, U+00F6, U+00FC mapped to their capitals.
base::String UpperCaseUmlaut(base::StringView text);

// Folds one character as UpperCaseUmlaut does.
inline char16_t FoldChar(char16_t c) {
  if ((c >= u'a' && c <= u'z') || c == 0xE4 || c == 0xF6 || c == 0xFC) return char16_t(c - 32);
  return c;
}

// Folds `text` into `out` (reusing its storage).
void FoldInto(base::StringView text, base::String& out);

// Matches an already folded pattern against an already folded name, in place.
bool MatchFolded(base::StringView pattern, base::StringView name);

// Folds both and matches.
bool MatchWildcard(base::StringView pattern, base::StringView name);

}  // namespace vt::engine
