#include "engine/wildcard.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define VT_WIDE_SEARCH 1
#endif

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

namespace {

// Where the folded character `c` next occurs in `n` (folded as read) from `from` on.
size_t FindFolded(base::StringView n, char16_t c, size_t from) {
  for (size_t i = from; i < n.size(); ++i)
    if (FoldChar(n[i]) == c) return i;
  return base::StringView::npos;
}

}  // namespace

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
      if (c == u'?' || c == FoldChar(n[ni])) {
        ++pi;
        ++ni;
        continue;
      }
    }
    if (star == kNone) return false;
    if (star == p.size()) return true;  // a trailing star takes the rest
    ++mark;
    if (p[star] != u'?') {
      mark = FindFolded(n, p[star], mark);
      if (mark == kNone) return false;
    }
    pi = star;
    ni = mark;
  }
  while (pi < p.size() && p[pi] == u'*') ++pi;
  return pi == p.size();
}

FoldedPattern::FoldedPattern(base::StringView pattern) : text_(UpperCaseUmlaut(pattern)) {
  base::StringView p = text_;
  if (p.find(u'?') != base::StringView::npos) return;
  size_t first = p.find(u'*');
  if (first == base::StringView::npos) {
    kind_ = kExact;
    literal_length_ = p.size();
    return;
  }
  size_t lead = p.find_first_not_of(u'*');
  if (lead == base::StringView::npos) {
    kind_ = kAll;
    return;
  }
  size_t end = p.find_last_not_of(u'*') + 1;
  base::StringView middle = p.substr(lead, end - lead);
  if (middle.find(u'*') != base::StringView::npos) return;
  literal_at_ = lead;
  literal_length_ = middle.size();
  if (lead == 0)
    kind_ = kPrefix;  // "lit*"
  else if (end == p.size())
    kind_ = kSuffix;  // "*lit"
  else
    kind_ = kContains;  // "*lit*"
}

namespace {

// Whether the name's characters `a`, folded, equal the folded `b`.
bool SameChars(const char16_t* a, const char16_t* b, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (FoldChar(a[i]) != b[i]) return false;
  return true;
}

Lanes Load(const char16_t* at) {
  Lanes x;
  std::memcpy(&x, at, sizeof x);
  return x;
}

bool AnyLane(Lanes x) {
  uint64_t bits[2];
  std::memcpy(bits, &x, sizeof bits);
  return bits[0] | bits[1];
}

// Whether the folded `lit` (not empty) occurs in `n`: eight places at a time are tested for the
// literal's first and last characters (as stored: each against the two characters that fold to
// it), and only where both agree are the characters between compared. The last eight places are
// tested together too, overlapping the ones before.
#if VT_WIDE_SEARCH
#define VT_WIDE __attribute__((target("avx512bw,avx512vl,bmi2")))

VT_WIDE uint32_t Agree(__m512i x, char16_t c) {
  return _mm512_cmpeq_epi16_mask(x, _mm512_set1_epi16(short(c))) |
         _mm512_cmpeq_epi16_mask(x, _mm512_set1_epi16(short(UnfoldedChar(c))));
}

// The same search for a name of up to 32 characters, every place at once: a masked load neither
// reads nor faults on the lanes past the name's end.
VT_WIDE bool ContainsWide(base::StringView n, base::StringView lit) {
  const size_t last_at = lit.size() - 1;
  const uint32_t places = _bzhi_u32(~0u, unsigned(n.size() - last_at));
  const char16_t* s = n.data();
  __m512i head = _mm512_maskz_loadu_epi16(places, s);
  __m512i tail = _mm512_maskz_loadu_epi16(places, s + last_at);
  for (uint32_t hit = Agree(head, lit[0]) & Agree(tail, lit[last_at]) & places; hit; hit &= hit - 1)
    if (SameChars(s + __builtin_ctz(hit) + 1, lit.data() + 1, last_at)) return true;
  return false;
}

bool HasWideSearch() {
  // Static initialisation may come before the run-time library has read the processor's features.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("bmi2");
}

bool wide_search = HasWideSearch();
#endif

}  // namespace

