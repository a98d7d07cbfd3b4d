// Pixel transfers between surfaces: plain copy (SRCCOPY), nearest-neighbour stretch
// (StretchBlt in COLORONCOLOR mode) and alpha blending (AlphaBlend with AC_SRC_OVER).
// Coordinates are device pixels; every routine writes only inside `clip` and the destination,
// and reads only inside the source.
//
// Blending rounds one way throughout: every product of two bytes is divided by 255 rounding to
// the nearest integer (Div255), results saturate at 255. With constant alpha only:
//   d = Div255(s * ca + d * (255 - ca))            for B, G, R and A alike
// with per-pixel alpha (AC_SRC_ALPHA), on premultiplied pixels:
//   s' = ca == 255 ? s : Div255(s * ca)            for B, G, R and A
//   d  = min(255, s' + Div255(d * (255 - s'.A)))
// So constant alpha 255 without per-pixel alpha copies all four bytes, and constant alpha 0
// leaves the destination as it was.
#pragma once

#include <cstdint>

#include "platform/gdi/geometry.h"
#include "platform/gdi/surface.h"

namespace vt::gdi {

inline constexpr uint8_t kAcSrcOver = 0x00;
inline constexpr uint8_t kAcSrcAlpha = 0x01;

struct BlendFunction {
  uint8_t blend_op = kAcSrcOver;
  uint8_t blend_flags = 0;
  uint8_t constant_alpha = 255;
  uint8_t alpha_format = 0;  // 0 or kAcSrcAlpha
};

// Two channels at once: each 16-bit lane of `x` holds one byte's product. Div255 per lane,
// exactly; no lane can carry into the next, since a lane stays below 65536 throughout.
inline uint32_t Div255Pair(uint32_t x) {
  x += 0x00800080;
  return ((x + ((x >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
}

// Every channel Div255(s * a + d * (255 - a)), for 0 <= a <= 255.
inline uint32_t Mix(uint32_t s, uint32_t d, uint32_t a) {
  const uint32_t rb = (s & 0x00FF00FF) * a + (d & 0x00FF00FF) * (255 - a);
  const uint32_t ag = ((s >> 8) & 0x00FF00FF) * a + ((d >> 8) & 0x00FF00FF) * (255 - a);
  return Div255Pair(rb) | (Div255Pair(ag) << 8);
}

// One destination pixel blended with one source pixel, by the rule above.
uint32_t BlendPixel(uint32_t dst, uint32_t src, BlendFunction bf);

// Copies the w x h block at (sx, sy) of src to (x, y) of dst. Parts of the block outside
// the source are left as they are in dst. dst and src may be the same surface.
void CopyBlock(Surface& dst, int x, int y, int w, int h, const Surface& src, int sx, int sy,
               const Rect& clip);

// Scales src_rect of src onto dst_rect of dst, each destination pixel taking the source
// pixel under its centre: sx = src.left + ((2 * i + 1) * src_width) div (2 * dst_width).
// False (nothing drawn) when either rectangle is empty.
bool StretchBlock(Surface& dst, const Rect& dst_rect, const Surface& src, const Rect& src_rect,
                  const Rect& clip);

// AlphaBlend: src_rect scaled onto dst_rect as StretchBlock does, blended by bf. False and
// nothing drawn, as AlphaBlend fails, when a rectangle is empty, the source rectangle does not
// lie inside the source, the operation is not AC_SRC_OVER, the flags are not 0 or the alpha
// format is unknown.
// The argument checks of BlendBlock alone.
bool CanBlend(const Rect& dst_rect, const Surface& src, const Rect& src_rect, BlendFunction bf);

bool BlendBlock(Surface& dst, const Rect& dst_rect, const Surface& src, const Rect& src_rect,
                BlendFunction bf, const Rect& clip);

}  // namespace vt::gdi
