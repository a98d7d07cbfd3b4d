// JCL debug data (".jdbg" beside a module): source names, symbols and line numbers in tables
// of 7-bit groups, names in a packed words area.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "crash/core/map_file.h"

namespace vt::crash {

// Adds the file's data to `map`; true when the file has a valid header (even with empty
// tables). `map.Loaded` is set then.
bool LoadJdbgFile(const std::u16string& path, TMapFile& map);
bool LoadJdbgData(std::span<const uint8_t> data, TMapFile& map);

}  // namespace vt::crash
