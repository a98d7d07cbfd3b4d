// The crash reporter's own text routines. It keeps away from the general string helpers so that
// it can run while the rest of the program is in a bad state. Each routine is written once over
// the character type; the A (8-bit) and W (UTF-16) names are its two instances.
//
// Positions are 1-based and 0 means "not found". A search range runs from a start to an end
// position; a start above the end searches backwards and finds the last match. Ranges are
// clipped to the string, and a match must lie wholly inside the clipped range in either
// direction.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vt::crash {

template <class C>
using Str = std::basic_string<C>;
template <class C>
using StrView = std::basic_string_view<C>;

// A set of the codes 0-255; a UTF-16 character from 256 up is never in a set.
using CharSet = std::bitset<256>;
CharSet MakeCharSet(unsigned first, unsigned last);
const CharSet& BlankSet();  // codes 0-32
const CharSet& TextSet();   // codes 33-255

template <class C>
inline bool InSet(const CharSet& set, C c) {
  const auto code = static_cast<std::make_unsigned_t<C>>(c);
  return code < 256 && set.test(code);
}

// The lower-case form of each code of Windows code page 1252.
extern const std::array<uint8_t, 256> kCaseTable;
// "0"-"9" give 0-9, "A"-"F" and "a"-"f" give 10-15, every other code 0.
extern const std::array<uint8_t, 256> kDigitTable;

template <class C>
inline C FoldChar(C c) {
  const auto code = static_cast<std::make_unsigned_t<C>>(c);
  return code < 256 ? static_cast<C>(kCaseTable[code]) : c;
}
inline constexpr auto& FoldCharW = FoldChar<char16_t>;

// Upper case of "a"-"z" and of the German umlauts 228, 246, 252; other codes unchanged.
template <class C>
inline C UpperChar(C c) {
  const auto code = static_cast<std::make_unsigned_t<C>>(c);
  if (code >= 'a' && code <= 'z') return static_cast<C>(code - 32);
  if (code == 228 || code == 246 || code == 252) return static_cast<C>(code - 32);
  return c;
}
inline constexpr auto& UpperCharA = UpperChar<char>;

template <class C>
inline C LowerChar(C c) {
  const auto code = static_cast<std::make_unsigned_t<C>>(c);
  if (code >= 'A' && code <= 'Z') return static_cast<C>(code + 32);
  if (code == 196 || code == 214 || code == 220) return static_cast<C>(code + 32);
  return c;
}

inline char16_t SignChar(bool positive) { return positive ? u'+' : u'-'; }

// --- Blanks, removal and ranges -------------------------------------------------------------

template <class C>
Str<C> Stripped(StrView<C> s) {
  size_t first = 0, last = s.size();
  while (first < last && InSet(BlankSet(), s[first])) ++first;
  while (last > first && InSet(BlankSet(), s[last - 1])) --last;
  return Str<C>(s.substr(first, last - first));
}
inline Str<char> StrippedA(std::string_view s) { return Stripped<char>(s); }
inline Str<char16_t> StrippedW(std::u16string_view s) { return Stripped<char16_t>(s); }

template <class C>
void StripBlanks(Str<C>& s) {
  s = Stripped<C>(s);
}
inline constexpr auto& StripBlanksA = StripBlanks<char>;
inline constexpr auto& StripBlanksW = StripBlanks<char16_t>;

template <class C>
bool RemoveChar(Str<C>& s, C c) {
  const size_t before = s.size();
  std::erase(s, c);
  return s.size() != before;
}
inline constexpr auto& RemoveCharW = RemoveChar<char16_t>;

template <class C>
bool RemoveCharsInSet(Str<C>& s, const CharSet& set) {
  const size_t before = s.size();
  std::erase_if(s, [&](C c) { return InSet(set, c); });
  return s.size() != before;
}
inline constexpr auto& RemoveCharsInSetW = RemoveCharsInSet<char16_t>;

// A copy without `count` characters at the 1-based `index`.
template <class C>
Str<C> WithoutRange(StrView<C> s, size_t index, size_t count) {
  Str<C> out(s);
  if (index >= 1 && index <= out.size()) out.erase(index - 1, count);
  return out;
}
inline Str<char> WithoutRangeA(std::string_view s, size_t i, size_t n) {
  return WithoutRange<char>(s, i, n);
}
inline Str<char16_t> WithoutRangeW(std::u16string_view s, size_t i, size_t n) {
  return WithoutRange<char16_t>(s, i, n);
}

// In place: the string becomes its `count` characters from the 1-based `index`.
template <class C>
void CutToRange(Str<C>& s, size_t index, size_t count) {
  if (index < 1 || index > s.size()) {
    s.clear();
    return;
  }
  s = s.substr(index - 1, count);
}
inline constexpr auto& CutToRangeA = CutToRange<char>;
inline constexpr auto& CutToRangeW = CutToRange<char16_t>;