bool ContainsFolded(base::StringView n, base::StringView lit) {
  if (n.size() < lit.size()) return false;
#if VT_WIDE_SEARCH
  if (n.size() <= 32 && wide_search) return ContainsWide(n, lit);
#endif
  const size_t last_at = lit.size() - 1;
  const size_t places = n.size() - lit.size() + 1;
  const char16_t* s = n.data();
  if (places < 8) {
    for (size_t i = 0; i < places; ++i)
      if (FoldChar(s[i]) == lit[0] && SameChars(s + i + 1, lit.data() + 1, last_at)) return true;
    return false;
  }
  const char16_t first = lit[0], first_lower = UnfoldedChar(first);
  const char16_t last = lit[last_at], last_lower = UnfoldedChar(last);
  auto hits = [&](size_t i) {
    Lanes head = Load(s + i), tail = Load(s + i + last_at);
    return ((Lanes)(head == first) | (Lanes)(head == first_lower)) &
           ((Lanes)(tail == last) | (Lanes)(tail == last_lower));
  };
  if (places <= 32) {
    // Four loads, overlapping as the length asks, cover every place without a branch: most
    // names hold no candidate at all.
    const size_t end = places - 8;
    if (!AnyLane(hits(0) | hits(std::min<size_t>(8, end)) | hits(std::min<size_t>(16, end)) |
                 hits(end)))
      return false;
  }
  auto eight_at = [&](size_t i) {
    Lanes hit = hits(i);
    if (!AnyLane(hit)) return false;
    for (size_t k = 0; k < 8; ++k)
      if (hit[k] && SameChars(s + i + k + 1, lit.data() + 1, last_at)) return true;
    return false;
  };
  size_t i = 0;
  for (; i + 8 <= places; i += 8)
    if (eight_at(i)) return true;
  return i < places && eight_at(places - 8);
}

// Thirty-two places a step are tested for the part's first and last characters (as stored: each
// against the two characters that fold to it), and only where both agree are the characters
// between compared; most steps find no candidate at all.
void FindFoldedParts(base::StringView n, base::StringView lit, std::vector<uint32_t>& places) {
  if (n.size() < lit.size()) return;
  const size_t last_at = lit.size() - 1;
  const size_t count = n.size() - last_at;
  const char16_t* s = n.data();
  const char16_t first = lit[0], first_lower = UnfoldedChar(first);
  const char16_t last = lit[last_at], last_lower = UnfoldedChar(last);
  auto hits = [&](size_t i) {
    Lanes head = Load(s + i), tail = Load(s + i + last_at);
    return ((Lanes)(head == first) | (Lanes)(head == first_lower)) &
           ((Lanes)(tail == last) | (Lanes)(tail == last_lower));
  };
  auto take = [&](size_t i) {
    if (SameChars(s + i + 1, lit.data() + 1, last_at)) places.push_back(uint32_t(i));
  };
  size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    Lanes h[4] = {hits(i), hits(i + 8), hits(i + 16), hits(i + 24)};
    if (!AnyLane(h[0] | h[1] | h[2] | h[3])) continue;
    for (size_t k = 0; k < 32; ++k)
      if (h[k / 8][k % 8]) take(i + k);
  }
  for (; i < count; ++i)
    if (FoldChar(s[i]) == first) take(i);
}

bool FoldedPattern::Match(base::StringView n) const {
  const base::StringView lit = Literal();
  switch (kind_) {
    case kExact:
      return n.size() == lit.size() && SameChars(n.data(), lit.data(), n.size());
    case kPrefix:
      return n.size() >= lit.size() && SameChars(n.data(), lit.data(), lit.size());
    case kSuffix:
      return n.size() >= lit.size() &&
             SameChars(n.data() + n.size() - lit.size(), lit.data(), lit.size());
    case kContains:
      return ContainsFolded(n, lit);
    case kAll:
      return true;
    case kGeneral:
      break;
  }
  return MatchFolded(text_, n);
}

void SetWideSearch(bool on) {
#if VT_WIDE_SEARCH
  wide_search = on && HasWideSearch();
#else
  (void)on;
#endif
}

bool MatchWildcard(base::StringView pattern, base::StringView name) {
  return FoldedPattern(pattern).Match(name);
}

}  // namespace vt::engine
