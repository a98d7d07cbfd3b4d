// The screen's pixels as the X server holds them, for the screen-region picker and the crash
// reporter's screenshot.
#pragma once

#include "platform/gdi/geometry.h"
#include "platform/gdi/surface.h"

namespace vt::win {

// The rectangle of the root window of the display in DISPLAY, as opaque pixels; an empty
// surface when there is no display or the server refuses.
gdi::Surface CaptureXScreen(const gdi::Rect& area);

}  // namespace vt::win
