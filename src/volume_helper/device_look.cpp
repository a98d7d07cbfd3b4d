/*
 * Reads a device's identity and some of its extents in a forked child, so that a device that stops
 * answering blocks the child and not the caller. LookAtDevice forks and collects the answer over a
 * socket pair until a deadline, while the child sends a header, the extents and, if it opened the
 * node itself, the descriptor. A child whose answer is not whole in time goes to Abandon, the
 * others to Finish. The status tells how far the look got, and it becomes kRead only after the
 * whole answer has been decoded.
 */
#include "volume_helper/device_look.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/fd_passing.h"
#include "volume_helper/abandoned_children.h"

namespace vt::volume {

namespace {

// The child's answer: this header, then each extent's bytes behind their count.
struct Header {
  uint64_t total = 0;  // bytes of the whole answer
  uint32_t opened = 0;
  uint32_t extents = 0;
  DeviceIdentity identity;
};

void Append(std::string& out, const void* bytes, size_t size) {
  out.append(static_cast<const char*>(bytes), size);
}

// A read that hits an error or the device's end stops there, and the bytes got so far are
// returned. The result may be shorter than asked or empty.
std::string ReadAt(int fd, const DeviceExtent& e) {
  std::string bytes(e.count, '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n =
        ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(e.offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

std::string Answer(int fd, const std::vector<DeviceExtent>& extents) {
  Header header;
  std::optional<DeviceIdentity> id = fd < 0 ? std::nullopt : ReadDeviceIdentity(fd);
  std::string body;
  if (id) {
    header.opened = 1;
    header.identity = *id;
    header.extents = static_cast<uint32_t>(extents.size());
    for (const DeviceExtent& e : extents) {
      std::string bytes = ReadAt(fd, e);
      uint32_t size = static_cast<uint32_t>(bytes.size());
      Append(body, &size, sizeof size);
      body += bytes;
    }
  }
  // Two extents of 512 and 4096 bytes make a body of 4 + 512 + 4 + 4096 = 4616 bytes, and the
  // header's size is added to that.
  header.total = sizeof header + body.size();
  std::string out;
  // The structs travel as raw memory, which works because the child is a fork of the reader and
  // has the same layout.
  Append(out, &header, sizeof header);
  return out + body;
}

// Sends `out`, the device's descriptor riding with its first byte when there is one to give.
void SendAnswer(int sock, const std::string& out, int fd) {
  ssize_t sent = fd >= 0 ? base::SendWithFd(sock, out.data(), out.size(), fd)
                         : ::write(sock, out.data(), out.size());
  size_t done = sent > 0 ? static_cast<size_t>(sent) : 0;
  // The descriptor must go only once, so the rest follows with plain writes. A failed write ends
  // the loop, and the parent then sees an answer that is too short.
  while (sent >= 0 && done < out.size()) {
    sent = ::write(sock, out.data() + done, out.size() - done);
    if (sent > 0) done += static_cast<size_t>(sent);
  }
}

// In the child: the answer on standard output, the given descriptor (if any) as standard input,
// nothing else of the helper's open; the program's socket above all, which a child stuck for
// good would otherwise keep open after the helper ended.
[[noreturn]] void LookInChild(const std::string& node, int open,
                              const std::vector<DeviceExtent>& extents, int sock) {
  // Copies numbered 3 or higher cannot be overwritten by the dup2 calls onto 0 and 1, whatever
  // numbers the originals had.
  int answer = ::fcntl(sock, F_DUPFD, 3);
  int given = open >= 0 ? ::fcntl(open, F_DUPFD, 3) : -1;
  if (answer < 0 || ::dup2(answer, STDOUT_FILENO) < 0) ::_exit(1);
  if (given >= 0 && ::dup2(given, STDIN_FILENO) < 0) ::_exit(1);
  if (given < 0) ::close(STDIN_FILENO);
  ::close_range(STDERR_FILENO, ~0U, 0);
  // O_NOFOLLOW makes the open fail when the node's last component is a symbolic link.
  int fd = open >= 0 ? STDIN_FILENO : ::open(node.c_str(), O_RDONLY | O_NOFOLLOW);
  // A descriptor that the caller gave is not sent back, since the caller still has it.
  SendAnswer(STDOUT_FILENO, Answer(fd, extents), open >= 0 ? -1 : fd);
  ::_exit(0);
}

// The answer's bytes, and the descriptor that came with them; false when the answer is not whole
// by `end`.
bool Receive(int sock, std::chrono::steady_clock::time_point end, std::string& out, base::Fd& fd) {
  // Only the header's size is known at first. The real total replaces it once the header has
  // arrived.
  uint64_t total = sizeof(Header);
  char chunk[65536];
  while (out.size() < total) {
    // The time left is computed anew in each round, so an answer that trickles in cannot stretch
    // the deadline.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd p{sock, POLLIN, 0};
    int ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    iovec io{chunk, sizeof chunk};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n = ::recvmsg(sock, &msg, MSG_CMSG_CLOEXEC);
    // 0 means that the child closed its end before the answer was whole.
    if (n <= 0) return false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
        int got;
        std::memcpy(&got, CMSG_DATA(c), sizeof got);
        fd = base::Fd(got);
      }
    out.append(chunk, static_cast<size_t>(n));
    if (total == sizeof(Header) && out.size() >= sizeof(Header)) {
      Header header;
      std::memcpy(&header, out.data(), sizeof header);
      // The announced total is checked before more is collected, which bounds the memory used. The
      // doubled limit leaves room for the counts before the extents.
      if (header.total < sizeof header || header.total > sizeof header + kMaxLookBytes * 2)
        return false;
      total = header.total;
    }
  }
  return out.size() == total;
}

// The answer's extents, in order; false when they are not what was asked.
bool Decode(const std::string& out, const std::vector<DeviceExtent>& extents, DeviceLook& look) {
  size_t at = sizeof(Header);
  for (const DeviceExtent& e : extents) {
    uint32_t size;
    // at never passes out.size(), so the subtraction cannot wrap around. It starts behind the
    // header, which Receive has made sure is there.
    if (out.size() - at < sizeof size) return false;
    std::memcpy(&size, out.data() + at, sizeof size);
    at += sizeof size;
    if (size > e.count || out.size() - at < size) return false;
    look.bytes.push_back(out.substr(at, size));
    at += size;
  }
  // Bytes left over after the last extent also make the answer invalid.
  return at == out.size();
}

}  // namespace

DeviceLook LookAtDevice(const std::string& node, int open, const std::vector<DeviceExtent>& extents,
                        std::chrono::milliseconds limit) {
  DeviceLook look;
  size_t asked = 0;
  for (const DeviceExtent& e : extents) asked += e.count;
  // Checked before the fork: an oversized request, a node on which an earlier reader is stuck, or
  // too many stuck children return the look with its initial status.
  if (asked > kMaxLookBytes || StillStuckOn(node) || AbandonedCount() >= kMaxAbandoned) return look;
  auto end = std::chrono::steady_clock::now() + limit;
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return look;
  base::Fd ours(pair[0]), theirs(pair[1]);
  pid_t child = ::fork();
  if (child < 0) return look;
  if (child == 0) LookInChild(node, open, extents, theirs.get());
  // The parent's copy of the child's end must be closed, or recvmsg would not report the end when
  // the child exits early.
  theirs.Close();
  std::string out;
  base::Fd fd(-1);
  if (!Receive(ours.get(), end, out, fd)) {
    Abandon(child, node);
    return look;
  }
  Finish(child, node);
  Header header;
  std::memcpy(&header, out.data(), sizeof header);
  look.status = DeviceLook::Status::kNotOpened;
  if (!header.opened || header.extents != extents.size()) return look;
  // The look gets a descriptor of its own, either a duplicate of the given one or the one the
  // child sent, so the caller's stays open independently.
  look.device = open >= 0 ? base::Fd(::fcntl(open, F_DUPFD_CLOEXEC, 0)) : std::move(fd);
  // A failed decode can leave some extents in look.bytes, so callers must check the status for
  // kRead before they use them.
  if (look.device.get() < 0 || !Decode(out, extents, look)) return look;
  look.identity = header.identity;
  look.status = DeviceLook::Status::kRead;
  return look;
}

}  // namespace vt::volume
