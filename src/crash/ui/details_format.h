// Turns a tab of the bug report into the rows and columns of the details list, or into nothing
// when the text is better left to a plain read-only edit.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/color.h"

namespace vt::crash {

struct TColumn {
  std::u16string caption;
  bool right = false;  // cells aligned right
  bool upper = false;  // cells shown in upper case
};
using TColumns = std::vector<TColumn>;

struct TItem {
  std::u16string text;              // cells separated by TAB
  gdi::ColorRef background = 0;     // 0: the columns' pattern
  bool caption = false;             // a group caption row
};
using TItems = std::vector<TItem>;

inline constexpr gdi::ColorRef kCurrentInstructionTint = 0xD0D0FF;
inline constexpr gdi::ColorRef kBlueTint = 0xFFF8F0;
inline constexpr gdi::ColorRef kRedTint = 0xF4F4FF;

struct FormattedTab {
  TColumns columns;
  TItems items;
  bool fixed_font = false;
  bool column_header = true;
  // The list is used only when it has both columns and rows.
  bool IsList() const { return !columns.empty() && !items.empty(); }
};

// `tab` is the tab's index counted as in a report with a "general" tab; `title` the section's.
FormattedTab FormatDetailsTab(int tab, const std::u16string& title, const std::u16string& text);

// Columns from "a|^b| c": "^" makes a column upper case, a leading blank right-aligned.
TColumns ParseColumns(std::u16string_view list);

// The text's lines, split at CR with the LF after it skipped (a lone LF splits too).
std::vector<std::u16string> SplitLines(std::u16string_view text);

// The boundaries found by alignment against the longest line; separator characters are blanked
// in `lines`. Lines that are empty or begin with ">>" take no part.
std::vector<size_t> FindAlignedColumns(std::vector<std::u16string>& lines, bool strict);

// A line cut at the boundaries into trimmed cells joined by TAB.
std::u16string CellsAt(const std::u16string& line, const std::vector<size_t>& boundaries);

}  // namespace vt::crash