inline std::u16string RightChars(std::u16string_view s, size_t n) {
  return std::u16string(n >= s.size() ? s : s.substr(s.size() - n));
}

// --- Case ------------------------------------------------------------------------------------

template <class C>
Str<C> Upper(StrView<C> s) {
  Str<C> out(s);
  for (C& c : out) c = UpperChar(c);
  return out;
}
inline Str<char> UpperA(std::string_view s) { return Upper<char>(s); }
inline Str<char16_t> UpperW(std::u16string_view s) { return Upper<char16_t>(s); }

template <class C>
Str<C> Lower(StrView<C> s) {
  Str<C> out(s);
  for (C& c : out) c = LowerChar(c);
  return out;
}
inline Str<char16_t> LowerW(std::u16string_view s) { return Lower<char16_t>(s); }

template <class C>
bool EqualsNoCase(StrView<C> a, StrView<C> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldChar(a[i]) != FoldChar(b[i])) return false;
  return true;
}
inline bool EqualsNoCaseA(std::string_view a, std::string_view b) {
  return EqualsNoCase<char>(a, b);
}
inline bool EqualsNoCaseW(std::u16string_view a, std::u16string_view b) {
  return EqualsNoCase<char16_t>(a, b);
}

// The difference of the first differing folded characters, else of the lengths.
int CompareNoCaseW(std::u16string_view a, std::u16string_view b);

// --- Searching -------------------------------------------------------------------------------

template <class C>
size_t ZeroTermLen(const C* s) {
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}
inline constexpr auto& ZeroTermLenA = ZeroTermLen<char>;
inline constexpr auto& ZeroTermLenW = ZeroTermLen<char16_t>;

namespace detail {
template <class C>
bool MatchesAt(const C* sub, size_t sub_len, const C* text, bool ignore_case) {
  for (size_t k = 0; k < sub_len; ++k) {
    const C a = ignore_case ? FoldChar(sub[k]) : sub[k];
    const C b = ignore_case ? FoldChar(text[k]) : text[k];
    if (a != b) return false;
  }
  return true;
}
}  // namespace detail

// The search engine under the Find routines. A length of 0 means the text is zero-terminated.
// `start` and `end` are 0-based and inclusive, clipped to the text; start > end searches
// backwards. The match must lie wholly within the range. Returns the 0-based index or -1.
template <class C>
ptrdiff_t ScanBuffer(const C* sub, size_t sub_len, const C* text, size_t text_len,
                     ptrdiff_t start, ptrdiff_t end, bool ignore_case) {
  if (sub == nullptr || text == nullptr) return -1;
  if (sub_len == 0) sub_len = ZeroTermLen(sub);
  if (text_len == 0) text_len = ZeroTermLen(text);
  if (sub_len == 0 || text_len == 0) return -1;
  const bool backwards = start > end;
  ptrdiff_t lo = backwards ? end : start;
  ptrdiff_t hi = backwards ? start : end;
  const ptrdiff_t last = static_cast<ptrdiff_t>(text_len) - 1;
  if (lo < 0) lo = 0;
  if (hi > last) hi = last;
  const ptrdiff_t n = static_cast<ptrdiff_t>(sub_len);
  if (hi - lo + 1 < n) return -1;
  if (backwards) {
    for (ptrdiff_t i = hi - n + 1; i >= lo; --i)
      if (detail::MatchesAt(sub, sub_len, text + i, ignore_case)) return i;
  } else {
    for (ptrdiff_t i = lo; i + n - 1 <= hi; ++i)
      if (detail::MatchesAt(sub, sub_len, text + i, ignore_case)) return i;
  }
  return -1;
}
inline constexpr auto& ScanBufferA = ScanBuffer<char>;
inline constexpr auto& ScanBufferW = ScanBuffer<char16_t>;

