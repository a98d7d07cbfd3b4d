// The skinned toolkit's classes as form resources name them, with their published properties.
#pragma once

namespace vt::skin {

// Registers TVellPadding and TVellPopupMenu; calling it again does no harm.
void RegisterSkinClasses();

}  // namespace vt::skin
