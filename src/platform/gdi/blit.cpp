#include "platform/gdi/blit.h"

#include <algorithm>
#include <optional>

#include "platform/gdi/color.h"

namespace vt::gdi {
namespace {

uint32_t Channel(uint32_t p, int shift) { return (p >> shift) & 0xFF; }

Rect SurfaceRect(const Surface& s) { return {0, 0, s.Width(), s.Height()}; }

// Source column (or row) for destination offset i of a dst_len span scaled from src_len.
int Nearest(int i, int src_len, int dst_len) {
  return static_cast<int>((2LL * i + 1) * src_len / (2LL * dst_len));
}

template <typename Op>
void ForEachMapped(Surface& dst, const Rect& dst_rect, const Surface& src, const Rect& src_rect,
                   const Rect& clip, Op op) {
  Rect area = Intersect(Intersect(dst_rect, clip), SurfaceRect(dst));
  for (int y = area.top; y < area.bottom; ++y) {
    int sy = src_rect.top + Nearest(y - dst_rect.top, src_rect.Height(), dst_rect.Height());
    if (sy < 0 || sy >= src.Height()) continue;
    uint32_t* out = dst.Row(y);
    const uint32_t* in = src.Row(sy);
    for (int x = area.left; x < area.right; ++x) {
      int sx = src_rect.left + Nearest(x - dst_rect.left, src_rect.Width(), dst_rect.Width());
      if (sx < 0 || sx >= src.Width()) continue;
      out[x] = op(out[x], in[sx]);
    }
  }
}

}  // namespace

uint32_t BlendPixel(uint32_t dst, uint32_t src, BlendFunction bf) {
  const uint32_t ca = bf.constant_alpha;
  uint32_t result = 0;
  if (bf.alpha_format != kAcSrcAlpha) {
    for (int shift = 0; shift < 32; shift += 8) {
      uint32_t v = Div255(Channel(src, shift) * ca + Channel(dst, shift) * (255 - ca));
      result |= v << shift;
    }
    return result;
  }
  uint32_t scaled = src;
  if (ca != 255) {
    scaled = 0;
    for (int shift = 0; shift < 32; shift += 8) scaled |= Div255(Channel(src, shift) * ca) << shift;
  }
  const uint32_t keep = 255 - Channel(scaled, 24);
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t v = Channel(scaled, shift) + Div255(Channel(dst, shift) * keep);
    result |= std::min<uint32_t>(v, 255) << shift;
  }
  return result;
}

void CopyBlock(Surface& dst, int x, int y, int w, int h, const Surface& src, int sx, int sy,
               const Rect& clip) {
  if (w <= 0 || h <= 0) return;
  std::optional<Surface> copy;
  const Surface* from = &src;
  if (&dst == &src) from = &copy.emplace(src);
  Rect src_part = Intersect(Rect{sx, sy, sx + w, sy + h}, SurfaceRect(*from));
  Rect area = Intersect(Intersect(src_part.Offset(x - sx, y - sy), clip), SurfaceRect(dst));
  for (int row = area.top; row < area.bottom; ++row) {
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

bool BlendBlock(Surface& dst, const Rect& dst_rect, const Surface& src, const Rect& src_rect,
                BlendFunction bf, const Rect& clip) {
  if (dst_rect.IsEmpty() || src_rect.IsEmpty()) return false;
  if (Intersect(src_rect, SurfaceRect(src)) != src_rect) return false;
  if (bf.blend_op != kAcSrcOver || bf.alpha_format > kAcSrcAlpha) return false;
  std::optional<Surface> copy;
  const Surface* from = &src;
  if (&dst == &src) from = &copy.emplace(src);
  ForEachMapped(dst, dst_rect, *from, src_rect, clip,
                [bf](uint32_t d, uint32_t s) { return BlendPixel(d, s, bf); });
  return true;
}

}  // namespace vt::gdi
