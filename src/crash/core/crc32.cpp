#include "crash/core/crc32.h"

#include <zlib.h>

#include <algorithm>

namespace vt::crash {

uint32_t Crc32Update(uint32_t running, const uint8_t* data, size_t len) {
  // zlib complements on the way in and out; the running value here is the raw register.
  uLong crc = ~running & 0xFFFFFFFFu;
  while (len > 0) {
    const auto chunk = static_cast<uInt>(std::min<size_t>(len, 1u << 30));
    crc = crc32(crc, data, chunk);
    data += chunk;
    len -= chunk;
  }
  return ~static_cast<uint32_t>(crc);
}

uint32_t Crc32Of(std::string_view bytes) {
  return ~Crc32Update(0xFFFFFFFFu, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace vt::crash
