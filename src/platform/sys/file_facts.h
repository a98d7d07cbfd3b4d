// Facts about files that the program's routines ask for by name.
#pragma once

#include <cstdint>

#include "base/text.h"

namespace vt::sys {

// True when a file or folder of that name exists. A name whose last part has no extension is
// also tried with ".exe", ".com", ".bat", ".cmd" and ".dll" appended, in that order.
bool FileExistsEx(const base::String& path);

// The size in bytes of the file at `path` (following symbolic links; 0 for a folder), with the
// full 64-bit range; -1 when there is nothing at `path`.
int64_t GetFileSizeByName(const base::String& path);

}  // namespace vt::sys
