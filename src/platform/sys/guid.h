// New globally unique identifiers, from the kernel's random source.
#pragma once

#include "base/text.h"

namespace vt::sys {

// A new random (version 4) GUID in its registry text form: "{", 8-4-4-4-12 upper-case
// hexadecimal digits, "}". Throws Error when the random source fails.
base::String CreateGuidText();

}  // namespace vt::sys
