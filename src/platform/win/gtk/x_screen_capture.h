// The screen's pixels as the X server holds them, for the screen-region picker and the crash
// reporter's screenshot.
#pragma once

#include "platform/gdi/geometry.h"
#include "platform/gdi/surface.h"

namespace vt::win {

// The rectangle of the root window of the display in DISPLAY, as opaque pixels read in one
// request (black where the rectangle leaves the screen); an empty surface when there is no
// display or the server refuses. A refusal never ends the process.
gdi::Surface CaptureXScreen(const gdi::Rect& area);

}  // namespace vt::win
