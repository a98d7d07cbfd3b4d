/*
 * Scales bitmaps by picking one source pixel for each destination pixel, without mixing colours. A
 * stretch works out column and row tables once for the visible part, then gathers each source row
 * through the column table and hands it to the draw mode. Single samples take another path:
 * BeginSampling chooses a getter by the pixel access mode, and the SampleAt methods round their
 * coordinates and call it, so it must run before them.
 */
#include <cmath>
#include <vector>

#include "raster/error.h"
#include "raster/pixel_writer.h"
#include "raster/resamplers.h"

namespace vt::VT_RASTER_NS {
namespace {

// The source index of each destination index in [lo, hi) of the destination range
// [d0, d0 + dst_size), mapping from the source range [s0, s0 + src_size).
std::vector<int> NearestMap(int lo, int hi, int d0, int dst_size, int s0, int src_size) {
  std::vector<int> map(hi - lo);
  // A single destination pixel takes the middle of the source, as dst_size - 1 below would be
  // zero. With s0 = 10 and src_size = 5 that is 24 / 2 = 12.
  if (dst_size == 1) {
    map.assign(hi - lo, (s0 + s0 + src_size - 1) / 2);
    return map;
  }
  // Edge-to-edge mapping splits the source into equal spans; the other mapping pins the first and
  // last pixels to each other. Shrinking 4 pixels to 2 picks 0 and 2 with the first, 0 and 3 with
  // the second. The scale uses the full sizes, so clipping does not shift the picture.
  const double scale = EdgeToEdgeMapping ? static_cast<double>(src_size) / dst_size
                                         : static_cast<double>(src_size - 1) / (dst_size - 1);
  for (int i = lo; i < hi; ++i) {
    const double at = (i - d0) * scale + s0;
    map[i - lo] = static_cast<int>(EdgeToEdgeMapping ? std::trunc(at) : std::nearbyint(at));
  }
  return map;
}

void StretchNearestRows(TCustomBitmap32& dst, const TRect& dst_rect, const TRect& dst_clip,
                        const TCustomBitmap32& src, const TRect& src_rect, TDrawMode mode,
                        const TPixelCombineEvent& combine) {
  TRect work;
  // Checked before the source, so a call with nothing to draw returns without an error even if its
  // source rectangle is invalid.
  if (!IntersectRect(work, dst_clip, dst.WholeRect()) || !IntersectRect(work, work, dst_rect)) {
    return;
  }
  TRect inside;
  if (!IntersectRect(inside, src_rect, src.WholeRect()) || !(inside == src_rect)) {
    throw Error("Invalid SrcRect");
  }
  // Equal sizes need no mapping, so the block is transferred directly.
  if (src_rect.Width() == dst_rect.Width() && src_rect.Height() == dst_rect.Height()) {
    TransferBlock(dst, dst_rect.left, dst_rect.top, dst_clip, src, src_rect, mode, combine);
    return;
  }
  const std::vector<int> cols = NearestMap(work.left, work.right, dst_rect.left, dst_rect.Width(),
                                           src_rect.left, src_rect.Width());
  const std::vector<int> rows = NearestMap(work.top, work.bottom, dst_rect.top, dst_rect.Height(),
                                           src_rect.top, src_rect.Height());
  const int n = work.Width();
  std::vector<TColor32> buffer(n);
  int previous = -1;
  for (int y = work.top; y < work.bottom; ++y) {
    const int sy = rows[y - work.top];
    TColor32* d = dst.PixelAddress(work.left, y);
    if (sy != previous) {
      const TColor32* s = src.Bits() + static_cast<size_t>(sy) * src.Width();
      for (int i = 0; i < n; ++i) buffer[i] = s[cols[i]];
    } else if (mode == dmOpaque) {
      // When enlarging, a repeated source row equals the destination row just written above, so
      // that is copied. Other modes depend on the pixels already in each row and must be applied
      // again, from the buffer that still holds the row.
      MoveColors(d - dst.Width(), d, n);
      continue;
    }
    previous = sy;
    ApplyRow(buffer.data(), d, n, src, mode, combine);
  }
  FinishPixelOps();
}

}  // namespace

void TNearestResampler::ResampleRect(TCustomBitmap32& dst, const TRect& dst_rect,
                                     const TRect& dst_clip, const TCustomBitmap32& src,
                                     const TRect& src_rect, TDrawMode draw_mode,
                                     const TPixelCombineEvent& combine) {
#if VT_RASTER_SECOND_COPY
  // In the second copy, an error from the stretch reaches the caller.
  StretchNearestRows(dst, dst_rect, dst_clip, src, src_rect, draw_mode, combine);
#else
  // A failed stretch draws nothing and reports nothing.
  try {
    StretchNearestRows(dst, dst_rect, dst_clip, src, src_rect, draw_mode, combine);
  } catch (...) {
  }
#endif
}

void TNearestResampler::BeginSampling() {
  TCustomResampler::BeginSampling();
  switch (PixelAccessMode()) {
    case pamUnsafe:
      getter_ = &TNearestResampler::GetUnchecked;
      break;
    case pamSafe:
      getter_ = &TNearestResampler::GetChecked;
      break;
    case pamWrap:
      getter_ = &TNearestResampler::GetWrapped;
      break;
    case pamTransparentEdge:
      getter_ = &TNearestResampler::GetTransparentEdge;
      break;
  }
}

// Outside the clip, the nearest edge pixel is returned with its alpha cleared but its colour kept:
// 0xFF336699 becomes 0x00336699.
TColor32 TNearestResampler::GetTransparentEdge(int x, int y) const {
  const int cx = ClampInt(x, clip_.left, clip_.right - 1);
  const int cy = ClampInt(y, clip_.top, clip_.bottom - 1);
  const TColor32 c = bitmap_->PixelAt(cx, cy);
  return cx == x && cy == y ? c : c & 0x00FFFFFF;
}

TColor32 TNearestResampler::SampleAtInt(int x, int y) {
  return (this->*getter_)(x, y);
}

TColor32 TNearestResampler::SampleAtFixed(TFixed x, TFixed y) {
  return (this->*getter_)(FixedToIntNearest(x), FixedToIntNearest(y));
}

TColor32 TNearestResampler::SampleAtFloat(float x, float y) {
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  return (this->*getter_)(static_cast<int>(std::nearbyint(x)), static_cast<int>(std::nearbyint(y)));
}

}  // namespace vt::VT_RASTER_NS
