// Virtual-key codes of GDK key values.
#pragma once

#include "platform/win/win_types.h"

namespace vt::win {

// 0 for keys that have no virtual-key code here.
UINT VirtualKeyFor(unsigned keyval);

}  // namespace vt::win
