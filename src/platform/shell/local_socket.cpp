/*
 * Does whole reads and writes on a socket within one deadline. ReadFully and WriteFully loop over
 * partial transfers, and before each attempt WaitFor sleeps in poll until the socket is ready,
 * time is up or the wake-up descriptor fires. The transfers themselves do not block, so the
 * waiting happens in poll alone.
 */
#include "platform/shell/local_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/shell/error.h"

namespace vt::shell {

namespace {

// Waits for `events` on `fd` until the deadline; false on time-out or when `wake_fd` fires.
bool WaitFor(int fd, short events, Deadline deadline, int wake_fd) {
  for (;;) {
    // Worked out anew on each pass, so an interrupted poll does not lengthen the wait. Less than
    // one millisecond left rounds down to 0 and counts as time-out.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fds[2] = {{fd, events, 0}, {wake_fd, POLLIN, 0}};
    int n = ::poll(fds, wake_fd >= 0 ? 2 : 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    // The wake-up wins even when `fd` is ready too.
    if (n <= 0 || (wake_fd >= 0 && fds[1].revents)) return false;
    return true;
  }
}

}  // namespace

sockaddr_un SocketAddress(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // A path as long as the array is refused as well, since the terminating zero needs the last
  // byte.
  if (path.size() >= sizeof addr.sun_path) throw Error("The socket path is too long: " + path);
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return addr;
}

std::optional<PeerCredentials> PeerOf(int fd) {
  ucred cred{};
  socklen_t size = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred)
    return std::nullopt;
  return PeerCredentials{cred.pid, cred.uid, cred.gid};
}

bool ReadFully(int fd, char* out, size_t size, Deadline deadline, int wake_fd) {
  size_t got = 0;
  while (got < size) {
    if (!WaitFor(fd, POLLIN, deadline, wake_fd)) return false;
    ssize_t n = ::recv(fd, out + got, size - got, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // Zero means the peer closed its end before `size` bytes came.
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

bool WriteFully(int fd, std::string_view bytes, Deadline deadline) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    if (!WaitFor(fd, POLLOUT, deadline, -1)) return false;
    // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE, which by
    // default ends the process.
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace vt::shell
