// How a volume's file system tells names apart. NTFS, as this index keeps it, compares names
// exactly; FAT compares them without case: a short name is stored upper-cased in its code page and
// a long name is matched after simple Unicode upper-casing, one UTF-16 unit at a time. Short names
// reach the index as Unicode already, so one upper-casing of each unit serves both.
#pragma once

#include "base/text.h"

namespace vt::base {

// The unit FAT compares `c` as: its simple Unicode capital, or `c` itself.
char16_t FatUpper(char16_t c);

// `a` and `b` name the same entry on a FAT volume.
bool FatSameName(StringView a, StringView b);

}  // namespace vt::base
