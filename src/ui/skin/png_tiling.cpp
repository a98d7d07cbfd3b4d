// Tiled drawing with the PNG draw operation: each cell gets the whole PNG scaled to it.
#include <algorithm>

#include "ui/skin/png_imaging.h"
#include "ui/skin/png_pixels.h"

namespace vt::skin {
namespace {

void DrawCell(TBitmap& bitmap, const TPngImage& png, const Rect& cell) {
  if (cell.IsEmpty()) return;
  bitmap.Canvas().StretchDraw(cell, png);
}

}  // namespace

void DrawPngTiledHorz(TBitmap* bitmap, const TPngImage* png, const Rect& rect) {
  if (!bitmap || IsEmpty(png)) return;  // a PNG without width would never advance
  const int pw = png->Width();
  for (int x = 0; x < rect.Width(); x += pw) {
    DrawCell(*bitmap, *png,
             {rect.left + x, rect.top, std::min(rect.left + x + pw, rect.right), rect.bottom});
  }
}

void DrawPngTiledVert(TBitmap* bitmap, const TPngImage* png, const Rect& rect) {
  if (!bitmap || IsEmpty(png)) return;
  const int ph = png->Height();
  for (int y = 0; y < rect.Height(); y += ph) {
    DrawCell(*bitmap, *png,
             {rect.left, rect.top + y, rect.right, std::min(rect.top + y + ph, rect.bottom)});
  }
}

void DrawPngTiled(TBitmap* bitmap, const TPngImage* png, const Rect& rect) {
  if (!bitmap || IsEmpty(png)) return;
  const int pw = png->Width(), ph = png->Height();
  for (int x = 0; x < rect.Width(); x += pw) {
    for (int y = 0; y < rect.Height(); y += ph) {
      DrawCell(*bitmap, *png,
               {rect.left + x, rect.top + y, std::min(rect.left + x + pw, rect.right),
                std::min(rect.top + y + ph, rect.bottom)});
    }
  }
}

}  // namespace vt::skin
