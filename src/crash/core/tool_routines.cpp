/*
 * Formats two packed 32-bit version words as dotted text, 0x00050001 and 0x0A280003 giving
 * "5.1.2600.3", and returns paths without one trailing slash.
 */
#include "crash/core/tool_routines.h"

#include "crash/core/qel_numbers.h"

namespace vt::crash {
namespace {

template <class C>
Str<C> VersionWords(uint32_t ms, uint32_t ls) {
  const C dot = C('.');
  return CardToDecStr<C>(ms >> 16, 0, C(' ')) + dot + CardToDecStr<C>(ms & 0xFFFF, 0, C(' ')) +
         dot + CardToDecStr<C>(ls >> 16, 0, C(' ')) + dot +
         CardToDecStr<C>(ls & 0xFFFF, 0, C(' '));
}

std::u16string WithoutTrailingDelim(std::u16string path) {
  // The length test keeps the root "/" whole; just one slash goes, so "a//" becomes "a/", and an
  // empty path stays empty.
  if (path.size() > 1 && path.back() == u'/') path.pop_back();
  return path;
}

}  // namespace

std::u16string VersionWordsTextW(uint32_t ms, uint32_t ls) { return VersionWords<char16_t>(ms, ls); }
std::string VersionWordsText(uint32_t ms, uint32_t ls) { return VersionWords<char>(ms, ls); }

std::u16string ShortPathOf(const std::u16string& path) { return WithoutTrailingDelim(path); }
std::u16string LongPathOf(const std::u16string& path) { return WithoutTrailingDelim(path); }

}  // namespace vt::crash
