// Whole-bitmap passes on the bytes B, G, R, A of 32-bit bitmaps.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "ui/skin/hsl.h"
#include "ui/skin/png_imaging.h"
#include "ui/skin/png_pixels.h"

namespace vt::skin {
namespace {

// f(pixel bytes) for the pixels in columns x0..x1-1 of rows y0..y1-1.
template <typename F>
void ForEachPixel(TBitmap& bitmap, int x0, int y0, int x1, int y1, F f) {
  for (int y = y0; y < y1; ++y) {
    uint8_t* p = bitmap.Scanline(y) + x0 * 4;
    for (int x = x0; x < x1; ++x, p += 4) f(p);
  }
}

template <typename F>
void ForEachPixel(TBitmap& bitmap, F f) {
  ForEachPixel(bitmap, 0, 0, bitmap.Width(), bitmap.Height(), f);
}

// trunc(0.3 R + 0.59 G + 0.11 B) with every product and sum rounded to a 64-bit significand,
// as the x87 unit computes it: (7, 7, 7) lands just below 7 and gives 6.
uint8_t Gray(const uint8_t* p) {
  static_assert(std::numeric_limits<long double>::digits == 64, "needs the x87 extended type");
  const long double v = 0.3L * p[2] + 0.59L * p[1] + 0.11L * p[0];
  return static_cast<uint8_t>(std::trunc(v));
}

void SetGray(uint8_t* p) {
  const uint8_t v = Gray(p);
  p[0] = p[1] = p[2] = v;
  p[3] = 255;
}

}  // namespace

void TintBitmap(TBitmap* bitmap, uint32_t tint, int opacity) {
  // An opacity outside a byte would wrap the alpha bytes into nonsense.
  if (IsEmpty(bitmap) || !IsOpacity(opacity)) return;
  const PixelRule rule = PixelRule::Of(tint, opacity);
  ForEachPixel(*bitmap, [&](uint8_t* p) {
    if (rule.tint) {
      const Rgb c = rule.tint->Apply(p[2], p[1], p[0]);
      p[0] = c.b, p[1] = c.g, p[2] = c.r;
    }
    if (rule.opacity != 255) p[3] = static_cast<uint8_t>(p[3] * rule.opacity / 255);
  });
}

void GrayscaleBitmap(TBitmap* bitmap) {
  if (IsEmpty(bitmap)) return;
  ForEachPixel(*bitmap, SetGray);
}

void GrayscaleBitmapInner(TBitmap* bitmap, int border) {
  if (IsEmpty(bitmap)) return;
  const int w = bitmap->Width(), h = bitmap->Height();
  if (h - border - 1 < border) return;
  // A negative border would reach outside the bitmap: only its pixels are changed.
  const int x0 = std::max(border, 0), y0 = std::max(border, 0);
  const int x1 = std::min(w - border, w), y1 = std::min(h - border, h);
  ForEachPixel(*bitmap, x0, y0, x1, y1, SetGray);
}

void SetBitmapAlphaOpaque(TBitmap* bitmap) {
  if (IsEmpty(bitmap)) return;
  ForEachPixel(*bitmap, [](uint8_t* p) { p[3] = 255; });
}

void ClearBitmap32(TBitmap* bitmap) {
  if (IsEmpty(bitmap)) return;
  for (int y = 0; y < bitmap->Height(); ++y) {
    std::memset(bitmap->Scanline(y), 0, static_cast<size_t>(bitmap->Width()) * 4);
  }
}

void MergeBitmapAlpha(TBitmap* target, const TBitmap* reference) {
  if (!target || !reference || target->Width() != reference->Width() ||
      target->Height() != reference->Height()) {
    return;
  }
  for (int y = 0; y < target->Height(); ++y) {
    uint8_t* t = target->Scanline(y);
    const uint8_t* r = reference->Scanline(y);
    for (int x = 0; x < target->Width(); ++x, t += 4, r += 4) {
      if (t[0] != r[0] || t[1] != r[1] || t[2] != r[2]) {
        t[3] = 255;
      } else if (t[3] != r[3]) {
        const double a = t[3] / 255.0, b = r[3] / 255.0;
        const double w = 1 - (1 - a) * (1 - b);
        for (int c = 0; c < 4; ++c)
          t[c] = static_cast<uint8_t>(std::nearbyint(w * r[c] + (1 - w) * t[c]));
      }
    }
  }
}

}  // namespace vt::skin
