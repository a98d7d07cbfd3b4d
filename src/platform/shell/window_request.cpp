/*
 * Converts window requests to and from the bytes on the registry's socket: the sender encodes
 * header and payload together, while the listener decodes the header alone to learn how many bytes
 * to read next.
 */
#include "platform/shell/window_request.h"

#include <algorithm>

#include "base/le.h"

namespace vt::shell {

namespace {

constexpr char kTag[4] = {'V', 'T', 'W', '1'};

const uint8_t* Bytes(std::string_view s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

}  // namespace

// Does not check the size itself; SendWindowRequest refuses oversized requests first. A three-byte
// payload gives 23 bytes, with 3 at offset 16.
std::string EncodeRequest(const WindowRequest& request) {
  std::string out(kRequestHeaderSize, '\0');
  auto* p = reinterpret_cast<uint8_t*>(out.data());
  std::copy(kTag, kTag + 4, out.begin());
  base::PutLe32(p + 4, static_cast<uint32_t>(request.kind));
  base::PutLe32(p + 8, static_cast<uint32_t>(request.data));
  base::PutLe32(p + 12, static_cast<uint32_t>(request.data >> 32));
  base::PutLe32(p + 16, static_cast<uint32_t>(request.bytes.size()));
  return out + request.bytes;
}

std::optional<RequestHeader> DecodeRequestHeader(std::string_view header) {
  if (header.size() < kRequestHeaderSize || header.substr(0, 4) != std::string_view(kTag, 4))
    return std::nullopt;
  uint32_t kind = base::Le32(Bytes(header) + 4);
  RequestHeader h{static_cast<RequestKind>(kind), base::Le64(Bytes(header) + 8),
                  base::Le32(Bytes(header) + 16)};
  bool known = kind == static_cast<uint32_t>(RequestKind::Activate) ||
               kind == static_cast<uint32_t>(RequestKind::CopyData);
  // The listener allocates h.length bytes once this succeeds, so the limit must hold here; exactly
  // kMaxRequestBytes passes.
  if (!known || h.length > kMaxRequestBytes) return std::nullopt;
  if (h.kind == RequestKind::Activate && h.length != 0) return std::nullopt;
  return h;
}

}  // namespace vt::shell
