// What the GTK backend tells of the display: the screen and work areas, the window manager,
// and the facts that drawing code and crash reports read.
#pragma once

#include "platform/win/win_types.h"

namespace vt::win::gtk {

RECT ScreenRect();
RECT WorkArea();
SIZE LargestWorkArea();

// What drawing code reads through GetSystemMetrics and SystemParametersInfo, and the display
// mode that crash reports name.
void PublishDisplay();

bool WindowManagerRuns();
// Whether the window manager moves and sizes windows for us (_NET_WM_MOVERESIZE).
bool WindowManagerMoves();

}  // namespace vt::win::gtk
