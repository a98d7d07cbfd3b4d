// The skinned toolkit's classes as form resources name them, with their published properties.
#pragma once

namespace vt::skin {

// Registers TVellPadding, TVellPopupMenu, the classic skinned form with its caption button, the
// non-client painter with its skin resource and the message dialog; calling it again does no
// harm.
void RegisterSkinClasses();
// The classic skinned form's part of it.
void RegisterVellFormClasses();
// The non-client painter's part of it.
void RegisterNcClasses();

}  // namespace vt::skin
