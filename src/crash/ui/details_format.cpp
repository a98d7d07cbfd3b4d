/*
 * Picks a layout for one tab's text from its index, title or leading marker, and turns the text
 * into rows of TAB-separated cells under matching columns. Layouts that need cutting work in two
 * steps: first find the character positions where cells start, by comparing the lines or from
 * known widths, then slice each line there. A formatter that can make nothing of its text returns
 * a tab without columns or rows, for which IsList is false. Nothing is kept between calls.
 */
#include "crash/ui/details_format.h"

#include <algorithm>

#include "crash/ui/details_callstack.h"
#include "crash/ui/details_text.h"

namespace vt::crash {

using details::IsCaptionLine;
using details::StartsWithNoCase;
using details::Trim;

// The result is never empty: "" gives one empty line. A line break at the very end adds no further
// line, so "a\r\n" gives just "a".
std::vector<std::u16string> SplitLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
    if (start == text.size()) break;
  }
  return lines;
}

TColumns ParseColumns(std::u16string_view list) {
  TColumns columns;
  size_t start = 0;
  for (;;) {
    const size_t bar = list.find(u'|', start);
    std::u16string caption(list.substr(start, bar == list.npos ? list.npos : bar - start));
    TColumn column;
    // "^" is taken off before the blank is looked for, so "^ id" sets both flags, while " ^id" is
    // only right-aligned and keeps "^" in its caption.
    if (!caption.empty() && caption[0] == u'^') column.upper = true, caption.erase(0, 1);
    if (!caption.empty() && caption[0] == u' ') column.right = true, caption.erase(0, 1);
    column.caption = caption;
    columns.push_back(column);
    if (bar == list.npos) return columns;
    start = bar + 1;
  }
}

namespace {

bool IsSeparatorAt(const std::u16string& ref, size_t p) {
  const char16_t c = ref[p];
  // A colon counts only before a blank, which keeps a path like "C:\x" or a time like "10:30" in
  // one cell.
  return c == u' ' || c == u'=' || c == u'|' || (c == u':' && p + 1 < ref.size() && ref[p + 1] == u' ');
}

bool TakesPart(const std::u16string& line) { return !line.empty() && !IsCaptionLine(line); }

}  // namespace

// A position separates cells when the longest line has a separator there and each line reaching
// that far has the same character. For "eax = 1" and "ebx = 2" positions 3, 4 and 5 qualify, both
// lines become blanks there, and the one boundary is 6, where the values start.
std::vector<size_t> FindAlignedColumns(std::vector<std::u16string>& lines, bool strict) {
  const std::u16string* ref = nullptr;
  int non_empty = 0;
  for (const auto& line : lines) {
    if (!TakesPart(line)) continue;
    ++non_empty;
    if (!ref || line.size() > ref->size()) ref = &line;
  }
  std::vector<size_t> boundaries;
  if (!ref) return boundaries;
  const std::u16string reference = *ref;
  std::vector<bool> separator(reference.size(), false);
  for (size_t p = 0; p < reference.size(); ++p) {
    if (!IsSeparatorAt(reference, p)) continue;
    bool same = true;
    int filled_after = 0;
    for (const auto& line : lines) {
      if (!TakesPart(line)) continue;
      // Lines too short to reach p have no say, so a short row cannot prevent a column.
      if (line.size() > p && line[p] != reference[p]) same = false;
      if (line.size() > p + 1 && Trim(std::u16string_view(line).substr(p + 1)).size() > 0) ++filled_after;
    }
    // In strict mode at least two lines need text after p, or else one long line's blanks would
    // split off columns of their own. A lone line is exempt, having nothing to be compared with.
    if (same && (!strict || filled_after > 1 || non_empty == 1)) separator[p] = true;
  }
  for (size_t p = 0; p < reference.size(); ++p) {
    if (!separator[p]) continue;
    for (auto& line : lines)
      if (TakesPart(line) && line.size() > p) line[p] = u' ';
    // A run of separators gives one boundary, after it; none before the first cell.
    const bool run_ends = p + 1 == reference.size() || !separator[p + 1];
    // Leading separators give no boundary because no cell precedes them, and a run that ends the
    // longest line gives none because nothing follows it.
    bool cell_before = false;
    for (size_t q = p; q-- > 0 && !cell_before;) cell_before = !separator[q];
    if (run_ends && cell_before && p + 1 < reference.size()) boundaries.push_back(p + 1);
  }
  return boundaries;
}

// Each line gives boundaries.size() + 1 cells, empty ones where the line is too short, so cells
// stay under their columns. The boundaries must ascend, since each cell's length is the difference
// of two neighbours.
std::u16string CellsAt(const std::u16string& line, const std::vector<size_t>& boundaries) {
  std::vector<std::u16string> cells;
  size_t start = 0;
  for (size_t i = 0; i <= boundaries.size(); ++i) {
    const size_t end = i < boundaries.size() ? boundaries[i] : std::u16string::npos;
    cells.push_back(start < line.size() ? Trim(std::u16string_view(line).substr(start, end == line.npos ? line.npos : end - start)) : u"");
    start = end;
  }
  return details::JoinTabs(cells);
}

