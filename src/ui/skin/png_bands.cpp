// State frames, the split at one column, and the three-band split and stretch. The vertical
// routines are the horizontal ones with rows for columns.
#include "ui/skin/png_imaging.h"
#include "ui/skin/png_pixels.h"

namespace vt::skin {
namespace {

enum class Axis { kColumns, kRows };

int Extent(const TPngImage& png, Axis axis) {
  return axis == Axis::kColumns ? png.Width() : png.Height();
}

// The part of the image from position a to b along the axis, across its whole other side.
Rect Span(const TPngImage& png, Axis axis, int a, int b) {
  return axis == Axis::kColumns ? Rect{a, 0, b, png.Height()} : Rect{0, a, png.Width(), b};
}

struct Bands {
  PngPtr first, middle, last;
};

// The three bands, or false under the split's conditions. The source gets its alpha first.
bool MakeBands(TPngImage* png, Axis axis, int p1, int p2, uint32_t tint, int opacity, Bands& out) {
  if (IsEmpty(png)) return false;
  EnsureAlpha(*png);
  const int extent = Extent(*png, axis);
  if (!IsOpacity(opacity) || p1 < 1 || p2 < p1 || p2 > extent) return false;
  const PixelRule rule = PixelRule::Of(tint, opacity);
  out.first = CopyOut(*png, Span(*png, axis, 0, p1), rule);
  out.middle = CopyOut(*png, Span(*png, axis, p1, p2), rule);
  out.last = CopyOut(*png, Span(*png, axis, p2, extent), rule);
  return true;
}

PngPtr Stretch(TPngImage* png, Axis axis, int p1, int p2, int size, uint32_t tint, int opacity) {
  Bands bands;
  if (!MakeBands(png, axis, p1, p2, tint, opacity, bands)) return nullptr;
  const int last = Extent(*bands.last, axis);
  const int fill_end = size - last;
  // Too small for the outer bands, or nothing to repeat where something must be.
  if (fill_end < p1 || (fill_end > p1 && Extent(*bands.middle, axis) == 0)) return nullptr;
  PngPtr out = axis == Axis::kColumns ? NewPng(size, png->Height()) : NewPng(png->Width(), size);
  FillTiled(*bands.first, *out, Span(*out, axis, 0, p1));
  FillTiled(*bands.last, *out, Span(*out, axis, fill_end, size));
  FillTiled(*bands.middle, *out, Span(*out, axis, p1, fill_end));
  return out;
}

void Split3(TPngImage* png, Axis axis, int p1, int p2, uint32_t tint, int opacity, PngPtr& a,
            PngPtr& b, PngPtr& c) {
  Bands bands;
  if (!MakeBands(png, axis, p1, p2, tint, opacity, bands)) return;
  a = std::move(bands.first);
  b = std::move(bands.middle);
  c = std::move(bands.last);
}

}  // namespace

PngPtr GetPngFrame(TPngImage* strip, int count, int index) {
  if (IsEmpty(strip) || count < 1 || index < 0 || index > count - 1) return nullptr;
  if (strip->Width() % count != 0) return nullptr;
  EnsureAlpha(*strip);
  const int fw = strip->Width() / count;
  return CopyOut(*strip, {index * fw, 0, index * fw + fw, strip->Height()}, PixelRule::Plain());
}

void SplitPngAtX(TPngImage* png, int x, PngPtr& left, PngPtr& right) {
  if (IsEmpty(png)) return;
  EnsureAlpha(*png);
  if (x < 0 || png->Width() < x) return;
  left = CopyOut(*png, {0, 0, x, png->Height()}, PixelRule::Plain());
  right = CopyOut(*png, {x, 0, png->Width(), png->Height()}, PixelRule::Plain());
}

void SplitPngHorz3(TPngImage* png, int x1, int x2, uint32_t tint, int opacity, PngPtr& left,
                   PngPtr& middle, PngPtr& right) {
  Split3(png, Axis::kColumns, x1, x2, tint, opacity, left, middle, right);
}

void SplitPngVert3(TPngImage* png, int y1, int y2, uint32_t tint, int opacity, PngPtr& top,
                   PngPtr& middle, PngPtr& bottom) {
  Split3(png, Axis::kRows, y1, y2, tint, opacity, top, middle, bottom);
}

PngPtr StretchPngHorzTiled(TPngImage* png, int x1, int x2, int new_width, uint32_t tint,
                           int opacity) {
  return Stretch(png, Axis::kColumns, x1, x2, new_width, tint, opacity);
}

PngPtr StretchPngVertTiled(TPngImage* png, int y1, int y2, int new_height, uint32_t tint,
                           int opacity) {
  return Stretch(png, Axis::kRows, y1, y2, new_height, tint, opacity);
}

}  // namespace vt::skin
