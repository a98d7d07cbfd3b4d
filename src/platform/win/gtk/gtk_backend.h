// The GTK 3 backend on X11: every window is an undecorated, app-paintable toplevel with an
// RGBA visual that paints the last image pushed to it with cairo.
#pragma once

#include <memory>

namespace vt::win {

// Chooses X11, opens the display and installs the backend. False when no display can be
// opened (nothing is installed then). The program's name and class become the WM_CLASS of
// its windows (null: GTK's defaults, from the executable's name).
bool InstallGtkBackend(const char* program_name = nullptr, const char* program_class = nullptr);

}  // namespace vt::win
