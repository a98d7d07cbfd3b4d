/*
 * Ties a pixel surface to a canvas that draws on it, and handles copying and drawing of the pair.
 * The canvas is made once on the surface_ member, so resizing and assigning change that member in
 * place.
 */
#include "classlib/bitmap.h"

namespace vt::classlib {

TBitmap::TBitmap() : canvas_(std::make_unique<TCanvas>(surface_)) {}

TBitmap::TBitmap(int width, int height) : TBitmap() {
  SetSize(width, height);
}

// The copy gets a canvas on its own surface; the other canvas's settings are not carried over.
TBitmap::TBitmap(const TBitmap& other)
    : TGraphic(other),
      surface_(other.surface_),
      canvas_(std::make_unique<TCanvas>(surface_)),
      alpha_format_(other.alpha_format_) {}

void TBitmap::SetSize(int width, int height) {
  surface_.Resize(width, height);
}

void TBitmap::Assign(const TPersistent* source) {
  if (auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
    if (bitmap == this) return;
    surface_ = bitmap->surface_;
    alpha_format_ = bitmap->alpha_format_;
    return;
  }
  TGraphic::Assign(source);
}

void TBitmap::AssignTo(TPersistent& dest) const {
  if (auto* bitmap = dynamic_cast<TBitmap*>(&dest)) {
    // Cannot bounce back here: Assign sees a TBitmap source and copies directly.
    bitmap->Assign(this);
    return;
  }
  TGraphic::AssignTo(dest);
}

void TBitmap::Draw(TCanvas& canvas, const gdi::Rect& rect) const {
  const gdi::Rect all{0, 0, Width(), Height()};
  if (alpha_format_ == TAlphaFormat::afPremultiplied) {
    // Full constant alpha (255) leaves the blending to the pixels' own alpha.
    canvas.AlphaBlend(rect, surface_, all, {gdi::kAcSrcOver, 0, 255, gdi::kAcSrcAlpha});
  } else {
    canvas.StretchBlt(rect, surface_, all);
  }
}

}  // namespace vt::classlib
