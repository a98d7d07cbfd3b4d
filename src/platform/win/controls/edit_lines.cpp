#include "platform/win/controls/edit_lines.h"

#include <algorithm>

namespace vt::win::controls {

namespace {

// Lines of one paragraph [start, end) of `text`, wrapped into `width`.
void WrapParagraph(gdi::TextEngine& engine, const gdi::Font& font, base::StringView text,
                   size_t start, size_t end, size_t after, int width,
                   std::vector<EditLine>& out) {
  if (width <= 0 || start == end) {
    out.push_back({start, end, after});
    return;
  }
  const std::vector<int> ext = engine.PrefixExtents(font, text.substr(start, end - start));
  auto width_of = [&](size_t from, size_t to) {  // text[from, to), paragraph-relative
    if (to <= from) return 0;
    return ext[to - 1] - (from ? ext[from - 1] : 0);
  };
  size_t s = 0;
  const size_t n = end - start;
  while (s < n) {
    size_t e = s + 1;
    while (e < n && width_of(s, e + 1) <= width) ++e;
    if (e >= n) {
      out.push_back({start + s, end, after});
      return;
    }
    // Break after the last space in the part that fits; spaces at the break are skipped.
    size_t space = e;
    while (space > s && text[start + space] != u' ') --space;
    if (space > s) {
      size_t end = space, next = space;
      while (end > s + 1 && text[start + end - 1] == u' ') --end;
      while (next < n && text[start + next] == u' ') ++next;
      out.push_back({start + s, start + end, start + next});
      s = next;
    } else {
      // Between characters, never inside a surrogate pair: a pair that fits nowhere gets a
      // line of its own.
      if (base::IsLowSurrogate(text[start + e]) && base::IsHighSurrogate(text[start + e - 1]))
        e = e > s + 1 ? e - 1 : e + 1;
      out.push_back({start + s, start + e, start + e});
      s = e;
    }
  }
}

}  // namespace

std::vector<EditLine> BreakEditLines(gdi::TextEngine& engine, const gdi::Font& font,
                                     base::StringView text, int width) {
  std::vector<EditLine> lines;
  size_t start = 0;
  while (true) {
    size_t end = start;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    size_t after = end;
    if (after < text.size()) {
      after += (text[after] == u'\r' && after + 1 < text.size() && text[after + 1] == u'\n') ? 2 : 1;
    }
    WrapParagraph(engine, font, text, start, end, after, width, lines);
    if (end == text.size()) break;
    start = after;
  }
  if (lines.empty()) lines.push_back({0, 0, 0});
  return lines;
}

size_t LineOfPosition(const std::vector<EditLine>& lines, size_t pos) {
  auto it = std::upper_bound(lines.begin(), lines.end(), pos,
                             [](size_t p, const EditLine& l) { return p < l.start; });
  return it == lines.begin() ? 0 : static_cast<size_t>(it - lines.begin()) - 1;
}

}  // namespace vt::win::controls
