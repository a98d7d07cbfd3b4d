// Font character sets by their Windows identifier names, as language files give them.
#pragma once

#include "base/text.h"

namespace vt::app {

inline constexpr int DEFAULT_CHARSET = 1;

// The number of a name such as "ANSI_CHARSET" or "GB2312_CHARSET" (case ignored);
// DEFAULT_CHARSET for a name that is not one.
int CharsetFromName(base::StringView name);

}  // namespace vt::app
