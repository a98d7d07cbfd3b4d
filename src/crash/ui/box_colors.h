// The colour arithmetic of the exception box's flat buttons, countdown marker and separator.
// Colours are COLORREFs (0x00BBGGRR).
#pragma once

#include <cstdint>

#include "platform/gdi/color.h"

namespace vt::crash {

inline constexpr gdi::ColorRef kButtonShade = 0x101010;
inline constexpr gdi::ColorRef kLinkHotColor = 0x900080;

// Adds `shade` per channel (clamped at 255), or subtracts it (clamped at 0) when two or more
// channels would pass 255; a disabled face takes half the shade. Displays of 14 bits per pixel
// or fewer get the colour unshaded.
gdi::ColorRef ShadeColor(gdi::ColorRef color, gdi::ColorRef shade, bool disabled, int display_bits);

// Step `n` of 8 from `from` to `to`: per channel (from × (8 − n) + to × n) / 8.
gdi::ColorRef BlendStep(gdi::ColorRef from, gdi::ColorRef to, int n);

// An image pixel of alpha `alpha` over `background` (both 0x00RRGGBB or both COLORREF):
// m = alpha + 1, result = (background × (256 − m) + image × m) / 256 per channel.
uint32_t AlphaOver(uint32_t background, uint32_t image, uint8_t alpha);

// The separator's colour at `x` of a line `length` pixels long, from `from` to `to`.
gdi::ColorRef GradientAt(gdi::ColorRef from, gdi::ColorRef to, int x, int length);

}  // namespace vt::crash
