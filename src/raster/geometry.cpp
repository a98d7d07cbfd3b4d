/*
 * Converts fixed-point rectangles to integer ones, rounding to the nearest, outwards or inwards.
 */
#include "raster/geometry.h"

#include <algorithm>

namespace vt::VT_RASTER_NS {

TRect RectOf(const TFixedRect& r, TRectRounding rounding) {
  switch (rounding) {
    case TRectRounding::kClosest:
      return {FixedToIntNearest(r.left), FixedToIntNearest(r.top), FixedToIntNearest(r.right),
              FixedToIntNearest(r.bottom)};
    case TRectRounding::kOutside:
      return {FixedToIntDown(r.left), FixedToIntDown(r.top), FixedToIntUp(r.right),
              FixedToIntUp(r.bottom)};
    case TRectRounding::kInside: {
      TRect out{FixedToIntUp(r.left), FixedToIntUp(r.top), FixedToIntDown(r.right),
                FixedToIntDown(r.bottom)};
      // Edges 1.2 and 1.8 round inwards to 2 and 1; raising the right edge to 2 gives an empty
      // rectangle instead of an inverted one.
      out.right = std::max(out.right, out.left);
      out.bottom = std::max(out.bottom, out.top);
      return out;
    }
  }
  return {};
}

}  // namespace vt::VT_RASTER_NS
