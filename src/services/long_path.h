// Path helpers of the update check: the temporary folder and a path's long form. Linux has no
// short names, so the long form of a path is the path itself once every part of it is found.
#pragma once

#include "base/text.h"

namespace vt::services {

// The 1-based position of the last `ch` (its first character) in `text`; 0 when absent.
int LastCharPos(base::StringView text, base::StringView ch);

// Puts the long form of `path` in `result` when every part of it exists, else empties it.
// Returns the length of `path`, or 0 on failure. A name without a folder is its own long form.
int ExpandLongPath(base::StringView path, base::String& result);
// The long form of `path`; empty when a part of it does not exist.
base::String GetLongPath(base::StringView path);

// The user's temporary folder ($TMPDIR, else /tmp) in its long form, with a trailing "/";
// empty when it does not exist.
base::String GetTempDir();

}  // namespace vt::services
