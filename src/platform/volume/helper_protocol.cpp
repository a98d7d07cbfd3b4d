/*
 * Turns records into datagrams and back, and moves them over a socket with at most one descriptor.
 * Sending goes through EncodeRecord; ReceiveRecord reads one message, sorts its control data with
 * TakeControl and hands the bytes to DecodeRecord. The caller's record and sender are written only
 * once every check has passed, while its descriptor is reset at the start.
 */
#include "platform/volume/helper_protocol.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/fd_passing.h"
#include "base/le.h"

namespace vt::volume {

namespace {

constexpr size_t kHeaderSize = 24;  // kind, three zero bytes, number, offset, length
constexpr size_t kTextCount = 3;

bool KnownKind(uint8_t kind) {
  switch (static_cast<HelperKind>(kind)) {
    case HelperKind::kOpen:
    case HelperKind::kHello:
    case HelperKind::kRead:
    case HelperKind::kRefused:
    case HelperKind::kListEnd:
    case HelperKind::kChange:
    case HelperKind::kOverflow:
    case HelperKind::kWatching:
    case HelperKind::kBusy:
    case HelperKind::kVolume:
    case HelperKind::kServed:
    case HelperKind::kWindow:
    case HelperKind::kReadDone:
      return true;
  }
  return false;
}

void PutLe32(std::string& out, uint32_t v) {
  uint8_t bytes[4];
  base::PutLe32(bytes, v);
  out.append(reinterpret_cast<const char*>(bytes), 4);
}

// The low half goes first, so the eight bytes are little-endian: 0x0000000100000002 is written as
// 02 00 00 00 01 00 00 00.
void PutLe64(std::string& out, uint64_t v) {
  PutLe32(out, static_cast<uint32_t>(v));
  PutLe32(out, static_cast<uint32_t>(v >> 32));
}

// What came beside a message's bytes.
struct Control {
  int fd = -1;         // the one descriptor of a single SCM_RIGHTS entry of one
  bool extra = false;  // anything else (every descriptor of it is closed)
  bool has_sender = false;
  ucred sender{};
};

// Takes charge of every descriptor it walks over: at most one is returned open for the caller to
// own, the others are closed. Credentials nobody asked for count as extra, and so does a second
// set.
Control TakeControl(msghdr& msg, bool want_sender) {
  Control got;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS && want_sender &&
        !got.has_sender && c->cmsg_len == CMSG_LEN(sizeof(ucred))) {
      std::memcpy(&got.sender, CMSG_DATA(c), sizeof got.sender);
      got.has_sender = true;
      continue;
    }
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) {
      got.extra = true;
      continue;
    }
    size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
      // A lone descriptor is kept only if nothing extra came before it. With two entries of one
      // descriptor each, the first is kept, the second sets extra and is closed, and the step
      // after the loop closes the first as well.
      if (got.fd < 0 && !got.extra && count == 1) {
        got.fd = fd;
        continue;
      }
      got.extra = true;
      ::close(fd);
    }
  }
  if (got.extra && got.fd >= 0) {
    ::close(got.fd);
    got.fd = -1;
  }
  return got;
}

}  // namespace

bool CarriesDescriptor(HelperKind kind) {
  return kind == HelperKind::kServed || kind == HelperKind::kWindow;
}

// Three empty texts give 24 + 3 * 4 = 36 bytes, and three of the longest give 24 + 3 * 4100 =
// 12324, still under kMaxRecordSize. An empty result is therefore never a valid record, and
// SendRecord takes it as a failure.
std::string EncodeRecord(const HelperRecord& record) {
  std::string out(1, static_cast<char>(record.kind));
  out.append(3, '\0');
  PutLe32(out, record.number);
  PutLe64(out, record.offset);
  PutLe64(out, record.length);
  for (const std::string& text : record.texts) {
    if (text.size() > kMaxRecordText || text.find('\0') != std::string::npos) return {};
    PutLe32(out, static_cast<uint32_t>(text.size()));
    out += text;
  }
  return out;
}

