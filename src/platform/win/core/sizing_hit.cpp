/*
 * Tells which sizing edge or corner of a box a point lies on, trying corners before sides because
 * a corner point also lies in a side's band.
 */
#include "platform/win/sizing_hit.h"

namespace vt::win {

LRESULT SizingHit(const RECT& box, POINT p, int edge, int corner) {
  if (p.x < box.left || p.y < box.top || p.x >= box.right || p.y >= box.bottom) return HTNOWHERE;
  const bool left = p.x < box.left + edge, right = p.x >= box.right - edge;
  const bool top = p.y < box.top + edge, bottom = p.y >= box.bottom - edge;
  // With edge 8 and corner 16, a point 3 across and 12 down from the top left is left and
  // near_top, so it gives HTTOPLEFT.
  const bool near_left = p.x < box.left + corner, near_right = p.x >= box.right - corner;
  const bool near_top = p.y < box.top + corner, near_bottom = p.y >= box.bottom - corner;
  if ((top && near_left) || (left && near_top)) return HTTOPLEFT;
  if ((top && near_right) || (right && near_top)) return HTTOPRIGHT;
  if ((bottom && near_left) || (left && near_bottom)) return HTBOTTOMLEFT;
  if ((bottom && near_right) || (right && near_bottom)) return HTBOTTOMRIGHT;
  if (left) return HTLEFT;
  if (right) return HTRIGHT;
  if (top) return HTTOP;
  if (bottom) return HTBOTTOM;
  return HTNOWHERE;
}

}  // namespace vt::win
