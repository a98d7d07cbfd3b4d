/*
 * Turns the plain text of a call stack into rows for a list with one shared header. The text is
 * cut into pieces, and in each the aligned columns are found and given roles by what their cells
 * look like. The roles found in the pieces are then merged, and each row is rewritten in that
 * common order. Blank lines and captions pass through unchanged.
 */
#include "crash/ui/details_callstack.h"

#include <array>

#include "crash/ui/details_text.h"

namespace vt::crash {
namespace {

using details::IsCaptionLine;
using details::Trim;

// The roles in header order; a piece holds each at a 0-based column, or -1.
enum Role { kAddress, kRelative, kModule, kUnit, kLine, kRelativeLine, kFunction, kRoles };
constexpr std::array<std::u16string_view, kRoles> kRoleCaptions = {
    u"^address", u"^ rel.", u"module", u"unit", u" line", u" rel.", u"function"};

// The entries of cells run parallel to lines, so an index into one is valid for the other once
// AnalysePiece has run.
struct Piece {
  std::vector<std::u16string> lines;  // captions first, then rows
  std::array<int, kRoles> at{};
  std::vector<std::vector<std::u16string>> cells;  // per line; empty for whole rows
};

bool IsWhole(const std::u16string& line) { return line.empty() || IsCaptionLine(line); }

// True when at least one row exists and each row has the column with a cell that passes. One short
// row or one odd cell rejects the column; whole lines don't count.
bool ColumnAll(const Piece& p, int column, bool (*test)(const std::u16string&)) {
  bool any = false;
  for (const auto& row : p.cells) {
    if (row.empty()) continue;
    any = true;
    if (column >= static_cast<int>(row.size()) || !test(row[column])) return false;
  }
  return any;
}

// Accepts a plus sign followed by hex digits, such as +1a4; a lone plus fails.
bool IsRelative(const std::u16string& cell) {
  if (cell.size() < 2 || cell[0] != u'+') return false;
  for (size_t i = 1; i < cell.size(); ++i)
    if (!details::IsHexDigit(cell[i])) return false;
  return true;
}

bool IsNumber(const std::u16string& cell) {
  const std::u16string t = Trim(cell);
  if (t.empty()) return false;
  for (char16_t c : t)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// Drops the path and a trailing .obj, then asks for an identifier: obj\Main.obj passes as Main,
// foo.cpp fails on its dot. An empty cell passes, so rows without a unit don't rule out the
// column.
bool IsUnitLike(const std::u16string& cell) {
  std::u16string t = Trim(cell);
  const size_t slash = t.find_last_of(u"/\\");
  if (slash != std::u16string::npos) t.erase(0, slash + 1);
  if (t.size() >= 4 && details::EqualsNoCase(std::u16string_view(t).substr(t.size() - 4), u".obj")) t.resize(t.size() - 4);
  if (t.empty()) return true;
  if (details::StartsWithNoCase(t, u"public%") || details::StartsWithNoCase(t, u"segment%")) return true;
  for (size_t i = 0; i < t.size(); ++i) {
    const char16_t c = t[i];
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
    if (!letter && !(i > 0 && c >= u'0' && c <= u'9')) return false;
  }
  return true;
}

void FindRoles(Piece& p, int columns) {
  p.at.fill(-1);
  if (columns <= 0) return;
  p.at[kAddress] = 0;
  int next = 1;
  if (columns > 1 && ColumnAll(p, 1, IsRelative)) p.at[kRelative] = next++;
  if (next < columns) p.at[kModule] = next++;
  // The search starts where a line can first stand, after address, module and unit, and one later
  // with a relative address.
  for (int c = p.at[kRelative] >= 0 ? 4 : 3; c < columns; ++c) {
    if (!ColumnAll(p, c, IsNumber)) continue;
    p.at[kLine] = c;
    p.at[kUnit] = c - 1;
    if (columns - 1 - c >= 2) p.at[kRelativeLine] = c + 1;
    p.at[kFunction] = columns - 1;
    return;
  }
  for (int c = next; c < columns; ++c) {
    if (!ColumnAll(p, c, IsUnitLike)) continue;
    // Without line numbers, an identifier column with exactly one column after it is the unit;
    // otherwise it is taken as the function itself.
    if (columns - 1 - c == 1) {
      p.at[kUnit] = c;
      p.at[kFunction] = c + 1;
    } else {
      p.at[kFunction] = c;
    }
    return;
  }
  if (columns == 3) p.at[kFunction] = 2;
  if (columns == 4) p.at[kUnit] = 2, p.at[kFunction] = 3;
}

// A caption that follows rows opens a new piece, so captions in a run stay together with the rows
// below them. A ">> created" line remains with the rows above. There is at least one piece, even
// for empty input.
std::vector<Piece> CutPieces(const std::vector<std::u16string>& lines) {
  std::vector<Piece> pieces(1);
  bool in_rows = false;
  for (const auto& line : lines) {
    if (IsCaptionLine(line) && in_rows && !details::StartsWithNoCase(line, u">> created")) {
      pieces.emplace_back();
      in_rows = false;
    }
    if (!IsWhole(line)) in_rows = true;
    pieces.back().lines.push_back(line);
  }
  return pieces;
}

void AnalysePiece(Piece& p) {
  std::vector<std::u16string> lines = p.lines;
  const std::vector<size_t> boundaries = FindAlignedColumns(lines, false);
  for (const auto& line : lines)
    p.cells.push_back(IsWhole(line) ? std::vector<std::u16string>{} : details::SplitTabs(CellsAt(line, boundaries)));
  // Each boundary separates two columns, so n boundaries make n + 1 columns.
  FindRoles(p, static_cast<int>(boundaries.size()) + 1);
}

// The row's cell for each role shown; the module takes every column up to the next role.
std::u16string RowText(const Piece& p, const std::vector<std::u16string>& cells,
                       const std::array<bool, kRoles>& shown) {
  std::vector<std::u16string> out;
  for (int r = 0; r < kRoles; ++r) {
    if (!shown[r]) continue;
    const int c = p.at[r];
    // A role this piece lacks gives a blank cell, which keeps the row in step with the shared
    // header.
    std::u16string cell = c >= 0 && c < static_cast<int>(cells.size()) ? cells[c] : u"";
    if (r == kModule && c >= 0) {
      // A module name containing blanks may have been split. With the module at 1 and the unit at
      // 4, the cells of columns 2 and 3 are appended to it.
      int end = static_cast<int>(cells.size());
      for (int later = kUnit; later < kRoles; ++later)
        if (p.at[later] > c) end = std::min(end, p.at[later]);
      for (int k = c + 1; k < end; ++k)
        if (!cells[k].empty()) cell += u" " + cells[k];
    }
    out.push_back(cell);
  }
  return details::JoinTabs(out);
}

}  // namespace

FormattedTab FormatCallStack(const std::u16string& text) {
  std::vector<Piece> pieces = CutPieces(SplitLines(text));
  std::array<bool, kRoles> shown{};
  // This pass must finish before a row is written: a role found only in the last piece still needs
  // its cell in the rows of the first.
  for (Piece& p : pieces) {
    AnalysePiece(p);
    for (int r = 0; r < kRoles; ++r) shown[r] = shown[r] || p.at[r] >= 0;
  }
  FormattedTab tab;
  std::u16string header;
  for (int r = 0; r < kRoles; ++r)
    if (shown[r]) header += (header.empty() ? u"" : u"|") + std::u16string(kRoleCaptions[r]);
  if (header.empty()) return tab;
  tab.columns = ParseColumns(header);
  // Starts true so that a caption on the very first line counts as following a blank, and is
  // carried from one piece to the next.
  bool after_blank = true;
  for (const Piece& p : pieces) {
    for (size_t i = 0; i < p.lines.size(); ++i) {
      const std::u16string& line = p.lines[i];
      if (IsWhole(line)) {
        tab.items.push_back({line, 0, IsCaptionLine(line) && after_blank});
      } else {
        tab.items.push_back({RowText(p, p.cells[i], shown), 0, false});
      }
      after_blank = line.empty();
    }
  }
  return tab;
}

}  // namespace vt::crash