std::optional<HelperRecord> DecodeRecord(std::string_view bytes) {
  if (bytes.size() < kHeaderSize || bytes.size() > kMaxRecordSize) return std::nullopt;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  if (!KnownKind(p[0]) || p[1] || p[2] || p[3]) return std::nullopt;
  HelperRecord record;
  record.kind = static_cast<HelperKind>(p[0]);
  record.number = base::Le32(p + 4);
  record.offset = base::Le64(p + 8);
  record.length = base::Le64(p + 16);
  size_t at = kHeaderSize;
  for (size_t i = 0; i < kTextCount; ++i) {
    if (bytes.size() - at < 4) return std::nullopt;
    uint32_t length = base::Le32(p + at);
    at += 4;
    // Here at never passes the end, so the subtraction cannot wrap; comparing the length with what
    // is left avoids a sum that could overflow.
    if (length > kMaxRecordText || length > bytes.size() - at) return std::nullopt;
    record.texts[i].assign(bytes.substr(at, length));
    if (record.texts[i].find('\0') != std::string::npos) return std::nullopt;
    at += length;
  }
  if (at != bytes.size()) return std::nullopt;
  return record;
}

bool SendRecord(int sock, const HelperRecord& record, int fd) {
  std::string bytes = EncodeRecord(record);
  if (bytes.empty()) return false;
  ssize_t sent = fd >= 0 ? base::SendWithFd(sock, bytes.data(), bytes.size(), fd, MSG_NOSIGNAL)
                         : ::send(sock, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  return sent == static_cast<ssize_t>(bytes.size());
}

bool SendHello(int sock, uint32_t version) {
  HelperRecord hello;
  hello.kind = HelperKind::kHello;
  hello.number = version;
  std::string bytes = EncodeRecord(hello);
  ucred self{::getpid(), ::getuid(), ::getgid()};
  return base::SendWithControl(sock, bytes.data(), bytes.size(), SCM_CREDENTIALS, &self,
                               sizeof self, MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

ReceiveStatus ReceiveRecord(int sock, HelperRecord& record, base::Fd& fd, ucred* sender) {
  fd = base::Fd(-1);
  // One byte more than the largest record: a datagram of 16385 bytes arrives whole and fails the
  // size check in DecodeRecord, and a longer one sets MSG_TRUNC.
  char buffer[kMaxRecordSize + 1];
  iovec io{buffer, sizeof buffer};
  // Room for credentials and a few descriptors, so that a message carrying more is seen and
  // all are closed.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(8 * sizeof(int))];
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n;
  do {
    n = ::recvmsg(sock, &msg, MSG_CMSG_CLOEXEC);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return ReceiveStatus::kClosed;
  // Descriptors ride even on an empty datagram: they are closed before it is read as the end.
  Control got = TakeControl(msg, sender != nullptr);
  // From here the descriptor has an owner, so each refusing return below closes it.
  base::Fd received(got.fd);
  // The kernel leaves in msg_controllen the size of the control data that came, which tells an
  // empty datagram with something attached from the end of the stream.
  if (n == 0) return msg.msg_controllen > 0 ? ReceiveStatus::kRefused : ReceiveStatus::kClosed;
  if (got.extra || (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC))) return ReceiveStatus::kRefused;
  if (sender && !got.has_sender) return ReceiveStatus::kRefused;
  std::optional<HelperRecord> decoded = DecodeRecord(std::string_view(buffer, n));
  if (!decoded) return ReceiveStatus::kRefused;
  // Only a descriptor beside the wrong kind is refused: a kServed or kWindow record without one
  // passes, so the caller has to check fd.
  if (received.get() >= 0 && !CarriesDescriptor(decoded->kind)) return ReceiveStatus::kRefused;
  record = std::move(*decoded);
  fd = std::move(received);
  if (sender) *sender = got.sender;
  return ReceiveStatus::kRecord;
}

}  // namespace vt::volume
