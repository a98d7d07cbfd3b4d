// Drawing of the standard frames shared by the controls and the windows that draw their own:
// DrawFrameControl's push button and check box, and the dotted focus rectangle.
#pragma once

#include "platform/gdi/canvas.h"
#include "platform/win/window.h"

namespace vt::win {

inline constexpr UINT DFC_BUTTON = 4;
inline constexpr UINT DFCS_BUTTONCHECK = 0x0000;
inline constexpr UINT DFCS_BUTTONPUSH = 0x0010;
inline constexpr UINT DFCS_INACTIVE = 0x0100;
inline constexpr UINT DFCS_PUSHED = 0x0200;
inline constexpr UINT DFCS_CHECKED = 0x0400;
inline constexpr UINT DFCS_HOT = 0x1000;

// Draws into `rect` (the context's coordinates). A push button leaves its face filled with
// COLOR_BTNFACE for the caller's content; a check box draws its square. False for a kind
// this layer does not draw.
BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state);
BOOL DrawFocusRect(HDC dc, const RECT* rect);

// The same on a canvas, for code that already holds one.
bool DrawFrameControl(gdi::Canvas& canvas, const RECT& rect, UINT type, UINT state);
// Every other pixel of the rectangle's outline is inverted, as Windows draws it.
void DrawFocusRect(gdi::Canvas& canvas, const RECT& rect);

}  // namespace vt::win
