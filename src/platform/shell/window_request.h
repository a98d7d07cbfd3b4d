// What one program asks of another's window through the window registry, and how a request
// travels on the registry's socket: a 20-byte header (the tag "VTW1", the kind, the 64-bit
// dwData and the 32-bit byte count, little-endian) followed by exactly that many bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vt::shell {

enum class RequestKind : uint32_t {
  Activate = 1,  // show the window normally, bring it to the front and give it the focus
  CopyData = 2,  // WM_COPYDATA with dwData and the bytes
};

struct WindowRequest {
  RequestKind kind = RequestKind::Activate;
  uint64_t data = 0;  // dwData
  std::string bytes;  // lpData, cbData bytes
  friend bool operator==(const WindowRequest&, const WindowRequest&) = default;
};

inline constexpr size_t kRequestHeaderSize = 20;
// The most bytes one request carries; a header that announces more is refused unread.
inline constexpr uint32_t kMaxRequestBytes = 1 << 20;

struct RequestHeader {
  RequestKind kind;
  uint64_t data;
  uint32_t length;
};

std::string EncodeRequest(const WindowRequest& request);
// None for a wrong tag, an unknown kind, an activation that carries bytes, or a length above
// kMaxRequestBytes. `header` must hold kRequestHeaderSize bytes.
std::optional<RequestHeader> DecodeRequestHeader(std::string_view header);

}  // namespace vt::shell
