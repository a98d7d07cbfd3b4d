// Rectangles of the library: integer ones are the drawing layer's; fixed-point and float ones
// are its own.
#pragma once

#include <cmath>
#include <limits>

#include "platform/gdi/geometry.h"
#include "raster/low_level.h"
#include "raster/ns.h"

namespace vt::VT_RASTER_NS {

using TRect = gdi::Rect;

struct TFixedRect {
  TFixed left = 0, top = 0, right = 0, bottom = 0;
};

struct TFloatRect {
  float left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const TFloatRect&, const TFloatRect&) = default;
};

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

inline TRect RectOf(int left, int top, int right, int bottom) {
  return {left, top, right, bottom};
}

enum class TRectRounding { kClosest, kOutside, kInside };
TRect RectOf(const TFixedRect& r, TRectRounding rounding);
inline TFixedRect FixedRect(int left, int top, int right, int bottom) {
  return {Fixed(left), Fixed(top), Fixed(right), Fixed(bottom)};
}

// True unless left < right and top < bottom.
inline bool IsRectEmpty(const TRect& r) {
  return r.IsEmpty();
}
// The common part; false, and the all-zero rectangle, when it is empty.
inline bool IntersectRect(TRect& result, const TRect& a, const TRect& b) {
  result = gdi::Intersect(a, b);
  return !result.IsEmpty();
}

}  // namespace vt::VT_RASTER_NS
