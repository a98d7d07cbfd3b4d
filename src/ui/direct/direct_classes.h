// The direct-drawn classes as form resources name them, with their published properties.
#pragma once

namespace vt::direct {

// Registers the control bases, TVDFButton and TVellDirectForm (and the skin classes they use);
// calling it again does no harm.
void RegisterDirectClasses();

}  // namespace vt::direct
