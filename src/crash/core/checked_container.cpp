#include "crash/core/checked_container.h"

#include <cstdint>
#include <limits>

#include "base/le.h"
#include "crash/core/crc32.h"
#include "crash/core/deflate.h"

namespace vt::crash {
namespace {

constexpr size_t kHeaderBytes = 12;
// Deflate cannot expand a byte of stream into more than 1,032 bytes (a length-258 match per
// two bits at best), so a larger declared length is a lie and is refused before any memory is
// taken for it.
constexpr uint64_t kMaxDeflateRatio = 1032;

uint8_t* Bytes(std::string& s) { return reinterpret_cast<uint8_t*>(s.data()); }
const uint8_t* Bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

}  // namespace

std::string PackCheckedString(std::string_view data) {
  if (data.size() > std::numeric_limits<uint32_t>::max()) return {};
  std::string out(kHeaderBytes + data.size() + data.size() / 10 + 64, '\0');
  const size_t packed =
      DeflateBuf(Bytes(data), Bytes(out) + kHeaderBytes, data.size(), out.size() - kHeaderBytes);
  if (packed == 0) return {};
  out.resize(kHeaderBytes + packed);
  base::PutLe32(Bytes(out), static_cast<uint32_t>(data.size()));
  base::PutLe32(Bytes(out) + 8, Crc32Of(data));
  return out;
}

std::string UnpackCheckedString(std::string_view container) {
  if (container.size() <= kHeaderBytes) return {};
  const uint32_t declared = base::Le32(Bytes(container));
  const uint32_t stored_crc = base::Le32(Bytes(container) + 8);
  const uint64_t stream_bytes = container.size() - kHeaderBytes;
  if (declared > stream_bytes * kMaxDeflateRatio) return {};
  std::string out(declared, '\0');
  const size_t produced =
      InflateBuf(Bytes(container) + kHeaderBytes, Bytes(out), stream_bytes, declared);
  out.resize(produced);
  if (Crc32Of(out) != stored_crc) return {};
  return out;
}

}  // namespace vt::crash
