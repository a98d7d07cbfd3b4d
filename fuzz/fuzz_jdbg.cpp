// JCL debug data as a ".jdbg" file beside a module brings it.
#include <cstdint>
#include <span>

#include "crash/core/jdbg_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vt::crash::TMapFile map;
  map.CodeStart = 0x400000;
  map.CodeEnd = 0x500000;
  if (vt::crash::LoadJdbgData(std::span<const uint8_t>(data, size), map)) {
    uint64_t next = 0;
    map.LineAtAddress(0x400100, next);
    map.PublicAtAddress(0x400100);
  }
  return 0;
}
