// The imaging routines every skinned control and window paints with: cutting state frames out
// of strips, three- and nine-piece splitting and stretching, tiling, tint, grey, alpha, copies
// between 32-bit bitmaps and PNG images, and alpha for text drawn on layered bitmaps.
//
// Pixel arithmetic rounds to the nearest integer with ties to even; integer division truncates.
// A routine returns a new image owned by the caller, or none (null) on bad geometry; it raises
// nothing on bad geometry and frees none of its arguments. Failed routines leave their output
// arguments untouched. A source PNG without transparency that a routine reads alpha from gets
// an opaque alpha channel first: the source itself is changed.
//
// A tint colour is 0x00BBGGRR; kNoTintColor means no tint. An opacity is 0..255 and scales
// alpha as (opacity * alpha) div 255; 255 leaves it.
#pragma once

#include <cstdint>
#include <memory>

#include "base/text.h"
#include "classlib/bitmap.h"
#include "classlib/canvas.h"
#include "classlib/png_image.h"
#include "classlib/types.h"
#include "platform/gdi/font.h"
#include "platform/gdi/geometry.h"

namespace vt::skin {

using classlib::TBitmap;
using classlib::TPngImage;
using PngPtr = std::unique_ptr<TPngImage>;
using gdi::Rect;

inline constexpr uint32_t kNoTintColor = classlib::clNone;

// Frame `index` of a strip of `count` frames of equal width; none unless 0 <= index < count
// and the width divides by the count.
PngPtr GetPngFrame(TPngImage* strip, int count, int index);

// Columns 0..x-1 and x..width-1; nothing unless 0 <= x <= width.
void SplitPngAtX(TPngImage* png, int x, PngPtr& left, PngPtr& right);

// Three bands at x1 and x2 (y1 and y2), tinted and scaled by the opacity. Nothing unless
// 0 < x1 <= x2 <= width and the opacity is 0..255.
void SplitPngHorz3(TPngImage* png, int x1, int x2, uint32_t tint, int opacity, PngPtr& left,
                   PngPtr& middle, PngPtr& right);
void SplitPngVert3(TPngImage* png, int y1, int y2, uint32_t tint, int opacity, PngPtr& top,
                   PngPtr& middle, PngPtr& bottom);

// The three bands put together at a new width (height), the middle band repeated between the
// outer ones. None under the split's conditions, for a size smaller than the outer bands, or
// for an empty middle band with columns (rows) left to fill.
PngPtr StretchPngHorzTiled(TPngImage* png, int x1, int x2, int new_width, uint32_t tint,
                           int opacity);
PngPtr StretchPngVertTiled(TPngImage* png, int y1, int y2, int new_height, uint32_t tint,
                           int opacity);

struct NinePieces {
  PngPtr top_left, top, top_right, left, centre, right, bottom_left, bottom, bottom_right;
};
struct NinePieceRefs {
  TPngImage* top_left;
  TPngImage* top;
  TPngImage* top_right;
  TPngImage* left;
  TPngImage* centre;
  TPngImage* right;
  TPngImage* bottom_left;
  TPngImage* bottom;
  TPngImage* bottom_right;
};
NinePieceRefs Refs(const NinePieces& pieces);

// Nine pieces split at (x1, y1) and (x2, y2); false (pieces untouched) unless x1 < x2, y1 < y2,
// both points lie inside the image and the opacity is 0..255.
bool SplitPngNineSlice(TPngImage* png, gdi::Point p1, gdi::Point p2, uint32_t tint, int opacity,
                       NinePieces& out);
// The pieces of one split put together at width x height, the bands and centre repeated.
// None unless the result exceeds the corners by a pixel both ways and the pieces fit together
// as one split's pieces do.
PngPtr ComposePngNineSlice(int width, int height, const NinePieceRefs& pieces);
// Sizes and clears the bitmap, then draws the corners and tiles the bands and centre with the
// PNG draw operation. Missing pieces are left out.
void DrawNinePartFrame(TBitmap* bitmap, int width, int height, const NinePieceRefs& pieces);

// The PNG drawn again and again into `rect`, each cell scaled by the PNG draw operation; the
// last cell takes the whole PNG squeezed to what is left. Nothing for an empty PNG.
void DrawPngTiledHorz(TBitmap* bitmap, const TPngImage* png, const Rect& rect);
void DrawPngTiledVert(TBitmap* bitmap, const TPngImage* png, const Rect& rect);
void DrawPngTiled(TBitmap* bitmap, const TPngImage* png, const Rect& rect);

// A tinted copy with alpha scaled by the opacity; none for an empty PNG or a bad opacity.
PngPtr CopyPngTinted(TPngImage* png, uint32_t tint, int opacity);
void ScalePngAlpha(TPngImage* png, int factor);
void SetPngAlpha(TPngImage* png, uint8_t alpha);
// A width x height PNG of one colour (a system colour reference is resolved), every alpha
// byte the opacity.
PngPtr CreateSolidPng(int width, int height, uint32_t color, int opacity);

// Copies of a rectangle that lies inside the source; none otherwise.
PngPtr CropPng(TPngImage* png, const Rect& rect);
PngPtr CropBitmapToPng(const TBitmap* bitmap, const Rect& rect);
std::unique_ptr<TBitmap> CropBitmap32(const TBitmap* bitmap, const Rect& rect);
// The PNG's colour and alpha written into the bitmap at the rectangle, cut to the smaller of
// the two sizes; nothing unless the rectangle lies inside the bitmap.
void CopyPngToBitmap32(TBitmap* bitmap, const Rect& rect, TPngImage* png);

// A PNG of the bitmap's rectangle with the text drawn on it, alpha 255 where the text changed
// all three colour bytes and 0 where it changed none. None unless the rectangle is inside.
PngPtr PngFromBitmapRegion(const TBitmap* bitmap, base::StringView text, const gdi::Font& font,
                           const Rect& rect);

// Whole-bitmap passes on the bytes B, G, R, A.
void TintBitmap(TBitmap* bitmap, uint32_t tint, int opacity);
void GrayscaleBitmap(TBitmap* bitmap);
void GrayscaleBitmapInner(TBitmap* bitmap, int border);
void SetBitmapAlphaOpaque(TBitmap* bitmap);
void ClearBitmap32(TBitmap* bitmap);
// Gives opaque alpha to the pixels whose colour text changed on `target`, a copy of
// `reference`; mixes the two where only alpha differs. Nothing for bitmaps of different sizes.
void MergeBitmapAlpha(TBitmap* target, const TBitmap* reference);

// AlphaBlend of the whole source onto `rect` (same size) with a constant alpha and no
// per-pixel alpha; onto a canvas the alpha is 255, which copies the source.
void AlphaBlendBitmapOnBitmap(const TBitmap* source, TBitmap* target, const Rect& rect,
                              uint8_t alpha);
void AlphaBlendBitmapOnCanvas(const TBitmap* source, classlib::TCanvas& canvas, const Rect& rect);

}  // namespace vt::skin
