/*
 * Places pictures on the canvas: Draw builds a rectangle of the picture's own size, and
 * StretchDraw lets the picture paint itself into it.
 */
#include "classlib/canvas.h"

namespace vt::classlib {

void TCanvas::Draw(int x, int y, const TGraphic& graphic) {
  StretchDraw({x, y, x + graphic.Width(), y + graphic.Height()}, graphic);
}

void TCanvas::StretchDraw(const gdi::Rect& rect, const TGraphic& graphic) {
  if (graphic.Empty() || rect.IsEmpty()) return;
  graphic.Draw(*this, rect);
}

}  // namespace vt::classlib
