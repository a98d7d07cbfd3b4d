// TD32 debug data ("FB09" and "FB0A"): in a ".tds" file beside a module, in the module file
// itself, or at the place a PE image's debug directory names.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "crash/core/map_file.h"

namespace vt::crash {

struct Td32Groups {
  int code_groups = 2;  // 3 when the image's second section is code too
  uint64_t shift = 0;   // added to addresses of group 2 of 3
};

// Reads TD32 data into `map`; "FB09" is refused when `embedded` is set.
bool Td32Load(std::span<const uint8_t> data, bool embedded, const Td32Groups& groups,
              TMapFile& map);

// The ".tds" file beside the module (or the module file itself when there is none). A ".tds"
// file whose last write lies on an earlier day than that of the ".map" file of the same name
// is left out.
bool LoadTd32Info(bool embedded, TMapFile& map);

// The day rule alone: true when the ".tds" file is older by the day than the ".map" file.
bool IsTdsOlderThanMap(const std::u16string& tds_path, const std::u16string& map_path);

}  // namespace vt::crash
