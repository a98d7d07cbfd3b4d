// Which part of a resizable box's frame a point grips: the default window procedure's frame and
// a self-drawn form's shadow margin size their windows by the same rule.
#pragma once

#include "platform/win/win_constants.h"
#include "platform/win/win_types.h"

namespace vt::win {

// The hit-test code of the edge (HTLEFT ... HTBOTTOM) or corner (HTTOPLEFT ...) of `box` under
// `p`: an edge is the band `edge` pixels wide inside each side; a corner takes the band of one
// side where it lies within `corner` pixels of the side that meets it. HTNOWHERE for a point
// outside the box or inside the bands.
LRESULT SizingHit(const RECT& box, POINT p, int edge, int corner);

}  // namespace vt::win
