/*
 * Moves rectangles of pixels between PNG images row by row, with colour and alpha on separate
 * scanlines. CopyOut makes a blank image and has CopyArea fill it under a PixelRule, while
 * FillTiled repeats a piece unchanged. Rectangles are not clipped, so callers must keep them
 * inside the images.
 */
#include "ui/skin/png_pixels.h"

#include <algorithm>

namespace vt::skin {

PixelRule PixelRule::Of(uint32_t tint, int opacity) {
  PixelRule rule;
  if (tint != kNoTintColor) rule.tint.emplace(tint);
  rule.opacity = opacity;
  return rule;
}

PngPtr NewPng(int width, int height) {
  return TPngImage::CreateBlank(classlib::COLOR_RGBALPHA, 16, width, height);
}

void CopyArea(const TPngImage& src, const Rect& from, TPngImage& dst, int x, int y,
              const PixelRule& rule) {
  for (int row = 0; row < from.Height(); ++row) {
    const classlib::TPngPixel* in = src.Scanline(from.top + row) + from.left;
    // Left without the from.left offset because it may be null; the offset is added at the read
    // below, after the null test.
    const uint8_t* in_alpha = src.AlphaScanline(from.top + row);
    classlib::TPngPixel* out = dst.Scanline(y + row) + x;
    uint8_t* out_alpha = dst.AlphaScanline(y + row) + x;
    for (int i = 0; i < from.Width(); ++i) {
      out[i] = in[i];
      if (rule.tint) rule.tint->Apply(out[i]);
      const int alpha = in_alpha ? in_alpha[from.left + i] : 255;
      // The division truncates: opacity 128 on alpha 200 gives 25600 / 255, stored as 100.
      out_alpha[i] = static_cast<uint8_t>(rule.opacity == 255 ? alpha : rule.opacity * alpha / 255);
    }
  }
}

PngPtr CopyOut(const TPngImage& src, const Rect& from, const PixelRule& rule) {
  PngPtr out = NewPng(from.Width(), from.Height());
  CopyArea(src, from, *out, 0, 0, rule);
  return out;
}

void FillTiled(const TPngImage& piece, TPngImage& dst, const Rect& rect) {
  const int pw = piece.Width(), ph = piece.Height();
  if (pw <= 0 || ph <= 0) return;
  for (int j = 0; j < rect.Height(); ++j) {
    const classlib::TPngPixel* in = piece.Scanline(j % ph);
    const uint8_t* in_alpha = piece.AlphaScanline(j % ph);
    classlib::TPngPixel* out = dst.Scanline(rect.top + j) + rect.left;
    uint8_t* out_alpha = dst.AlphaScanline(rect.top + j) + rect.left;
    for (int k = 0; k < rect.Width(); k += pw) {
      // The last run is cut to the rectangle: a piece 10 wide fills 25 columns as 10, 10 and 5.
      const int run = std::min(pw, rect.Width() - k);
      std::copy(in, in + run, out + k);
      if (in_alpha) {
        std::copy(in_alpha, in_alpha + run, out_alpha + k);
      } else {
        std::fill(out_alpha + k, out_alpha + k + run, uint8_t{255});
      }
    }
  }
}

}  // namespace vt::skin
