#include "engine/wildcard.h"

namespace vt::engine {

base::String UpperCaseUmlaut(base::StringView text) {
  base::String out;
  FoldInto(text, out);
  return out;
}

void FoldInto(base::StringView text, base::String& out) {
  out.resize(text.size());
  for (size_t i = 0; i < text.size(); ++i) out[i] = FoldChar(text[i]);
}

// One resume point: on a mismatch after a star, the star's match grows by one character and the
// rest of the pattern is tried again from there. A literal right after the star lets the retry
// skip straight to that character's next occurrence.
bool MatchFolded(base::StringView p, base::StringView n) {
  constexpr size_t kNone = base::StringView::npos;
  size_t pi = 0, ni = 0;
  size_t star = kNone;  // pattern position just past the last star
  size_t mark = 0;      // where the last star's match ends now
  while (ni < n.size()) {
    if (pi < p.size()) {
      char16_t c = p[pi];
      if (c == u'*') {
        star = ++pi;
        mark = ni;
        continue;
      }
      if (c == u'?' || c == n[ni]) {
        ++pi;
        ++ni;
        continue;
      }
    }
    if (star == kNone) return false;
    if (star == p.size()) return true;  // a trailing star takes the rest
    ++mark;
    if (p[star] != u'?') {
      mark = n.find(p[star], mark);
      if (mark == kNone) return false;
    }
    pi = star;
    ni = mark;
  }
  while (pi < p.size() && p[pi] == u'*') ++pi;
  return pi == p.size();
}

bool MatchWildcard(base::StringView pattern, base::StringView name) {
  return MatchFolded(UpperCaseUmlaut(pattern), UpperCaseUmlaut(name));
}

}  // namespace vt::engine
