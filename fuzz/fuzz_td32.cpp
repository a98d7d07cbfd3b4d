// TD32 debug data as a ".tds" file or a module image brings it; the first byte chooses the
// embedded reading and the code groups.
#include <cstdint>
#include <span>

#include "crash/core/td32_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  vt::crash::TMapFile map;
  map.CodeStart = 0x400000;
  map.DataStart = 0x800000;
  vt::crash::Td32Groups groups;
  groups.code_groups = (data[0] & 2) != 0 ? 3 : 2;
  groups.shift = 0x1000;
  if (vt::crash::Td32Load(std::span<const uint8_t>(data + 1, size - 1), (data[0] & 1) != 0, groups,
                          map)) {
    uint64_t next = 0;
    map.LineAtAddress(0x400100, next);
    map.PublicAtAddress(0x400100);
  }
  return 0;
}
