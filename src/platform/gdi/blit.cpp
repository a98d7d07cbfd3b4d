/*
 * Moves pixels between 32-bit surfaces by copying, scaling or alpha blending. The block routines
 * first settle what is to be drawn, taking a private copy when source and destination are one
 * surface, and then visit the pixels left after clipping. Stretching and blending share one loop,
 * ForEachMapped, which pairs each destination pixel with its source pixel and lets a small
 * function decide the result. The arithmetic works on two channels at a time in 16-bit lanes.
 */
#include "platform/gdi/blit.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/gdi/color.h"

namespace vt::gdi {
namespace {

// Every channel times a / 255, rounded.
uint32_t Scale(uint32_t p, uint32_t a) {
  // The mask leaves an empty byte above each channel, so a product of at most 255 * 255 = 65025
  // stays in its 16-bit lane. The other two channels are shifted down for the same step and back
  // up afterwards.
  return Div255Pair((p & 0x00FF00FF) * a) | (Div255Pair(((p >> 8) & 0x00FF00FF) * a) << 8);
}

uint32_t AddPairSaturated(uint32_t a, uint32_t b) {
  // Bit 8 of a lane is its carry. For 200 + 100 the lane holds 0x12C, so over is 0x100 and over -
  // (over >> 8) is 0xFF, which forces the byte to 255. Without a carry nothing is added.
  uint32_t t = a + b;
  const uint32_t over = t & 0x01000100;
  return (t | (over - (over >> 8))) & 0x00FF00FF;
}

// Every channel min(255, a + b).
uint32_t AddSaturated(uint32_t a, uint32_t b) {
  return AddPairSaturated(a & 0x00FF00FF, b & 0x00FF00FF) |
         (AddPairSaturated((a >> 8) & 0x00FF00FF, (b >> 8) & 0x00FF00FF) << 8);
}

Rect SurfaceRect(const Surface& s) {
  return {0, 0, s.Width(), s.Height()};
}

// Source column (or row) for destination offset i of a dst_len span scaled from src_len.
int Nearest(int i, int src_len, int dst_len) {
  // Widening 2 pixels to 4 gives 0, 0, 1, 1 for i = 0 to 3. The 64-bit product keeps large spans
  // from overflowing; dst_len must not be zero.
  return static_cast<int>((2LL * i + 1) * src_len / (2LL * dst_len));
}

// Calls op(old destination pixel, source pixel) and stores what it returns. Pixels whose source
// falls outside src keep their value.
template <typename Op>
void ForEachMapped(Surface& dst, const Rect& dst_rect, const Surface& src, const Rect& src_rect,
                   const Rect& clip, Op op) {
  Rect area = Intersect(Intersect(dst_rect, clip), SurfaceRect(dst));
  if (area.IsEmpty()) return;
  if (dst_rect.Width() == src_rect.Width() && dst_rect.Height() == src_rect.Height()) {
    // Unscaled: the mapping is a plain offset, limited to the source.
    const int dx = src_rect.left - dst_rect.left, dy = src_rect.top - dst_rect.top;
    area = Intersect(area, SurfaceRect(src).Offset(-dx, -dy));
    for (int y = area.top; y < area.bottom; ++y) {
      uint32_t* out = dst.Row(y);
      const uint32_t* in = src.Row(y + dy);
      for (int x = area.left; x < area.right; ++x) out[x] = op(out[x], in[x + dx]);
    }
    return;
  }
  // Source columns once per call; -1 marks a column outside the source.
  std::vector<int> columns(area.Width());
  for (int x = area.left; x < area.right; ++x) {
    // The offset counts from dst_rect.left, not from the clipped area, so a clip changes which
    // pixels are drawn but not which source pixel each one takes.
    int sx = src_rect.left + Nearest(x - dst_rect.left, src_rect.Width(), dst_rect.Width());
    columns[x - area.left] = sx >= 0 && sx < src.Width() ? sx : -1;
  }
  for (int y = area.top; y < area.bottom; ++y) {
    int sy = src_rect.top + Nearest(y - dst_rect.top, src_rect.Height(), dst_rect.Height());
    if (sy < 0 || sy >= src.Height()) continue;
    uint32_t* out = dst.Row(y) + area.left;
    const uint32_t* in = src.Row(sy);
    for (size_t i = 0; i < columns.size(); ++i) {
      if (columns[i] >= 0) out[i] = op(out[i], in[columns[i]]);
    }
  }
}

}  // namespace

uint32_t BlendPixel(uint32_t dst, uint32_t src, BlendFunction bf) {
  const uint32_t ca = bf.constant_alpha;
  if (bf.alpha_format != kAcSrcAlpha) {
    if (ca == 255) return src;
    if (ca == 0) return dst;
    return Mix(src, dst, ca);
  }
  const uint32_t scaled = ca == 255 ? src : Scale(src, ca);
  // The share of the destination that stays. A source alpha of 128 keeps 127, so a channel of 128
  // over 255 gives 128 + 127 = 255.
  const uint32_t keep = 255 - (scaled >> 24);
  if (keep == 0) return scaled;
  return AddSaturated(scaled, Scale(dst, keep));
}

void CopyBlock(Surface& dst, int x, int y, int w, int h, const Surface& src, int sx, int sy,
               const Rect& clip) {
  if (w <= 0 || h <= 0) return;
  std::optional<Surface> copy;
  const Surface* from = &src;
  // Within one surface, a block moved down would overwrite rows that are still to be read.
  if (&dst == &src) from = &copy.emplace(src);
  Rect src_part = Intersect(Rect{sx, sy, sx + w, sy + h}, SurfaceRect(*from));
  Rect area = Intersect(Intersect(src_part.Offset(x - sx, y - sy), clip), SurfaceRect(dst));
  for (int row = area.top; row < area.bottom; ++row) {
    // Undoes the offset from source to destination: with x = 10, sx = 3 and area.left = 12,
    // reading starts at source column 5.
    const uint32_t* in = from->Row(row - y + sy) + (area.left - x + sx);
    std::copy(in, in + area.Width(), dst.Row(row) + area.left);
  }
}

bool StretchBlock(Surface& dst, const Rect& dst_rect, const Surface& src, const Rect& src_rect,
                  const Rect& clip) {
  if (dst_rect.IsEmpty() || src_rect.IsEmpty()) return false;
  std::optional<Surface> copy;
  const Surface* from = &src;
  if (&dst == &src) from = &copy.emplace(src);
  ForEachMapped(dst, dst_rect, *from, src_rect, clip, [](uint32_t, uint32_t s) { return s; });
  return true;
}

bool CanBlend(const Rect& dst_rect, const Surface& src, const Rect& src_rect, BlendFunction bf) {
  if (dst_rect.IsEmpty() || src_rect.IsEmpty()) return false;
  // Unlike StretchBlock, which skips the missing pixels, blending refuses a source rectangle that
  // reaches past the surface.
  if (Intersect(src_rect, SurfaceRect(src)) != src_rect) return false;
  return bf.blend_op == kAcSrcOver && bf.blend_flags == 0 && bf.alpha_format <= kAcSrcAlpha;
}

bool BlendBlock(Surface& dst, const Rect& dst_rect, const Surface& src, const Rect& src_rect,
                BlendFunction bf, const Rect& clip) {
  if (!CanBlend(dst_rect, src, src_rect, bf)) return false;
  std::optional<Surface> copy;
  const Surface* from = &src;
  if (&dst == &src) from = &copy.emplace(src);
  if (bf.alpha_format != kAcSrcAlpha && bf.constant_alpha == 255) {
    // Every pixel becomes its source pixel (how a saved background goes back): a plain copy.
    ForEachMapped(dst, dst_rect, *from, src_rect, clip, [](uint32_t, uint32_t s) { return s; });
    return true;
  }
  ForEachMapped(dst, dst_rect, *from, src_rect, clip,
                [bf](uint32_t d, uint32_t s) { return BlendPixel(d, s, bf); });
  return true;
}

}  // namespace vt::gdi
