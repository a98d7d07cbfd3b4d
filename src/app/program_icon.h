// The program's icon: the logo in the sizes desktops ask for, drawn by the skin generator and
// compiled in, given to the window layer so that every top-level window carries it.
#pragma once

#include "classlib/resources.h"

namespace vt::app {

// Gives the window layer every size of the icon that `source` holds.
void InstallProgramIcon(const classlib::TResourceSource& source = classlib::EmbeddedResources());

}  // namespace vt::app
