// The GTK 3 backend on X11: every window is an undecorated, app-paintable toplevel with an
// RGBA visual that paints the last image pushed to it with cairo.
#pragma once

#include <memory>

namespace vt::win {

// Chooses X11, opens the display and installs the backend. False when no display can be
// opened (nothing is installed then).
bool InstallGtkBackend();

}  // namespace vt::win