namespace {

// Caption and empty lines are passed on whole, because cutting a caption would spread it over the
// columns.
TItems RowsAt(std::vector<std::u16string> lines, const std::vector<size_t>& boundaries) {
  TItems items;
  for (const auto& line : lines)
    items.push_back({TakesPart(line) ? CellsAt(line, boundaries) : line, 0, false});
  return items;
}

FormattedTab Header(const std::u16string& text) {
  FormattedTab tab;
  tab.columns = ParseColumns(u"description|value");
  // The lines need no cutting: DetailsTabText has already put a TAB between name and value.
  for (const auto& line : SplitLines(text)) tab.items.push_back({line, 0, false});
  return tab;
}

size_t LeadingHexDigits(const std::u16string& line) {
  size_t n = 0;
  while (n < line.size() && details::IsHexDigit(line[n])) ++n;
  return n;
}

// A dump line: the address, two blanks, 16 bytes of three characters with "- " in the middle,
// a blank and the characters; the columns follow the address's width.
FormattedTab Dump(const std::u16string& text) {
  FormattedTab tab;
  tab.columns = ParseColumns(u"address|data - hexadecimal|data - chars");
  tab.fixed_font = true;
  const std::vector<std::u16string> lines = SplitLines(text);
  // The first line's address width is applied to the whole dump. With 8 digits the bytes start at
  // 8 + 2 = 10 and the characters at 10 + 48 + 2 + 1 = 61, which is address + 53.
  const size_t address = lines.empty() ? 8 : LeadingHexDigits(lines[0]);
  tab.items = RowsAt(lines, {address + 2, address + 53});
  return tab;
}

FormattedTab Aligned(const std::u16string& text, std::u16string_view columns, bool fixed) {
  FormattedTab tab;
  std::vector<std::u16string> lines = SplitLines(text);
  // This must run before RowsAt, as it blanks the separators in `lines`; otherwise signs such as
  // "=" would end up in the cells.
  const std::vector<size_t> boundaries = FindAlignedColumns(lines, true);
  tab.columns = ParseColumns(columns);
  tab.fixed_font = fixed;
  tab.items = RowsAt(lines, boundaries);
  return tab;
}

FormattedTab Processes(const std::u16string& text) {
  std::vector<std::u16string> lines = SplitLines(text);
  const std::vector<size_t> boundaries = FindAlignedColumns(lines, true);
  static const char16_t* const kLayouts[] = {
      u"^id|file name|priority|path", u"^id|file name|session|priority|path",
      u"^id|file name|gdi objects|user objects|priority|path",
      u"^id|file name|session|gdi objects|user objects|priority|path"};
  FormattedTab tab;
  // The number of boundaries tells which optional columns the report has: 3 boundaries mean 4
  // columns and the first layout, 6 mean 7 columns and the last. Any other number has no layout
  // and returns the tab empty.
  if (boundaries.size() < 3 || boundaries.size() > 6) return tab;
  tab.columns = ParseColumns(kLayouts[boundaries.size() - 3]);
  tab.items = RowsAt(lines, boundaries);
  return tab;
}

// Cuts by the position of the ">" mark instead of by alignment, since code and comments vary too
// much in length to line up. The mark is looked for in the first 26 characters only, so a ">"
// further right in code or comment is not taken for it.
FormattedTab Disassembly(const std::u16string& text) {
  FormattedTab tab;
  tab.fixed_font = true;
  const std::vector<std::u16string> lines = SplitLines(text);
  size_t mark = std::u16string::npos;
  for (const auto& line : lines) {
    const size_t at = line.substr(0, 26).find(u'>');
    if (at != std::u16string::npos) {
      mark = at;
      break;
    }
  }
  // The address column ends where the mark stands, or where the address's digits end.
  const size_t address_end = lines.empty() ? 0 : LeadingHexDigits(lines[0]);
  const size_t first_boundary = mark != std::u16string::npos && mark <= address_end + 1 ? mark : address_end + 1;
  // A line number fits only if the mark stands at least two characters past the first boundary. In
  // "00401000 123 > nop" the address ends at 8, the boundary is 9 and the mark is at 13, so there
  // is a line column; in "00401000 > nop" the mark is at 9 and there is none.
  const bool line_column = mark != std::u16string::npos && mark >= first_boundary + 2;
  tab.columns = ParseColumns(line_column ? u"address|line|asm code|comments" : u"address|asm code|comments");
  for (std::u16string line : lines) {
    TItem item;
    if (mark != std::u16string::npos && line.size() > mark && (line[mark] == u'>' || line[mark] == u' ')) {
      if (line[mark] == u'>') item.background = kCurrentInstructionTint;
      // Trim strips nothing above U+0020, so the no-break space survives it and the code keeps the
      // same indent in marked and unmarked rows.
      line[mark] = u'\u00A0';
    }
    if (line.empty() || IsCaptionLine(line)) {
      item.text = line;
      tab.items.push_back(item);
      continue;
    }
    // A "; --" rule stays whole in the first cell; treated as a comment it would move to the last
    // column.
    const bool separator = Trim(line).substr(0, 4) == u"; --";
    const size_t comment = separator ? std::u16string::npos : line.find(u';');
    std::u16string code = comment == std::u16string::npos ? line : line.substr(0, comment);
    std::vector<size_t> cuts;
    // A cut is made only where the code reaches past it, so a short line has fewer cells; the TABs
    // added below make up for that.
    if (code.size() > first_boundary && !separator) cuts.push_back(first_boundary);
    if (line_column && code.size() > mark && !separator) cuts.push_back(mark);
    std::u16string cells = separator ? line : CellsAt(code, cuts);
    if (comment != std::u16string::npos) {
      // Pads with TABs until the comment falls in the last column. Without a line column two TABs
      // are wanted: "00401000\tnop" has one and gets one more, a bare address gets two.
      const size_t have = std::count(cells.begin(), cells.end(), u'\t');
      const size_t want = line_column ? 3 : 2;
      cells += std::u16string(want > have ? want - have : 1, u'\t') + line.substr(comment);
    }
    item.text = cells;
    tab.items.push_back(item);
  }
  return tab;
}

// Tries the layouts from the most to the least explicit: signed lines, a "^" header row, cells
// parted by TAB, and last alignment. Trailing empty lines go first, because an empty line would
// rule out the signed layout.
FormattedTab Generic(const std::u16string& text) {
  FormattedTab tab;
  std::vector<std::u16string> lines = SplitLines(text);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.empty()) return tab;
  bool signs = true;
  for (const auto& line : lines) {
    const std::u16string t = Trim(line);
    if (t.empty() || (t[0] != u'+' && t[0] != u'-')) signs = false;
  }
  if (signs || lines[0].substr(0, 1) == u"!") {
    tab.fixed_font = true;
    tab.column_header = false;
    tab.columns = {TColumn{}};
    for (const auto& line : lines) {
      const std::u16string t = Trim(line);
      const gdi::ColorRef tint = t.substr(0, 1) == u"+" ? kBlueTint : t.substr(0, 1) == u"!" ? kRedTint : 0;
      tab.items.push_back({line, tint, false});
    }
    return tab;
  }
  const bool headed = text.substr(0, 1) == u"^";
  size_t long_lines = 0;
  for (const auto& line : lines) long_lines += line.size() >= 81;
  const size_t short_lines = lines.size() - long_lines;
  // Without a header row the text becomes a list only if it has several lines and few long ones.
  // Of 12 lines one may have 81 characters or more (5 < 11), but two may not (10 < 10 fails).
  if (!headed && !(lines.size() > 1 && long_lines * 5 < short_lines)) return tab;
  if (headed) {
    std::u16string header = lines[0];
    std::replace(header.begin(), header.end(), u'\t', u'|');
    tab.columns = ParseColumns(header);
    // The header row must be gone before alignment, or its captions would take part in finding the
    // boundaries and show up as a row.
    lines.erase(lines.begin());
  } else {
    tab.column_header = false;
  }
  if (text.find(u'\t') != std::u16string::npos) {
    size_t most = 0;
    // The row with the most TABs sets the column count, so no cell is dropped when there is no
    // header to name the columns.
    for (const auto& line : lines) most = std::max<size_t>(most, std::count(line.begin(), line.end(), u'\t'));
    if (!headed) tab.columns.assign(most + 1, TColumn{});
    for (const auto& line : lines) tab.items.push_back({line, 0, false});
    return tab;
  }
  const std::vector<size_t> boundaries = FindAlignedColumns(lines, true);
  if (!headed) tab.columns.assign(boundaries.size() + 1, TColumn{});
  tab.items = RowsAt(lines, boundaries);
  return tab;
}

}  // namespace

// The order of the tests matters. The ">>" texts override index and title, and "memory dump" is
// tested before tab 1, because in a leak report the dump itself is tab 1 and would otherwise be
// formatted as a call stack.
FormattedTab FormatDetailsTab(int tab, const std::u16string& title, const std::u16string& text) {
  auto is = [&](std::u16string_view name) { return details::EqualsNoCase(title, name); };
  if (StartsWithNoCase(text, u">> will be")) return Generic(text);
  if (StartsWithNoCase(text, u">> internal")) return FormatCallStack(text);
  if (tab == 0) return Header(text);
  if (is(u"memory dump")) return Dump(text);
  if (tab == 1) return FormatCallStack(text);
  if (is(u"modules")) return Aligned(text, u"^handle|file name| version|path", false);
  if (is(u"cpu registers")) return Aligned(text, u"reg.|content", true);
  if (is(u"stack dump")) return Dump(text);
  if (is(u"processes")) return Processes(text);
  if (is(u"disassembling")) return Disassembly(text);
  return Generic(text);
}

}  // namespace vt::crash