// Position of `sub` within [start, end] of `s` (1-based; backwards when start > end); 0 when
// start or end is 0 or nothing matches.
template <class C>
size_t FindSubstringIn(StrView<C> s, StrView<C> sub, size_t start, size_t end, bool ignore_case) {
  if (start == 0 || end == 0 || s.empty() || sub.empty()) return 0;
  const ptrdiff_t at =
      ScanBuffer(sub.data(), sub.size(), s.data(), s.size(), static_cast<ptrdiff_t>(start) - 1,
                 static_cast<ptrdiff_t>(end) - 1, ignore_case);
  return at < 0 ? 0 : static_cast<size_t>(at) + 1;
}
inline size_t FindSubstringA(std::string_view s, std::string_view sub, size_t start, size_t end) {
  return FindSubstringIn<char>(s, sub, start, end, false);
}
inline size_t FindSubstringW(std::u16string_view s, std::u16string_view sub, size_t start,
                             size_t end) {
  return FindSubstringIn<char16_t>(s, sub, start, end, false);
}
inline size_t FindSubstringNoCaseA(std::string_view s, std::string_view sub, size_t start,
                                   size_t end) {
  return FindSubstringIn<char>(s, sub, start, end, true);
}
inline size_t FindSubstringNoCaseW(std::u16string_view s, std::u16string_view sub, size_t start,
                                   size_t end) {
  return FindSubstringIn<char16_t>(s, sub, start, end, true);
}

template <class C>
bool HasPrefixIn(StrView<C> s, StrView<C> prefix, bool ignore_case) {
  if (prefix.size() > s.size()) return false;
  return detail::MatchesAt(prefix.data(), prefix.size(), s.data(), ignore_case);
}
inline bool HasPrefixA(std::string_view s, std::string_view p) {
  return HasPrefixIn<char>(s, p, false);
}
inline bool HasPrefixW(std::u16string_view s, std::u16string_view p) {
  return HasPrefixIn<char16_t>(s, p, false);
}
inline bool HasPrefixNoCaseW(std::u16string_view s, std::u16string_view p) {
  return HasPrefixIn<char16_t>(s, p, true);
}

// First (or last, backwards) 1-based position within [start, end] of a character whose
// membership in `set` equals `member`; 0 when there is none.
template <class C>
size_t FindCharBySet(StrView<C> s, const CharSet& set, size_t start, size_t end, bool member) {
  if (start == 0 || end == 0 || s.empty()) return 0;
  const bool backwards = start > end;
  size_t lo = backwards ? end : start;
  size_t hi = backwards ? start : end;
  if (hi > s.size()) hi = s.size();
  if (lo > hi) return 0;
  for (size_t k = 0; k <= hi - lo; ++k) {
    const size_t pos = backwards ? hi - k : lo + k;
    if (InSet(set, s[pos - 1]) == member) return pos;
  }
  return 0;
}
inline size_t FindCharInSetA(std::string_view s, const CharSet& set, size_t start, size_t end) {
  return FindCharBySet<char>(s, set, start, end, true);
}
inline size_t FindCharInSetW(std::u16string_view s, const CharSet& set, size_t start,
                             size_t end) {
  return FindCharBySet<char16_t>(s, set, start, end, true);
}
inline size_t PosCharSetW(std::u16string_view s, const CharSet& set, size_t start, size_t end) {
  return FindCharBySet<char16_t>(s, set, start, end, false);
}

// --- Replacing -------------------------------------------------------------------------------

// Replaces every occurrence of `from` by `to`; true when any was found. With `rescan` the
// search resumes at the start of the inserted text, so a replacement that forms a new match is
// replaced again ("  " by " " collapses every run of blanks). A replacement that itself holds
// what it replaces would be replaced without end; the search then resumes behind it.
template <class C>
bool SwapSubstringIn(Str<C>& s, StrView<C> from, StrView<C> to, bool rescan, bool ignore_case) {
  if (from.empty() || s.empty()) return false;
  const bool can_rescan =
      rescan && (to.size() < from.size() ||
                 ScanBuffer(from.data(), from.size(), to.data(), to.size(), 0,
                            static_cast<ptrdiff_t>(to.size()) - 1, ignore_case) < 0);
  Str<C> out;
  out.reserve(s.size());
  bool found = false;
  size_t i = 0;
  Str<C> work = s;
  while (i < work.size()) {
    const ptrdiff_t at = ScanBuffer(from.data(), from.size(), work.data(), work.size(),
                                    static_cast<ptrdiff_t>(i),
                                    static_cast<ptrdiff_t>(work.size()) - 1, ignore_case);
    if (at < 0) break;
    found = true;
    if (can_rescan) {
      work.replace(static_cast<size_t>(at), from.size(), to);
      i = static_cast<size_t>(at);
      continue;
    }
    out.append(work, i, static_cast<size_t>(at) - i);
    out.append(to);
    i = static_cast<size_t>(at) + from.size();
  }
  if (!found) return false;
  if (can_rescan) {
    s = std::move(work);
  } else {
    out.append(work, i, Str<C>::npos);
    s = std::move(out);
  }
  return true;
}
inline bool SwapSubstringA(std::string& s, std::string_view from, std::string_view to,
                           bool rescan = false) {
  return SwapSubstringIn<char>(s, from, to, rescan, false);
}
inline bool SwapSubstringW(std::u16string& s, std::u16string_view from, std::u16string_view to,
                           bool rescan = false) {
  return SwapSubstringIn<char16_t>(s, from, to, rescan, false);
}
inline bool SwapSubstringNoCaseA(std::string& s, std::string_view from, std::string_view to,
                                 bool rescan = false) {
  return SwapSubstringIn<char>(s, from, to, rescan, true);
}
inline bool SwapSubstringNoCaseW(std::u16string& s, std::u16string_view from,
                                 std::u16string_view to, bool rescan = false) {
  return SwapSubstringIn<char16_t>(s, from, to, rescan, true);
}
inline bool RemoveSubstringW(std::u16string& s, std::u16string_view sub) {
  return SwapSubstringIn<char16_t>(s, sub, {}, false, false);
}

