// Program databases (".pdb") beside a module. They are read through the system's debug-help
// library, which this platform does not have, so they never yield data.
#pragma once

#include <string>

#include "crash/core/map_file.h"

namespace vt::crash {

// True when the debug-help library with all the entry points the reader needs is there.
bool LoadDbgHelp();

// False ("no data") unless the debug-help library is there.
bool LoadPdbFile(const std::u16string& path, TMapFile& map);

}  // namespace vt::crash
