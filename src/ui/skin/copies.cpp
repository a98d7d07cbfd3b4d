// Crops and copies between 32-bit bitmaps and PNG images, the text sprite, and the AlphaBlend
// wrappers. A 32-bit bitmap's bytes move as they are: B, G, R into the colour rows, A into
// the alpha plane, and back.
#include "platform/gdi/blit.h"
#include "platform/gdi/text_layout.h"
#include "ui/skin/png_imaging.h"
#include "ui/skin/png_pixels.h"

namespace vt::skin {
namespace {

// The rectangle lies inside (0, 0, width, height): its intersection with it is itself, which
// holds for the all-zero rectangle too, as IntersectRect has it.
bool Inside(const Rect& rect, int width, int height) {
  return gdi::Intersect(rect, {0, 0, width, height}) == rect;
}

PngPtr BitmapToPng(const TBitmap& bitmap, const Rect& rect) {
  PngPtr png = NewPng(rect.Width(), rect.Height());
  for (int row = 0; row < rect.Height(); ++row) {
    const uint8_t* p = bitmap.Scanline(rect.top + row) + rect.left * 4;
    classlib::TPngPixel* out = png->Scanline(row);
    uint8_t* alpha = png->AlphaScanline(row);
    for (int i = 0; i < rect.Width(); ++i, p += 4) {
      out[i].b = p[0], out[i].g = p[1], out[i].r = p[2];
      alpha[i] = p[3];
    }
  }
  return png;
}

int ChangedChannels(const classlib::TPngPixel& a, const classlib::TPngPixel& b) {
  return (a.b != b.b) + (a.g != b.g) + (a.r != b.r);
}

}  // namespace

PngPtr CropPng(TPngImage* png, const Rect& rect) {
  if (IsEmpty(png)) return nullptr;
  EnsureAlpha(*png);
  if (!Inside(rect, png->Width(), png->Height())) return nullptr;
  return CopyOut(*png, rect, PixelRule::Plain());
}

PngPtr CropBitmapToPng(const TBitmap* bitmap, const Rect& rect) {
  if (IsEmpty(bitmap) || !Inside(rect, bitmap->Width(), bitmap->Height())) return nullptr;
  return BitmapToPng(*bitmap, rect);
}

std::unique_ptr<TBitmap> CropBitmap32(const TBitmap* bitmap, const Rect& rect) {
  if (IsEmpty(bitmap) || !Inside(rect, bitmap->Width(), bitmap->Height())) return nullptr;
  auto out = std::make_unique<TBitmap>(rect.Width(), rect.Height());
  // All four bytes as they are, as a blend at constant alpha 255 would leave them.
  gdi::CopyBlock(out->Surface(), 0, 0, rect.Width(), rect.Height(), bitmap->Surface(), rect.left,
                 rect.top, {0, 0, rect.Width(), rect.Height()});
  return out;
}

void CopyPngToBitmap32(TBitmap* bitmap, const Rect& rect, TPngImage* png) {
  if (!png || !bitmap) return;
  EnsureAlpha(*png);
  // The whole rectangle must lie in the bitmap; a negative corner would write before it.
  if (rect.left < 0 || rect.top < 0 || bitmap->Width() < rect.right ||
      bitmap->Height() < rect.bottom) {
    return;
  }
  const int w = std::min(png->Width(), rect.Width());
  const int h = std::min(png->Height(), rect.Height());
  for (int r = 0; r < h; ++r) png->RowToBgra(r, w, bitmap->Scanline(rect.top + r) + rect.left * 4);
}

PngPtr PngFromBitmapRegion(const TBitmap* bitmap, base::StringView text, const gdi::Font& font,
                           const Rect& rect) {
  // The whole region must lie inside the bitmap, not only its rows, or the copy
  // would read outside it.
  if (IsEmpty(bitmap) || rect.IsEmpty() || !Inside(rect, bitmap->Width(), bitmap->Height())) {
    return nullptr;
  }
  PngPtr png = BitmapToPng(*bitmap, rect);
  const TPngImage reference(*png);
  classlib::TCanvas& canvas = png->Canvas();
  canvas.font() = font;
  canvas.brush().style = gdi::BrushStyle::kClear;
  Rect area{0, 0, png->Width(), png->Height()};
  canvas.DrawText(text, area, gdi::DT_END_ELLIPSIS | gdi::DT_LEFT);
  for (int y = 0; y < png->Height(); ++y) {
    const classlib::TPngPixel* now = png->Scanline(y);
    const classlib::TPngPixel* before = reference.Scanline(y);
    uint8_t* alpha = png->AlphaScanline(y);
    for (int x = 0; x < png->Width(); ++x) {
      const int changed = ChangedChannels(now[x], before[x]);
      if (changed == 0) alpha[x] = 0;
      if (changed == 3) alpha[x] = 255;
    }
  }
  return png;
}

void AlphaBlendBitmapOnBitmap(const TBitmap* source, TBitmap* target, const Rect& rect,
                              uint8_t alpha) {
  if (IsEmpty(source) || !target || source->Width() != rect.Width() ||
      source->Height() != rect.Height()) {
    return;
  }
  target->Canvas().AlphaBlend(rect, source->Surface(), {0, 0, source->Width(), source->Height()},
                              {gdi::kAcSrcOver, 0, alpha, 0});
}

void AlphaBlendBitmapOnCanvas(const TBitmap* source, classlib::TCanvas& canvas, const Rect& rect) {
  if (IsEmpty(source) || source->Width() != rect.Width() || source->Height() != rect.Height()) {
    return;
  }
  canvas.AlphaBlend(rect, source->Surface(), {0, 0, source->Width(), source->Height()},
                    {gdi::kAcSrcOver, 0, 255, 0});
}

}  // namespace vt::skin
