// The crash reporter's screenshot: the whole screen with the mouse pointer drawn in, or only
// what the program's own windows show.
#pragma once

#include "crash/ui/nv_bitmap.h"

namespace vt::crash {

// With `own_windows_only`, the bounding box of the program's visible, not minimised top-level
// windows, with everything outside them white; nil when none is visible or the screen cannot
// be read. The whole screen needs only the display; the own windows are the window layer's and
// are asked for on its thread.
INVBitmap CaptureScreen(bool own_windows_only);

}  // namespace vt::crash
