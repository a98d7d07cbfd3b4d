// Linker map text (".map" beside a module): class rows, the detailed map of segments, publics
// by value, line numbers and the entry point.
#pragma once

#include <string_view>

#include "crash/core/map_file.h"

namespace vt::crash {

// Adds what the text holds to `map` (its CodeStart and DataStart set) and sorts it; true when
// it yielded at least one class row.
bool ParseLinkerMapFile(TMapFile& map, std::string_view text);

}  // namespace vt::crash
