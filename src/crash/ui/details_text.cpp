/*
 * Stateless string helpers for the formatters, comparing without regard to case in ASCII only and
 * treating TAB as the border between cells.
 */
#include "crash/ui/details_text.h"

namespace vt::crash::details {
namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; }

}  // namespace

std::u16string Trim(std::u16string_view s) {
  // Strips every character up to U+0020, so TABs and control characters go as well, while a
  // no-break space stays.
  size_t a = 0, b = s.size();
  while (a < b && s[a] <= u' ') ++a;
  while (b > a && s[b - 1] <= u' ') --b;
  return std::u16string(s.substr(a, b - a));
}

bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Always gives at least one cell, and neighbouring TABs give empty ones: "a\t\tb" becomes "a", "",
// "b".
std::vector<std::u16string> SplitTabs(std::u16string_view line) {
  std::vector<std::u16string> cells;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find(u'\t', start);
    cells.emplace_back(line.substr(start, tab == std::u16string_view::npos ? line.npos : tab - start));
    if (tab == std::u16string_view::npos) return cells;
    start = tab + 1;
  }
}

// Undoes SplitTabs as long as no cell contains a TAB itself.
std::u16string JoinTabs(const std::vector<std::u16string>& cells) {
  std::u16string out;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i) out += u'\t';
    out += cells[i];
  }
  return out;
}

}  // namespace vt::crash::details
