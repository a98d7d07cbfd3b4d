// Tinted copies, opacity and alpha on PNG images, and solid-colour PNGs.
#include <algorithm>

#include "platform/gdi/system.h"
#include "ui/skin/png_imaging.h"
#include "ui/skin/png_pixels.h"

namespace vt::skin {
namespace {

template <typename F>
void ForEachAlpha(TPngImage& png, F change) {
  for (int y = 0; y < png.Height(); ++y) {
    uint8_t* alpha = png.AlphaScanline(y);
    for (int x = 0; x < png.Width(); ++x) alpha[x] = change(alpha[x]);
  }
}

}  // namespace

PngPtr CopyPngTinted(TPngImage* png, uint32_t tint, int opacity) {
  if (IsEmpty(png)) return nullptr;
  EnsureAlpha(*png);
  // An opacity outside a byte would wrap the alpha bytes into nonsense.
  if (!IsOpacity(opacity)) return nullptr;
  return CopyOut(*png, {0, 0, png->Width(), png->Height()}, PixelRule::Of(tint, opacity));
}

void ScalePngAlpha(TPngImage* png, int factor) {
  if (IsEmpty(png)) return;
  EnsureAlpha(*png);
  if (!IsOpacity(factor)) return;
  ForEachAlpha(*png, [factor](uint8_t a) { return static_cast<uint8_t>(factor * a / 255); });
}

void SetPngAlpha(TPngImage* png, uint8_t value) {
  if (IsEmpty(png)) return;
  EnsureAlpha(*png);  // an image without an alpha plane has no bytes to set
  ForEachAlpha(*png, [value](uint8_t) { return value; });
}

PngPtr CreateSolidPng(int width, int height, uint32_t color, int opacity) {
  TBitmap bitmap(width, height);
  bitmap.Canvas().brush().color = gdi::ResolveColor(color);
  bitmap.Canvas().FillRect({0, 0, bitmap.Width(), bitmap.Height()});
  auto png = std::make_unique<TPngImage>();
  png->Assign(&bitmap);
  png->CreateAlpha();
  if (opacity != 255) SetPngAlpha(png.get(), static_cast<uint8_t>(std::clamp(opacity, 0, 255)));
  return png;
}

}  // namespace vt::skin
