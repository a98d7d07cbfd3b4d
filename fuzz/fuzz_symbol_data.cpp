// Packed symbol data as a ".qel" file or a module resource brings it. An input whose first byte
// is odd is taken as a plain payload and wrapped in a valid header, cipher and container, so
// that the payload's own counts and lengths are fuzzed too.
#include <cstdint>
#include <string>
#include <string_view>

#include "crash/core/blowfish.h"
#include "crash/core/checked_container.h"
#include "crash/core/map_file.h"
#include "crash/core/symbol_data.h"

namespace {

std::string Wrapped(std::string_view plain) {
  std::string payload = vt::crash::PackCheckedString(plain);
  const auto length = static_cast<uint32_t>(payload.size());
  vt::crash::BlowfishWordEncrypt(payload, vt::crash::SymbolDataKey(length));
  std::string out(vt::crash::kSymbolDataMarker);
  for (uint32_t word : {length, 3u, 0u, 0u, static_cast<uint32_t>(plain.size() & 1)})
    for (int i = 0; i < 4; ++i) out += static_cast<char>(word >> (8 * i) & 0xFF);
  return out + payload;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string text = (data[0] & 1) != 0 ? Wrapped(rest) : std::string(rest);
  vt::crash::TMapFile map;
  map.CodeStart = 0x400000;
  if (vt::crash::ReadDebugInfoStream(map, text)) {
    uint64_t next = 0;
    for (uint64_t a : {0x400000ull, 0x400100ull, 0x7FFFFFFFull})
      map.LineAtAddress(a, next), map.PublicAtAddress(a), map.SegmentAtAddress(true, a);
  }
  return 0;
}
