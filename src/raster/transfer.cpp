/*
 * Moves pixels from one 32-bit bitmap to another: opaque, blended, through a callback, or skipping
 * one colour. TransferStretched cuts both rectangles to the source bitmap, then sends equal sizes
 * to TransferBlock and other sizes to the resampler. TransferBlock clips once more and hands each
 * row to ApplyRow; PixelWriter makes the same choice of mode for a single pixel. Combine mode,
 * master alpha and outer colour come from the source bitmap, the draw mode and callback from the
 * caller.
 */
#include <cmath>

#include "raster/error.h"
#include "raster/pixel_writer.h"
#include "raster/resamplers.h"

namespace vt::VT_RASTER_NS {

// Looks up the weighted blend routine once, so operator() passes master_ with every pixel and
// needs no separate case for 255, unlike ApplyRow.
PixelWriter::PixelWriter(const TCustomBitmap32& src, TDrawMode mode,
                         const TPixelCombineEvent& combine)
    : mode_(EffectiveMode(mode, combine)),
      blend_(*BlendMemWeightedByMode[src.CombineMode()]),
      master_(src.MasterAlpha()),
      outer_(src.OuterColor()),
      combine_(combine) {}

void PixelWriter::operator()(TColor32 c, TColor32& d) const {
  switch (mode_) {
    case dmOpaque:
      d = c;
      break;
    case dmBlend:
      blend_(c, d, master_);
      break;
    case dmCustom:
      combine_(c, d, master_);
      break;
    case dmTransparent:
      if (c != outer_) d = c;
      break;
  }
}

void ApplyRow(const TColor32* s, TColor32* d, int n, const TCustomBitmap32& src, TDrawMode mode,
              const TPixelCombineEvent& combine) {
  const uint32_t master = src.MasterAlpha();
  switch (EffectiveMode(mode, combine)) {
    case dmOpaque:
      MoveColors(s, d, n);
      break;
    case dmBlend:
      if (master < 255) {
        (*BlendLineWeightedByMode[src.CombineMode()])(s, d, n, master);
      } else {
        (*BlendLineByMode[src.CombineMode()])(s, d, n);
      }
      break;
    case dmCustom:
      for (int i = 0; i < n; ++i) combine(s[i], d[i], master);
      break;
    case dmTransparent:
      for (int i = 0; i < n; ++i) {
        // The whole 32-bit value is compared, so a pixel with the outer colour's RGB but another
        // alpha is still copied.
        if (s[i] != src.OuterColor()) d[i] = s[i];
      }
      break;
  }
}

void TransferBlock(TCustomBitmap32& dst, int dst_x, int dst_y, const TRect& dst_clip,
                   const TCustomBitmap32& src, const TRect& src_rect, TDrawMode draw_mode,
                   const TPixelCombineEvent& combine) {
  TRect s;
  if (!IntersectRect(s, src_rect, src.WholeRect())) return;
  // What was cut from the source's left or top moves the target too: src_rect.left = -5 with dst_x
  // = 10 gives s.left = 0 and placed.left = 15. If the clip then starts at 20, sx becomes 5.
  const TRect placed = s.Offset(dst_x - src_rect.left, dst_y - src_rect.top);
  TRect d;
  if (!IntersectRect(d, placed, dst_clip) || !IntersectRect(d, d, dst.WholeRect())) return;
  const int sx = s.left + d.left - placed.left, sy = s.top + d.top - placed.top;
  for (int y = 0; y < d.Height(); ++y) {
    // The cast comes before the multiplication so that the row offset is computed in size_t rather
    // than int.
    ApplyRow(src.Bits() + static_cast<size_t>(sy + y) * src.Width() + sx,
             dst.PixelAddress(d.left, d.top + y), d.Width(), src, draw_mode, combine);
  }
}

namespace {

// Cuts the source rectangle to the source bitmap and the destination in proportion.
void CutToSource(TRect& src_rect, TRect& dst_rect, const TRect& bounds) {
  // The scales are taken before any edge moves, and the caller has ruled out an empty source, so
  // neither division is by zero.
  const double sx = static_cast<double>(dst_rect.Width()) / src_rect.Width();
  const double sy = static_cast<double>(dst_rect.Height()) / src_rect.Height();
  if (src_rect.left < bounds.left) {
    // With source -1..9, bounds 0..8 and target 0..15 the scale is 1.5: the left edge moves by
    // ceil(1.5) = 2 and the right by floor(1.5) = 1, leaving 2..14.
    dst_rect.left += static_cast<int>(std::ceil((bounds.left - src_rect.left) * sx));
    src_rect.left = bounds.left;
  }
  if (src_rect.top < bounds.top) {
    dst_rect.top += static_cast<int>(std::ceil((bounds.top - src_rect.top) * sy));
    src_rect.top = bounds.top;
  }
  if (src_rect.right > bounds.right) {
    dst_rect.right -= static_cast<int>(std::floor((src_rect.right - bounds.right) * sx));
    src_rect.right = bounds.right;
  }
  if (src_rect.bottom > bounds.bottom) {
    dst_rect.bottom -= static_cast<int>(std::floor((src_rect.bottom - bounds.bottom) * sy));
    src_rect.bottom = bounds.bottom;
  }
}

}  // namespace

void TransferStretched(TCustomBitmap32* dst, TRect dst_rect, TRect dst_clip,
                       const TCustomBitmap32* src, TRect src_rect, TCustomResampler& resampler,
                       TDrawMode draw_mode, const TPixelCombineEvent& combine) {
  if (!dst) throw Error("Destination bitmap is nil");
  if (!src) throw Error("Source bitmap is nil");
  if (src_rect.IsEmpty() || dst->Empty() || src->Empty()) return;
  CutToSource(src_rect, dst_rect, src->WholeRect());
  // A source rectangle wholly outside the bitmap only becomes empty after the cut, hence the
  // second test.
  if (src_rect.IsEmpty() || (draw_mode == dmBlend && src->MasterAlpha() == 0)) return;
  if (!dst->Measuring()) {
    TRect clip;
    if (IntersectRect(clip, dst_clip, dst->WholeRect()) && IntersectRect(clip, clip, dst_rect)) {
      // The destructor runs FinishPixelOps even when a callback or the resampler throws, and
      // before the change is reported below.
      struct Finish {
        ~Finish() { FinishPixelOps(); }
      } finish;
      const TDrawMode mode = EffectiveMode(draw_mode, combine);
      if (dst_rect.Width() == src_rect.Width() && dst_rect.Height() == src_rect.Height()) {
        TransferBlock(*dst, dst_rect.left, dst_rect.top, clip, *src, src_rect, mode, combine);
      } else {
        resampler.ResampleRect(*dst, dst_rect, clip, *src, src_rect, mode, combine);
      }
    } else {
      return;
    }
  }
  // Also reached while measuring, when no pixel is written; the area is the cut target rectangle,
  // not narrowed to the clip.
  dst->ReportAreaChange(dst_rect, AREAINFO_RECT);
}

}  // namespace vt::VT_RASTER_NS
