// The plain look's frames: flat, one pixel, in the system colours, so that they sit quietly
// beside the skinned windows.
#include "platform/win/controls/draw.h"

#include "platform/gdi/system.h"

namespace vt::win {

namespace {

using gdi::GetSysColor;

void PushButton(gdi::Canvas& c, const RECT& r, UINT state) {
  const bool pushed = state & DFCS_PUSHED;
  const bool inactive = state & DFCS_INACTIVE;
  c.FillRect(r, GetSysColor(inactive ? gdi::COLOR_BTNFACE : gdi::COLOR_BTNSHADOW));
  RECT face{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  c.FillRect(face, GetSysColor(gdi::COLOR_BTNFACE));
  if (inactive) {
    c.brush().style = gdi::BrushStyle::kSolid;
    c.brush().color = GetSysColor(gdi::COLOR_BTNSHADOW);
    c.FrameRect(r);
    return;
  }
  // A pressed face is one shade darker; a hot one lighter.
  if (pushed)
    c.FillRect(face, GetSysColor(gdi::COLOR_3DLIGHT) & 0xC0C0C0);
  else if (state & DFCS_HOT)
    c.FillRect(face, GetSysColor(gdi::COLOR_3DLIGHT));
}

void CheckBox(gdi::Canvas& c, const RECT& r, UINT state) {
  const bool inactive = state & DFCS_INACTIVE;
  c.FillRect(r, GetSysColor(gdi::COLOR_BTNSHADOW));
  RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  c.FillRect(inner, GetSysColor(inactive || (state & DFCS_PUSHED) ? gdi::COLOR_BTNFACE
                                                                   : gdi::COLOR_WINDOW));
  if (!(state & DFCS_CHECKED)) return;
  // A tick from the left third down to the bottom third and up to the top right.
  const gdi::ColorRef ink = GetSysColor(inactive ? gdi::COLOR_GRAYTEXT : gdi::COLOR_WINDOWTEXT);
  const int w = inner.Width(), h = inner.Height();
  const int x0 = inner.left + w / 5, y0 = inner.top + h / 2;
  const int x1 = inner.left + w * 2 / 5, y1 = inner.top + h * 3 / 4;
  const int x2 = inner.left + w * 4 / 5, y2 = inner.top + h / 4;
  c.pen() = gdi::Pen{ink, 1, gdi::PenStyle::kSolid};
  for (int d = 0; d < 2; ++d) {
    c.MoveTo(x0, y0 + d);
    c.LineTo(x1, y1 + d);
    c.LineTo(x2 + 1, y2 + d - 1);
  }
}

}  // namespace

bool DrawFrameControl(gdi::Canvas& canvas, const RECT& rect, UINT type, UINT state) {
  if (type != DFC_BUTTON || rect.IsEmpty()) return false;
  if (state & DFCS_BUTTONPUSH)
    PushButton(canvas, rect, state);
  else
    CheckBox(canvas, rect, state);
  return true;
}

void DrawFocusRect(gdi::Canvas& canvas, const RECT& rect) {
  if (rect.IsEmpty()) return;
  // Every other pixel of the outline, counted on a checkerboard so that corners meet evenly.
  auto invert = [&](int x, int y) {
    if (((x - rect.left) + (y - rect.top)) & 1) return;
    gdi::ColorRef px = canvas.GetPixel(x, y);
    if (px != gdi::kInvalidColor) canvas.SetPixel(x, y, px ^ 0xFFFFFF);
  };
  for (int x = rect.left; x < rect.right; ++x) {
    invert(x, rect.top);
    if (rect.Height() > 1) invert(x, rect.bottom - 1);
  }
  for (int y = rect.top + 1; y < rect.bottom - 1; ++y) {
    invert(rect.left, y);
    if (rect.Width() > 1) invert(rect.right - 1, y);
  }
}

BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state) {
  if (!dc || !rect) return FALSE;
  auto canvas = CanvasFor(dc);
  return DrawFrameControl(*canvas, *rect, type, state) ? TRUE : FALSE;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  if (!dc || !rect) return FALSE;
  auto canvas = CanvasFor(dc);
  DrawFocusRect(*canvas, *rect);
  return TRUE;
}

}  // namespace vt::win
