// What the volume helper and the program say to each other over their socket pair. The helper
// runs as root and the program as the user, so each side takes the other's bytes as untrusted:
// a record is one datagram (SOCK_SEQPACKET) of at most kMaxRecordSize bytes, a kind byte, a
// number, a byte offset and a byte length, and three texts, each with its length in front; a
// record that does not read exactly so is refused whole. A descriptor rides only with the kinds
// that carry one (kServed, kWindow), one at most.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/fd.h"

namespace vt::volume {

inline constexpr size_t kMaxRecordSize = 16384;
inline constexpr size_t kMaxRecordText = 4096;

// Both sides say theirs first (kHello) and part at once when they differ: a helper installed
// from another checkout is updated by running scripts/setup.sh again.
inline constexpr uint32_t kHelperProtocolVersion = 3;

enum class HelperKind : uint8_t {
  // Program to helper.
  kOpen = 1,   // texts[0]: a device; offset, length: the window asked for (length 0: all)
  kHello = 2,  // number: the protocol version; from the program with its credentials
  kRead = 3,   // on a served volume's socket: offset and length within its window
  // Helper to program.
  kRefused = 17,   // texts[0]: a device or window the helper does not give
  kListEnd = 18,   // every volume of the listing has been named
  kChange = 19,    // texts: mount point, folder below it, name; number: the action
  kOverflow = 20,  // changes of the mount point in texts[0] were lost
  kWatching = 21,  // the helper watches the volume mounted at texts[0]
  kBusy = 22,      // another helper serves this user; this one ends
  kVolume = 23,    // a volume it gives: texts[0] device, [1] file system; number: partition
                   // (0: the whole device); offset and length: its window on the device
  kServed = 24,    // the window asked for is served: its socket rides along
  kWindow = 25,    // first on a served socket: the buffer (a sealed memfd) rides along;
                   // length: the window's, number: the buffer's; texts: file system, label
  kReadDone = 26,  // length: the bytes now at the buffer's start; number: errno on a failure
};

struct HelperRecord {
  HelperKind kind = HelperKind::kListEnd;
  uint32_t number = 0;
  std::string texts[3];
  uint64_t offset = 0;
  uint64_t length = 0;

  bool operator==(const HelperRecord&) const = default;
};

// True for the kinds a descriptor may ride with.
bool CarriesDescriptor(HelperKind kind);

// The record's bytes; empty when a text is too long or holds a NUL.
std::string EncodeRecord(const HelperRecord& record);
// None when the bytes are not exactly one well-formed record.
std::optional<HelperRecord> DecodeRecord(std::string_view bytes);

// Sends one record, with `fd` when it is not -1. False when the socket refused it.
bool SendRecord(int sock, const HelperRecord& record, int fd = -1);
// Sends kHello with `version` and this process's credentials, which the kernel vouches for.
bool SendHello(int sock, uint32_t version = kHelperProtocolVersion);

enum class ReceiveStatus { kRecord, kClosed, kRefused };
// Receives one record and a descriptor that came with it (close-on-exec). kClosed at the end of
// the stream or a broken socket; kRefused for a record cut short, malformed, or with
// descriptors it may not carry (every descriptor that came is closed). With `sender`, the
// sender's credentials are taken too (the socket needs SO_PASSCRED); a record without them is
// refused.
ReceiveStatus ReceiveRecord(int sock, HelperRecord& record, base::Fd& fd, ucred* sender = nullptr);

}  // namespace vt::volume
