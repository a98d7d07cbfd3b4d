/*
 * Mixes colours in integer arithmetic, taking the 8-bit channels apart by shifts or masks and
 * packing them again. The functions keep no state, so each result depends on the arguments alone.
 */
#include "crash/ui/box_colors.h"

#include <algorithm>

namespace vt::crash {

gdi::ColorRef ShadeColor(gdi::ColorRef color, gdi::ColorRef shade, bool disabled, int display_bits) {
  if (display_bits <= 14) return color;
  int add[3], channel[3];
  for (int i = 0; i < 3; ++i) {
    channel[i] = static_cast<int>((color >> (8 * i)) & 0xFF);
    add[i] = static_cast<int>((shade >> (8 * i)) & 0xFF);
    if (disabled) add[i] /= 2;
  }
  int over = 0;
  // The channels are counted before one is changed, so that all three move in the same direction:
  // 0xF8F8F8 with shade 0x101010 passes 255 three times and becomes 0xE8E8E8.
  for (int i = 0; i < 3; ++i) over += channel[i] + add[i] > 255;
  gdi::ColorRef out = 0;
  for (int i = 0; i < 3; ++i) {
    const int v = over >= 2 ? std::max(channel[i] - add[i], 0) : std::min(channel[i] + add[i], 255);
    out |= static_cast<gdi::ColorRef>(v) << (8 * i);
  }
  return out;
}

gdi::ColorRef BlendStep(gdi::ColorRef from, gdi::ColorRef to, int n) {
  gdi::ColorRef out = 0;
  for (int i = 0; i < 3; ++i) {
    const uint32_t a = (from >> (8 * i)) & 0xFF, b = (to >> (8 * i)) & 0xFF;
    out |= ((a * (8 - n) + b * n) / 8) << (8 * i);
  }
  return out;
}

uint32_t AlphaOver(uint32_t background, uint32_t image, uint8_t alpha) {
  const uint32_t m = alpha + 1u;
  // Red and blue share one product; the weights add up to 256, so neither spills into the other.
  // Alpha 255 gives m = 256 and the plain image.
  const uint32_t rb = ((background & 0xFF00FF) * (256 - m) + (image & 0xFF00FF) * m) >> 8;
  const uint32_t g = ((background & 0x00FF00) * (256 - m) + (image & 0x00FF00) * m) >> 8;
  return (rb & 0xFF00FF) | (g & 0x00FF00);
}

gdi::ColorRef GradientAt(gdi::ColorRef from, gdi::ColorRef to, int x, int length) {
  // Also keeps the divisor below from being zero. The last pixel, x = length - 1, gets exactly
  // `to`.
  if (length <= 1) return from;
  gdi::ColorRef out = 0;
  for (int i = 0; i < 3; ++i) {
    const int a = static_cast<int>((from >> (8 * i)) & 0xFF), b = static_cast<int>((to >> (8 * i)) & 0xFF);
    out |= static_cast<gdi::ColorRef>(a + (b - a) * x / (length - 1)) << (8 * i);
  }
  return out;
}

}  // namespace vt::crash
