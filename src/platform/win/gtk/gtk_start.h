// GTK's start on X11, shared by everything of the program that opens the display.
#pragma once

namespace vt::win {

// Starts GTK on the X11 backend. False when no display can be opened.
bool StartGtk();

}  // namespace vt::win
