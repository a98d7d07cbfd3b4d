// The bilinear and draft resamplers.
#include <algorithm>
#include <cmath>
#include <vector>

#include "raster/pixel_writer.h"
#include "raster/resamplers.h"

namespace vt::VT_RASTER_NS {
namespace {

// A pair of neighbouring source pixels with weights in 256ths. Readers fetch pos + 1 even when its
// share is 0, so pos must stay below the last pixel.
struct Tap {
  int pos;
  uint32_t weight;  // of the tap at pos; the one at pos + 1 gets the rest
};

// The bilinear taps of destination indices [c0, c1) of [d0, d0 + dst_size) over the source
// range [s0, s0 + src_size).
std::vector<Tap> BilinearTaps(int c0, int c1, int d0, int dst_size, int s0, int src_size) {
  const int last = s0 + src_size - 1;
  // Edge-to-edge mapping aligns the outer borders of the ranges; the other mapping aligns the
  // centres of their first and last pixels. Scaling 4 pixels to 8 gives 4/8 for the first and 3/7
  // for the second.
  const double scale = EdgeToEdgeMapping ? static_cast<double>(src_size) / dst_size
                                         : static_cast<double>(src_size - 1) / (dst_size - 1);
  std::vector<Tap> taps;
  for (int i = c0; i < c1; ++i) {
    // The halves convert between pixel centres and borders. With 4 pixels scaled to 8, index 1
    // gives 0.5 * 1.5 - 0.5 = 0.25, hence pos 0 and weight 256 - 64 = 192.
    double x = EdgeToEdgeMapping ? scale * (i - d0 + 0.5) + (s0 - 0.5) : (i - d0) * scale + s0;
    x = std::clamp(x, 0.0, static_cast<double>(last));
    const double whole = std::floor(x);
    taps.push_back(
        {static_cast<int>(whole), static_cast<uint32_t>(256 - std::nearbyint((x - whole) * 256))});
  }
  // A tap on the last pixel would read one past it, so it becomes the pair before it with all the
  // weight on the second pixel. Positions don't decrease, so such taps sit at the end and the loop
  // can stop at the first other one. The range needs at least two pixels, which the callers check.
  for (auto it = taps.rbegin(); it != taps.rend() && it->pos == last; ++it) *it = {last - 1, 0};
  return taps;
}

void UpsampleBilinear(TCustomBitmap32& dst, const TRect& dst_rect, const TRect& clip,
                      const TCustomBitmap32& src, const TRect& src_rect, TDrawMode mode,
                      const TPixelCombineEvent& combine) {
  // Taps are computed once per column and once per row, then combined for each pixel. Both lists
  // start at the clip edge, not at the edge of dst_rect.
  const std::vector<Tap> cols = BilinearTaps(clip.left, clip.right, dst_rect.left, dst_rect.Width(),
                                             src_rect.left, src_rect.Width());
  const std::vector<Tap> rows = BilinearTaps(clip.top, clip.bottom, dst_rect.top, dst_rect.Height(),
                                             src_rect.top, src_rect.Height());
  const PixelWriter write(src, mode, combine);
  for (int y = clip.top; y < clip.bottom; ++y) {
    const Tap& row = rows[y - clip.top];
    const TColor32* upper = src.Bits() + static_cast<size_t>(row.pos) * src.Width();
    const TColor32* lower = upper + src.Width();
    TColor32* d = dst.PixelAddress(clip.left, y);
    for (const Tap& col : cols) {
      write(InterpolateQuad(col.weight, row.weight, upper + col.pos, lower + col.pos), *d++);
    }
  }
}

}  // namespace

void TLinearResampler::ResampleRect(TCustomBitmap32& dst, const TRect& dst_rect,
                                    const TRect& dst_clip, const TCustomBitmap32& src,
                                    const TRect& src_rect, TDrawMode draw_mode,
                                    const TPixelCombineEvent& combine) {
  // Bilinear needs growth in both directions and two source pixels each way for its pairs. Scaling
  // 100x100 to 200x100 therefore goes through the kernel.
  if (dst_rect.Width() > src_rect.Width() && dst_rect.Height() > src_rect.Height() &&
      src_rect.Width() >= 2 && src_rect.Height() >= 2) {
    UpsampleBilinear(dst, dst_rect, dst_clip, src, src_rect, draw_mode, combine);
  } else {
    ResampleWithKernel(dst, dst_rect, dst_clip, src, src_rect, kernel_, draw_mode, combine);
  }
}

void TLinearResampler::BeginSampling() {
  TCustomResampler::BeginSampling();
  // The getter is chosen here once, so the sampling calls needn't test the mode per pixel. A later
  // change of mode takes effect at the next BeginSampling.
  switch (PixelAccessMode()) {
    case pamUnsafe:
      getter_ = &TLinearResampler::GetUnchecked;
      break;
    case pamSafe:
      getter_ = &TLinearResampler::GetChecked;
      break;
    case pamWrap:
      getter_ = &TLinearResampler::GetWrapped;
      break;
    case pamTransparentEdge:
      getter_ = &TLinearResampler::GetTransparentEdge;
      break;
  }
}

TColor32 TLinearResampler::SampleAtFixed(TFixed x, TFixed y) {
  return (this->*getter_)(x, y);
}

// Rounds to the nearest 1/65536, so 1.5 becomes 98304. Coordinates have to fit 16.16, roughly
// -32768 to 32768.
TColor32 TLinearResampler::SampleAtFloat(float x, float y) {
  return (this->*getter_)(static_cast<TFixed>(std::nearbyint(x * 65536.0)),
                          static_cast<TFixed>(std::nearbyint(y * 65536.0)));
}

TColor32 TLinearResampler::GetTransparentEdge(TFixed x, TFixed y) const {
  const int xi = FixedToIntDown(x), yi = FixedToIntDown(y);
  const int l = clip_.left, t = clip_.top, r = clip_.right, b = clip_.bottom;
  // All four neighbours lie inside the clip here, so no edge handling is needed.
  if (xi >= l && xi < r - 1 && yi >= t && yi < b - 1) return bitmap_->PixelAtFloat(x, y);
  // More than one pixel outside the clip no neighbour contributes, and the result is fully
  // transparent.
  if (xi < l - 1 || yi < t - 1 || xi > r - 1 || yi > b - 1) return 0;
  const int x0 = ClampInt(xi, 0, r - 1), x1 = ClampInt(xi + (x > 0) - (x < 0), 0, r - 1);
  const int y0 = ClampInt(yi, 0, b - 1), y1 = ClampInt(yi + (y > 0) - (y < 0), 0, b - 1);
  TColor32 tl = bitmap_->PixelAt(x0, y0), tr = bitmap_->PixelAt(x1, y0);
  TColor32 bl = bitmap_->PixelAt(x0, y1), br = bitmap_->PixelAt(x1, y1);
  // Clears the top byte, the alpha, and keeps the colour. Outside neighbours take the colour of a
  // nearby pixel this way, so the edge fades in opacity without darkening towards black.
  constexpr TColor32 kColour = 0x00FFFFFF;
  if (xi < l) tl &= kColour, bl &= kColour;
  if (xi == r - 1) tr &= kColour, br &= kColour;
  if (yi < t) tl &= kColour, tr &= kColour;
  if (yi == b - 1) bl &= kColour, br &= kColour;
  // The top 8 bits of the fraction, inverted, index the table: a fraction of 0.25 is 64 and gives
  // entry 191.
  const uint32_t wx = GammaTable[255 - ((x >> 8) & 0xFF)], wy = GammaTable[255 - ((y >> 8) & 0xFF)];
  return CombinePixel(CombinePixel(tl, tr, wx), CombinePixel(bl, br, wx), wy);
}

void TDraftResampler::ResampleRect(TCustomBitmap32& dst, const TRect& dst_rect,
                                   const TRect& dst_clip, const TCustomBitmap32& src,
                                   const TRect& src_rect, TDrawMode draw_mode,
                                   const TPixelCombineEvent& combine) {
  const int sw = src_rect.Width(), sh = src_rect.Height();
  // Unlike TLinearResampler, growth in a single direction is enough to leave the averaging path.
  if (dst_rect.Width() > sw || dst_rect.Height() > sh) {
    if (sw < 2 || sh < 2) {
      ResampleWithKernel(dst, dst_rect, dst_clip, src, src_rect, kernel_, draw_mode, combine);
    } else {
      UpsampleBilinear(dst, dst_rect, dst_clip, src, src_rect, draw_mode, combine);
    }
    return;
  }
  // Truncating the 16.16 step keeps the last block from running past the source range. The sums
  // are 64-bit because a coordinate of 32768 times 65536 no longer fits in 32 bits.
  const int64_t step_x = static_cast<int64_t>(static_cast<double>(sw) / dst_rect.Width() * 65536);
  const int64_t step_y = static_cast<int64_t>(static_cast<double>(sh) / dst_rect.Height() * 65536);
  const PixelWriter write(src, draw_mode, combine);
  for (int y = dst_clip.top; y < dst_clip.bottom; ++y) {
    const int64_t fy = int64_t{src_rect.top} * 65536 + (y - dst_rect.top) * step_y;
    const int y0 = static_cast<int>(fy >> 16);
    const int y1 = std::max(static_cast<int>((fy + step_y) >> 16), y0 + 1);
    TColor32* d = dst.PixelAddress(dst_clip.left, y);
    for (int x = dst_clip.left; x < dst_clip.right; ++x) {
      const int64_t fx = int64_t{src_rect.left} * 65536 + (x - dst_rect.left) * step_x;
      const int x0 = static_cast<int>(fx >> 16);
      // Each block ends where the next begins, so source pixels are neither skipped nor counted
      // twice. Scaling 10 to 4 gives a step of 2.5 and the blocks 0-2, 2-5, 5-7 and 7-10, ends
      // excluded.
      const int x1 = std::max(static_cast<int>((fx + step_x) >> 16), x0 + 1);
      // The block address counts pixels, while the row stride passed last is in bytes.
      write(AverageBlock(x1 - x0, y1 - y0, src.Bits() + static_cast<size_t>(y0) * src.Width() + x0,
                         src.Width() * 4),
            *d++);
    }
  }
  FinishPixelOps();
}

}  // namespace vt::VT_RASTER_NS