// --- Delimited lists -------------------------------------------------------------------------

// Trims the list and drops the blanks and empty items around each delimiter: " a , ,b " with
// "," gives "a,b".
template <class C>
void TidySeparatedList(Str<C>& list, C delim) {
  Str<C> out;
  size_t from = 0;
  while (from <= list.size()) {
    size_t to = list.find(delim, from);
    if (to == Str<C>::npos) to = list.size();
    const Str<C> item = Stripped<C>(StrView<C>(list).substr(from, to - from));
    if (!item.empty()) {
      if (!out.empty()) out.push_back(delim);
      out += item;
    }
    from = to + 1;
  }
  list = std::move(out);
}

template <class C>
size_t ItemCount(StrView<C> list, C delim) {
  if (list.empty()) return 0;
  size_t n = 1;
  for (C c : list) n += c == delim ? 1 : 0;
  return n;
}
inline size_t ItemCountA(std::string_view l, char d) { return ItemCount<char>(l, d); }
inline size_t ItemCountW(std::u16string_view l, char16_t d) { return ItemCount<char16_t>(l, d); }

// The n-th item (from 1); empty when there are fewer.
template <class C>
Str<C> ItemAt(StrView<C> list, C delim, size_t n) {
  if (n == 0) return {};
  size_t from = 0;
  for (size_t k = 1; k < n; ++k) {
    const size_t at = list.find(delim, from);
    if (at == StrView<C>::npos) return {};
    from = at + 1;
  }
  const size_t to = list.find(delim, from);
  return Str<C>(list.substr(from, to == StrView<C>::npos ? StrView<C>::npos : to - from));
}
inline std::string ItemAtA(std::string_view l, char d, size_t n) { return ItemAt<char>(l, d, n); }
inline std::u16string ItemAtW(std::u16string_view l, char16_t d, size_t n) {
  return ItemAt<char16_t>(l, d, n);
}

template <class C>
bool ListHasItemIn(StrView<C> list, StrView<C> item, C delim, bool ignore_case) {
  size_t from = 0;
  while (from <= list.size()) {
    size_t to = list.find(delim, from);
    if (to == StrView<C>::npos) to = list.size();
    const StrView<C> piece = list.substr(from, to - from);
    if (ignore_case ? EqualsNoCase(piece, item) : piece == item) return true;
    from = to + 1;
  }
  return false;
}
inline bool ListHasItem(std::u16string_view list, std::u16string_view item, char16_t delim) {
  return ListHasItemIn<char16_t>(list, item, delim, false);
}
inline bool ListHasItemNoCase(std::u16string_view list, std::u16string_view item,
                              char16_t delim) {
  return ListHasItemIn<char16_t>(list, item, delim, true);
}

// --- Names -----------------------------------------------------------------------------------

// A letter or "_" (or any character from 256 up), then letters, digits, "_", characters from
// 256 up, and "." when `allow_dot`.
template <class C>
bool IsIdentifierName(StrView<C> s, bool allow_dot) {
  if (s.empty()) return false;
  auto letter = [](C c) {
    const auto u = static_cast<std::make_unsigned_t<C>>(c);
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u >= 256;
  };
  if (!letter(s[0])) return false;
  for (size_t i = 1; i < s.size(); ++i) {
    const C c = s[i];
    if (letter(c) || (c >= '0' && c <= '9') || (allow_dot && c == '.')) continue;
    return false;
  }
  return true;
}

// An 8-bit text hidden by XOR with one fixed byte, and back (the operation is its own inverse).
std::string UnmaskStr(std::string_view masked);

// The low byte of each character up to the first NUL.
std::string WideLowBytesToAnsi(std::u16string_view s);

// UTF-8 and UTF-16; surrogate pairs become one four-byte sequence and back.
std::u16string Utf8StrToWide(std::string_view s);
std::string WideToUtf8Str(std::u16string_view s);

}  // namespace vt::crash
