// A font as a LOGFONT describes it, plus the colour the class library's font carries.
#pragma once

#include <cmath>

#include "base/text.h"
#include "platform/gdi/color.h"

namespace vt::gdi {

inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;

// MulDiv(a, b, c): a * b / c rounded half away from zero; -1 when c is 0, as Windows has it.
inline int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

struct Font {
  base::String face = u"Tahoma";  // any name; the text engine matches it to an installed face
  // As lfHeight: below 0 the character (em) height in pixels, above 0 the cell height
  // (ascent + descent), 0 the engine's default size.
  int height = -11;
  int weight = FW_NORMAL;
  bool italic = false;
  bool underline = false;
  bool strike_out = false;
  ColorRef color = 0;

  bool Bold() const { return weight >= 600; }
  // Size in points at 96 DPI, as the class library's Size: height = -MulDiv(points, 96, 72).
  int Points() const { return -MulDiv(height, 72, 96); }
  void SetPoints(int points) { height = -MulDiv(points, 96, 72); }

  friend bool operator==(const Font&, const Font&) = default;
};

// TEXTMETRIC's parts that layout needs, in pixels.
struct FontMetrics {
  int height = 0;  // ascent + descent: the height of one line
  int ascent = 0;
  int descent = 0;
  int internal_leading = 0;
  int ave_char_width = 0;
  friend bool operator==(const FontMetrics&, const FontMetrics&) = default;
};

}  // namespace vt::gdi
