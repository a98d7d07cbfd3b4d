#include "platform/volume/helper_protocol.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstring>

#include "base/fd_passing.h"
#include "base/le.h"

namespace vt::volume {

namespace {

constexpr size_t kHeaderSize = 8;  // kind, three zero bytes, number
constexpr size_t kTextCount = 3;

bool KnownKind(uint8_t kind) {
  switch (static_cast<HelperKind>(kind)) {
    case HelperKind::kOpen:
    case HelperKind::kDevice:
    case HelperKind::kRefused:
    case HelperKind::kListEnd:
    case HelperKind::kChange:
    case HelperKind::kOverflow:
    case HelperKind::kWatching:
      return true;
  }
  return false;
}

void PutLe32(std::string& out, uint32_t v) {
  uint8_t bytes[4];
  base::PutLe32(bytes, v);
  out.append(reinterpret_cast<const char*>(bytes), 4);
}

// Closes every descriptor a message brought and returns the one a single SCM_RIGHTS entry of
// one descriptor held, or -1 (`extra` tells whether anything else came).
int TakeDescriptors(msghdr& msg, bool& extra) {
  int kept = -1;
  extra = false;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) {
      extra = true;
      continue;
    }
    size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
      if (kept < 0 && !extra && count == 1) {
        kept = fd;
        continue;
      }
      extra = true;
      ::close(fd);
    }
  }
  if (extra && kept >= 0) {
    ::close(kept);
    kept = -1;
  }
  return kept;
}

}  // namespace

std::string EncodeRecord(const HelperRecord& record) {
  std::string out(1, static_cast<char>(record.kind));
  out.append(3, '\0');
  PutLe32(out, record.number);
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
  size_t at = kHeaderSize;
  for (size_t i = 0; i < kTextCount; ++i) {
    if (bytes.size() - at < 4) return std::nullopt;
    uint32_t length = base::Le32(p + at);
    at += 4;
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

ReceiveStatus ReceiveRecord(int sock, HelperRecord& record, base::Fd& fd) {
  fd = base::Fd(-1);
  char buffer[kMaxRecordSize + 1];
  iovec io{buffer, sizeof buffer};
  // Room for a few descriptors, so that a message carrying more is seen and all are closed.
  alignas(cmsghdr) char control[CMSG_SPACE(8 * sizeof(int))];
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n;
  do {
    n = ::recvmsg(sock, &msg, MSG_CMSG_CLOEXEC);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return ReceiveStatus::kClosed;
  bool extra = false;
  base::Fd received(TakeDescriptors(msg, extra));
  if (extra || (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC))) return ReceiveStatus::kRefused;
  std::optional<HelperRecord> decoded = DecodeRecord(std::string_view(buffer, n));
  if (!decoded) return ReceiveStatus::kRefused;
  if (received.get() >= 0 && decoded->kind != HelperKind::kDevice) return ReceiveStatus::kRefused;
  record = std::move(*decoded);
  fd = std::move(received);
  return ReceiveStatus::kRecord;
}

}  // namespace vt::volume
