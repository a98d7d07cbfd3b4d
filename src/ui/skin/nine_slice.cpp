// Nine-piece split, compose and frame drawing.
#include <array>

#include "ui/skin/png_imaging.h"
#include "ui/skin/png_pixels.h"

namespace vt::skin {
namespace {

// A missing piece measures zero, which lets DrawNinePartFrame work out its rectangles when some
// pieces are null.
int W(const TPngImage* p) {
  return p ? p->Width() : 0;
}
int H(const TPngImage* p) {
  return p ? p->Height() : 0;
}

// Row by row, top to bottom. The pointers are not const because ComposePngNineSlice may add alpha
// to the images through them.
std::array<TPngImage*, 9> All(const NinePieceRefs& p) {
  return {p.top_left, p.top,         p.top_right, p.left,        p.centre,
          p.right,    p.bottom_left, p.bottom,    p.bottom_right};
}

// The pieces of one split: each column shares a width and each row a height, and the middle
// column and row are at least a pixel wide, so every band has something to repeat.
bool FitTogether(const NinePieceRefs& p) {
  // Must run before the size tests, which dereference the pieces unchecked.
  for (const TPngImage* piece : All(p)) {
    if (!piece) return false;
  }
  const auto column = [](const TPngImage* a, const TPngImage* b, const TPngImage* c) {
    return a->Width() == b->Width() && b->Width() == c->Width();
  };
  const auto row = [](const TPngImage* a, const TPngImage* b, const TPngImage* c) {
    return a->Height() == b->Height() && b->Height() == c->Height();
  };
  // A 20 x 20 image split at (6, 6) and (14, 14) has columns and rows of 6, 8 and 6, and passes.
  return column(p.top_left, p.left, p.bottom_left) && column(p.top, p.centre, p.bottom) &&
         column(p.top_right, p.right, p.bottom_right) && row(p.top_left, p.top, p.top_right) &&
         row(p.left, p.centre, p.right) && row(p.bottom_left, p.bottom, p.bottom_right) &&
         p.centre->Width() > 0 && p.centre->Height() > 0;
}

void DrawPiece(TBitmap& bitmap, const TPngImage* piece, const Rect& rect) {
  if (piece) bitmap.Canvas().StretchDraw(rect, *piece);
}

}  // namespace

// The result only borrows the images, so the NinePieces must outlive it and keep its pieces in
// place.
NinePieceRefs Refs(const NinePieces& p) {
  return {p.top_left.get(),    p.top.get(),    p.top_right.get(),
          p.left.get(),        p.centre.get(), p.right.get(),
          p.bottom_left.get(), p.bottom.get(), p.bottom_right.get()};
}

// Nothing is written to `out` until the checks have passed, so after a false return the caller
// still has its former pieces.
bool SplitPngNineSlice(TPngImage* png, gdi::Point p1, gdi::Point p2, uint32_t tint, int opacity,
                       NinePieces& out) {
  if (IsEmpty(png)) return false;
  EnsureAlpha(*png);
  const int w = png->Width(), h = png->Height();
  const auto inside = [&](gdi::Point p) { return p.x >= 0 && p.x < w && p.y >= 0 && p.y < h; };
  // p1 may lie at 0, which leaves the left or top band empty. p2 must lie inside the image and
  // beyond p1, so the centre, right and bottom bands have at least one pixel.
  if (!IsOpacity(opacity) || p1.x >= p2.x || p1.y >= p2.y || !inside(p1) || !inside(p2)) {
    return false;
  }
  const PixelRule rule = PixelRule::Of(tint, opacity);
  // Neighbouring entries bound one band: width 30 with p1.x = 10 and p2.x = 20 gives 0, 10, 20,
  // 30, so the middle column covers x from 10 up to but not including 20.
  const int xs[] = {0, p1.x, p2.x, w};
  const int ys[] = {0, p1.y, p2.y, h};
  PngPtr* const pieces[] = {&out.top_left,    &out.top,    &out.top_right,
                            &out.left,        &out.centre, &out.right,
                            &out.bottom_left, &out.bottom, &out.bottom_right};
  for (int i = 0; i < 9; ++i) {
    // Piece 5 has c = 2 and r = 1, the right column of the middle row, which is out.right; the
    // order of `pieces` must match this.
    const int c = i % 3, r = i / 3;
    *pieces[i] = CopyOut(*png, {xs[c], ys[r], xs[c + 1], ys[r + 1]}, rule);
  }
  return true;
}

PngPtr ComposePngNineSlice(int width, int height, const NinePieceRefs& p) {
  if (!FitTogether(p)) return nullptr;
  if (p.top_left->TransparencyMode() == classlib::TPngTransparencyMode::ptmNone) {
    for (TPngImage* piece : All(p)) EnsureAlpha(*piece);
  }
  // The extra pixel keeps the middle band from vanishing: with corners 6 wide, a width of 13 is
  // accepted and 12 gives null.
  if (width < W(p.top_left) + W(p.top_right) + 1 || height < H(p.top_left) + H(p.bottom_left) + 1) {
    return nullptr;
  }
  PngPtr out = NewPng(width, height);
  // One pair of edges serves the left, centre and right pieces because FitTogether made each row
  // equally high. Height 40 with corners 6 high puts the middle band from 6 to 34.
  const int mid_top = H(p.top_left), mid_bottom = height - H(p.bottom_left);
  FillTiled(*p.top_left, *out, {0, 0, W(p.top_left), H(p.top_left)});
  FillTiled(*p.top, *out, {W(p.top_left), 0, width - W(p.top_right), H(p.top)});
  FillTiled(*p.top_right, *out, {width - W(p.top_right), 0, width, H(p.top_right)});
  FillTiled(*p.bottom_left, *out, {0, height - H(p.bottom_left), W(p.bottom_left), height});
  FillTiled(*p.bottom, *out,
            {W(p.bottom_left), height - H(p.bottom), width - W(p.bottom_right), height});
  FillTiled(*p.bottom_right, *out,
            {width - W(p.bottom_right), height - H(p.bottom_right), width, height});
  FillTiled(*p.left, *out, {0, mid_top, W(p.left), mid_bottom});
  FillTiled(*p.centre, *out, {W(p.left), mid_top, width - W(p.right), mid_bottom});
  FillTiled(*p.right, *out, {width - W(p.right), mid_top, width, mid_bottom});
  return out;
}

// More lenient than ComposePngNineSlice: pieces may be missing or differ in size, and the target
// size is not checked against them.
void DrawNinePartFrame(TBitmap* bitmap, int width, int height, const NinePieceRefs& p) {
  if (!bitmap) return;
  bitmap->SetSize(width, height);
  // Comes before any drawing, so that places no piece covers don't show what the bitmap held
  // before.
  ClearBitmap32(bitmap);
  DrawPiece(*bitmap, p.top_left, {0, 0, W(p.top_left), H(p.top_left)});
  DrawPiece(*bitmap, p.bottom_left, {0, height - H(p.bottom_left), W(p.bottom_left), height});
  DrawPiece(*bitmap, p.top_right, {width - W(p.top_right), 0, width, H(p.top_right)});
  DrawPiece(*bitmap, p.bottom_right,
            {width - W(p.bottom_right), height - H(p.bottom_right), width, height});
  // A missing top piece makes this rectangle zero high.
  DrawPngTiledHorz(bitmap, p.top, {W(p.top_left), 0, width - W(p.top_right), H(p.top)});
  DrawPngTiledVert(bitmap, p.left, {0, H(p.top_left), W(p.left), height - H(p.bottom_left)});
  DrawPngTiledVert(bitmap, p.right,
                   {width - W(p.right), H(p.top_right), width, height - H(p.bottom_right)});
  DrawPngTiledHorz(bitmap, p.bottom,
                   {W(p.bottom_left), height - H(p.bottom), width - W(p.bottom_right), height});
  // Bounded by the edge pieces, not the corners: without a left piece the centre starts at x = 0.
  DrawPngTiled(bitmap, p.centre, {W(p.left), H(p.top), width - W(p.right), height - H(p.bottom)});
}

}  // namespace vt::skin
