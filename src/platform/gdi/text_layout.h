// DrawText's formatting: prefixes, tabs, line breaking, end ellipses and alignment, worked out
// from an engine's measurements only, so the fixed-metric engine tests the same layout that
// real text gets.
#pragma once

#include <vector>

#include "base/text.h"
#include "platform/gdi/geometry.h"
#include "platform/gdi/text_engine.h"

namespace vt::gdi {

// DrawText format flags, with their Windows values.
inline constexpr unsigned DT_TOP = 0x0;
inline constexpr unsigned DT_LEFT = 0x0;
inline constexpr unsigned DT_CENTER = 0x1;
inline constexpr unsigned DT_RIGHT = 0x2;
inline constexpr unsigned DT_VCENTER = 0x4;
inline constexpr unsigned DT_BOTTOM = 0x8;
inline constexpr unsigned DT_WORDBREAK = 0x10;
inline constexpr unsigned DT_SINGLELINE = 0x20;
inline constexpr unsigned DT_EXPANDTABS = 0x40;
inline constexpr unsigned DT_NOCLIP = 0x100;
inline constexpr unsigned DT_CALCRECT = 0x400;
inline constexpr unsigned DT_NOPREFIX = 0x800;
inline constexpr unsigned DT_EDITCONTROL = 0x2000;
inline constexpr unsigned DT_END_ELLIPSIS = 0x8000;

struct TextLine {
  base::String text;  // as drawn: prefixes resolved, tabs expanded, ellipsis added
  int x = 0;          // top-left corner of the line's cell
  int y = 0;
  int width = 0;
  // The prefixed character's span, relative to x; left == right when there is none.
  int underline_left = 0;
  int underline_right = 0;
};

struct TextLayout {
  std::vector<TextLine> lines;  // the lines to draw (none for DT_CALCRECT)
  Rect calc_rect;               // the rectangle DT_CALCRECT reports
  int height = 0;               // DrawText's result
};

// How DrawText lays out `text` in `rect`:
// - "&x" draws x underlined and "&&" draws "&" unless DT_NOPREFIX; a final lone "&" is dropped.
// - DT_EXPANDTABS turns a tab into spaces up to the next multiple of eight characters.
// - Without DT_SINGLELINE, CR LF, CR and LF end lines; with it they are left out.
// - DT_WORDBREAK breaks lines at spaces so they fit the rectangle's width; spaces at a break
//   are dropped. A word wider than the rectangle gets a line of its own, or, with
//   DT_EDITCONTROL, is broken between characters.
// - DT_EDITCONTROL leaves out a last line that would be cut by the rectangle's bottom.
// - DT_END_ELLIPSIS: a line wider than the rectangle is cut so that it and "..." fit; when
//   lines follow that the rectangle cannot show, the last fully visible line ends in "..."
//   and nothing follows it.
// - DT_CENTER / DT_RIGHT align each line; DT_VCENTER / DT_BOTTOM place a DT_SINGLELINE line.
// - DT_CALCRECT draws nothing and reports (left, top, left + widest line, top + all lines).
// The result height is the lines' total height, or, for a vertically placed single line, the
// distance from the rectangle's top to the line's bottom.
TextLayout LayoutText(TextEngine& engine, const Font& font, base::StringView text, const Rect& rect,
                      unsigned format);

// The prefix extents of a line, measured only as far as it takes to tell whether the line is
// wider than `width`: of the whole line when it is not, else of a prefix that already is
// (prefixes of 256 units first, then four times longer each). A 32,000-character path in a
// 400-pixel cell is thus measured some 256 characters far.
std::vector<int> ExtentsPast(TextEngine& engine, const Font& font, base::StringView text,
                             int width);

}  // namespace vt::gdi
