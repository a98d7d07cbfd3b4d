/*
 * Looks up a character set's number by its Windows identifier name in a fixed table.
 */
#include "app/charsets.h"

namespace vt::app {

namespace {

struct Charset {
  const char* name;
  int value;
};

constexpr Charset kCharsets[] = {
    {"ANSI_CHARSET", 0},      {"DEFAULT_CHARSET", 1},    {"SYMBOL_CHARSET", 2},
    {"MAC_CHARSET", 77},      {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129},
    {"JOHAB_CHARSET", 130},   {"GB2312_CHARSET", 134},   {"CHINESEBIG5_CHARSET", 136},
    {"GREEK_CHARSET", 161},   {"TURKISH_CHARSET", 162},  {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177},  {"ARABIC_CHARSET", 178},   {"BALTIC_CHARSET", 186},
    {"RUSSIAN_CHARSET", 204}, {"THAI_CHARSET", 222},     {"EASTEUROPE_CHARSET", 238},
    {"OEM_CHARSET", 255},
};

}  // namespace

int CharsetFromName(base::StringView name) {
  base::StringView trimmed = base::TrimView(name);
  // Surrounding blanks and case do not matter: " gb2312_charset " gives 134. An empty or unknown
  // name matches no entry and falls through to the default.
  for (const Charset& c : kCharsets)
    if (base::SameText(trimmed, std::string_view(c.name))) return c.value;
  return DEFAULT_CHARSET;
}

}  // namespace vt::app
