// Colours at the drawing interface are COLORREF values, 0x00BBGGRR, as Windows code writes them.
// Surfaces hold 0xAARRGGBB premultiplied; these helpers convert between the two.
#pragma once

#include <algorithm>
#include <cstdint>

namespace vt::gdi {

using ColorRef = uint32_t;

inline constexpr ColorRef MakeRgb(uint8_t r, uint8_t g, uint8_t b) {
  return r | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}
inline constexpr uint8_t RValue(ColorRef c) {
  return c & 0xFF;
}
inline constexpr uint8_t GValue(ColorRef c) {
  return (c >> 8) & 0xFF;
}
inline constexpr uint8_t BValue(ColorRef c) {
  return (c >> 16) & 0xFF;
}

// The value GetPixel returns for a point outside the surface or the clip region.
inline constexpr ColorRef kInvalidColor = 0xFFFFFFFF;

// An opaque surface pixel of the colour; the high byte of the COLORREF is ignored, as GDI does.
inline constexpr uint32_t OpaquePixel(ColorRef c) {
  return 0xFF000000u | (static_cast<uint32_t>(RValue(c)) << 16) |
         (static_cast<uint32_t>(GValue(c)) << 8) | BValue(c);
}

// The colour bytes of a surface pixel as a COLORREF (alpha dropped, no un-premultiplying:
// GetPixel on a 32-bit DIB reports the stored bytes).
inline constexpr ColorRef PixelColor(uint32_t argb) {
  return MakeRgb((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// Exact round(x / 255) for 0 <= x <= 255 * 255. A quotient by 255 is never exactly halfway,
// so this rounding has no ties to break.
inline constexpr uint32_t Div255(uint32_t x) {
  return (x + 128 + ((x + 128) >> 8)) >> 8;
}

// The surface pixel of a straight (not premultiplied) colour with alpha `a`.
inline constexpr uint32_t PremultipliedPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return static_cast<uint32_t>(a) << 24 | Div255(r * a) << 16 | Div255(g * a) << 8 | Div255(b * a);
}

// The straight colour of a premultiplied surface pixel, made opaque (black where alpha is 0).
inline constexpr uint32_t OpaqueStraightPixel(uint32_t argb) {
  const uint32_t a = argb >> 24;
  if (a == 0) return 0xFF000000u;
  auto channel = [&](int shift) {
    const uint32_t c = (argb >> shift) & 0xFF;
    return std::min<uint32_t>(255, (c * 255 + a / 2) / a) << shift;
  };
  return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

}  // namespace vt::gdi
