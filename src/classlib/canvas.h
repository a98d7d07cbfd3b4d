// The class library's canvas (TCanvas): the drawing layer's device context plus drawing of
// pictures. Whatever surface it draws on, the canvas treats its pixels as the drawing layer
// does: fills are opaque, text writes colour bytes only, alpha blending is premultiplied.
#pragma once

#include "classlib/graphic.h"
#include "platform/gdi/canvas.h"

namespace vt::classlib {

class TCanvas : public gdi::Canvas {
 public:
  using gdi::Canvas::Canvas;

  // The picture at its own size with its top-left corner at (x, y).
  void Draw(int x, int y, const TGraphic& graphic);
  // The picture scaled onto `rect`; an empty picture or rectangle draws nothing.
  void StretchDraw(const gdi::Rect& rect, const TGraphic& graphic);

  int TextWidth(base::StringView text) { return TextExtent(text).cx; }
  int TextHeight(base::StringView text) { return TextExtent(text).cy; }
};

}  // namespace vt::classlib
