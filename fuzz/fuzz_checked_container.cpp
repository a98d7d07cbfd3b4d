// A compressed-string container as symbol data brings it: the declared length, the CRC-32 and a
// raw deflate stream. It is unpacked as the reporter unpacks it, and its stream is inflated
// again against the length it declares.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/le.h"
#include "crash/core/checked_container.h"
#include "crash/core/deflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string unpacked = vt::crash::UnpackCheckedString(bytes);
  if (size > 12) {
    // The inflate driver alone, bounded by a capacity of its own.
    const size_t expected = vt::base::Le32(data) % (1u << 20);
    std::string out(expected, '\0');
    vt::crash::InflateBuf(data + 12, reinterpret_cast<uint8_t*>(out.data()), size - 12, expected);
  }
  return static_cast<int>(unpacked.size() & 0);
}
