#include "base/name_case.h"

#include <locale.h>
#include <wctype.h>

#include <memory>

namespace vt::base {

namespace {

// One capital per UTF-16 unit, from the C library's Unicode tables (locale C.UTF-8), so that the
// rule does not change with the user's locale. Surrogates stay as they are: FAT upper-cases
// units, not characters. Without that locale, ASCII letters alone are folded.
std::unique_ptr<char16_t[]> MakeTable() {
  auto table = std::make_unique<char16_t[]>(0x10000);
  locale_t unicode = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
  for (unsigned c = 0; c < 0x10000; ++c) {
    unsigned upper = c;
    if (c >= 0xD800 && c <= 0xDFFF) {
      upper = c;
    } else if (unicode) {
      upper = unsigned(::towupper_l(wint_t(c), unicode));
    } else if (c >= u'a' && c <= u'z') {
      upper = c - 32;
    }
    table[c] = upper < 0x10000 ? char16_t(upper) : char16_t(c);
  }
  if (unicode) ::freelocale(unicode);
  return table;
}

const char16_t* Table() {
  static const std::unique_ptr<char16_t[]> table = MakeTable();
  return table.get();
}

}  // namespace

char16_t FatUpper(char16_t c) {
  return Table()[c];
}

bool FatSameName(StringView a, StringView b) {
  if (a.size() != b.size()) return false;
  const char16_t* table = Table();
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && table[a[i]] != table[b[i]]) return false;
  return true;
}

}  // namespace vt::base
