/*
 * Turns messages into bytes and back for the stream to the browser helper. EncodeWebFrame builds
 * what WriteAll sends; WebFrameReader gathers arriving pieces until a frame is whole.
 */
#include "platform/web/web_protocol.h"

#include <sys/socket.h>

#include <cerrno>

namespace vt::web {

namespace {

void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t Get32(std::string_view in, size_t at) {
  uint32_t v = 0;
  // The cast to unsigned char stops a byte of 0x80 or more from being sign-extended over the
  // higher ones.
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  return v;
}

}  // namespace

bool IsKnownWebMessage(uint32_t kind) {
  // Must be kept in step with WebMessage: a kind outside these ranges breaks the reader for good.
  return (kind >= 1 && kind <= 7) || (kind >= 100 && kind <= 105);
}

std::string EncodeWebFrame(const WebFrame& frame) {
  std::string_view text(frame.text);
  if (text.size() > kMaxWebMessage) text = text.substr(0, kMaxWebMessage);
  std::string out;
  out.reserve(kWebHeaderSize + text.size());
  Put32(out, static_cast<uint32_t>(frame.kind));
  Put32(out, frame.id);
  Put32(out, static_cast<uint32_t>(text.size()));
  out.append(text);
  return out;
}

std::optional<WebFrame> WebFrameReader::Next() {
  if (broken_ || buffer_.size() < kWebHeaderSize) return std::nullopt;
  uint32_t kind = Get32(buffer_, 0);
  uint32_t length = Get32(buffer_, 8);
  // Checked before the text has arrived, so a bad length is never waited for.
  if (!IsKnownWebMessage(kind) || length > kMaxWebMessage) {
    broken_ = true;
    buffer_.clear();
    return std::nullopt;
  }
  if (buffer_.size() - kWebHeaderSize < length) return std::nullopt;
  WebFrame frame{static_cast<WebMessage>(kind), Get32(buffer_, 4),
                 buffer_.substr(kWebHeaderSize, length)};
  buffer_.erase(0, kWebHeaderSize + length);
  return frame;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace vt::web
