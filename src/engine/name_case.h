// The index compares a FAT volume's names as the file system does (see base/name_case.h); the
// change sources below the engine need the same rule, so it lives in base.
#pragma once

#include "base/name_case.h"

namespace vt::engine {

using base::FatSameName;
using base::FatUpper;

}  // namespace vt::engine
