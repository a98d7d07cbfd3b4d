// What the volume helper and the program say to each other over their socket pair. The helper
// runs as root and the program as the user, so each side takes the other's bytes as untrusted:
// a record is one datagram (SOCK_SEQPACKET) of at most kMaxRecordSize bytes, a kind byte and
// up to four texts, each with its length in front; a record that does not read exactly so is
// refused whole. A descriptor rides only with a kDevice record, one at most.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/fd.h"

namespace vt::volume {

inline constexpr size_t kMaxRecordSize = 16384;
inline constexpr size_t kMaxRecordText = 4096;

enum class HelperKind : uint8_t {
  // Program to helper.
  kOpen = 1,  // texts[0]: a device the listing holds
  // Helper to program.
  kDevice = 16,    // texts[0]: the device; its read-only descriptor rides along
  kRefused = 17,   // texts[0]: a device the helper did not hand over
  kListEnd = 18,   // every device of the listing has been answered for
  kChange = 19,    // texts: mount point, folder below it, name; number: the action
  kOverflow = 20,  // changes of the mount point in texts[0] were lost
  kWatching = 21,  // the helper watches the volume mounted at texts[0]
};

struct HelperRecord {
  HelperKind kind = HelperKind::kListEnd;
  uint32_t number = 0;
  std::string texts[3];

  bool operator==(const HelperRecord&) const = default;
};

// The record's bytes; empty when a text is too long or holds a NUL.
std::string EncodeRecord(const HelperRecord& record);
// None when the bytes are not exactly one well-formed record.
std::optional<HelperRecord> DecodeRecord(std::string_view bytes);

// Sends one record, with `fd` when it is not -1. False when the socket refused it.
bool SendRecord(int sock, const HelperRecord& record, int fd = -1);

enum class ReceiveStatus { kRecord, kClosed, kRefused };
// Receives one record and a descriptor that came with it (close-on-exec). kClosed at the end of
// the stream or a broken socket; kRefused for a record cut short, malformed, or with
// descriptors it may not carry (those are closed).
ReceiveStatus ReceiveRecord(int sock, HelperRecord& record, base::Fd& fd);

}  // namespace vt::volume
