// Linker map text as a ".map" file beside a module brings it.
#include <cstdint>
#include <string_view>

#include "crash/core/map_file.h"
#include "crash/core/map_file_linker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vt::crash::TMapFile map;
  map.CodeStart = 0x400000;
  map.DataStart = 0x800000;
  map.Loaded = true;
  vt::crash::ParseLinkerMapFile(map, std::string_view(reinterpret_cast<const char*>(data), size));
  uint64_t next = 0;
  for (uint64_t a : {0x400000ull, 0x401000ull, 0x800010ull})
    map.LineAtAddress(a, next), map.PublicAtAddress(a),
        map.FindPublicByName(true, "Unit", "X", false);
  return 0;
}
