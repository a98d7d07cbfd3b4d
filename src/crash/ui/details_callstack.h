// The call-stack tab of the details list: one piece per caption run, each with its own columns
// (address, relative address, module, unit, line, relative line, function) found in its text.
#pragma once

#include <string>

#include "crash/ui/details_format.h"

namespace vt::crash {

FormattedTab FormatCallStack(const std::u16string& text);

}  // namespace vt::crash
