// Tiled drawing with the PNG draw operation: each cell gets the whole PNG scaled to it. The
// PNG is premultiplied once per call and every cell blended from that one surface, just as
// the PNG draw operation blends it.
#include <algorithm>

#include "ui/skin/png_imaging.h"
#include "ui/skin/png_pixels.h"

namespace vt::skin {
namespace {

class CellPainter {
 public:
  CellPainter(TBitmap& bitmap, const TPngImage& png)
      : canvas_(bitmap.Canvas()),
        source_(png.Premultiplied()),
        whole_{0, 0, png.Width(), png.Height()} {}

  void Draw(const Rect& cell) {
    if (cell.IsEmpty()) return;
    canvas_.AlphaBlend(cell, source_, whole_, {gdi::kAcSrcOver, 0, 255, gdi::kAcSrcAlpha});
  }

 private:
  classlib::TCanvas& canvas_;
  const gdi::Surface source_;
  const Rect whole_;
};

}  // namespace

void DrawPngTiledHorz(TBitmap* bitmap, const TPngImage* png, const Rect& rect) {
  if (!bitmap || IsEmpty(png)) return;  // a PNG without width would never advance
  const int pw = png->Width();
  CellPainter painter(*bitmap, *png);
  for (int x = 0; x < rect.Width(); x += pw) {
    painter.Draw({rect.left + x, rect.top, std::min(rect.left + x + pw, rect.right), rect.bottom});
  }
}

void DrawPngTiledVert(TBitmap* bitmap, const TPngImage* png, const Rect& rect) {
  if (!bitmap || IsEmpty(png)) return;
  const int ph = png->Height();
  CellPainter painter(*bitmap, *png);
  for (int y = 0; y < rect.Height(); y += ph) {
    painter.Draw({rect.left, rect.top + y, rect.right, std::min(rect.top + y + ph, rect.bottom)});
  }
}

void DrawPngTiled(TBitmap* bitmap, const TPngImage* png, const Rect& rect) {
  if (!bitmap || IsEmpty(png)) return;
  const int pw = png->Width(), ph = png->Height();
  CellPainter painter(*bitmap, *png);
  for (int x = 0; x < rect.Width(); x += pw) {
    for (int y = 0; y < rect.Height(); y += ph) {
      painter.Draw({rect.left + x, rect.top + y, std::min(rect.left + x + pw, rect.right),
                    std::min(rect.top + y + ph, rect.bottom)});
    }
  }
}

}  // namespace vt::skin
