// The skinned toolkit's classes as form resources name them, with their published properties.
#pragma once

namespace vt::skin {

// Registers TVellPadding, TVellPopupMenu, the non-client painter with its skin resource and
// the message dialog; calling it again does no harm.
void RegisterSkinClasses();
// The non-client painter's part of it.
void RegisterNcClasses();

}  // namespace vt::skin
