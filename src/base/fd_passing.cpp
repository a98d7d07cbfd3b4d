/*
 * Wraps the caller's bytes and one socket-level control record in a message built on the stack for
 * sendmsg; passing a descriptor is the case where the record holds a single int.
 */
#include "base/fd_passing.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <cstring>

namespace vt::base {

ssize_t SendWithControl(int sock, const void* bytes, size_t size, int type, const void* data,
                        size_t data_size, int flags) {
  constexpr size_t kMaxData = 64;
  // Returns before any system call, so errno keeps its earlier value.
  if (data_size > kMaxData) return -1;
  iovec io{const_cast<void*>(bytes), size};
  alignas(cmsghdr) char control[CMSG_SPACE(kMaxData)] = {};
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  // Covers only this data's space, not the whole buffer.
  msg.msg_controllen = CMSG_SPACE(data_size);
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = type;
  c->cmsg_len = CMSG_LEN(data_size);
  std::memcpy(CMSG_DATA(c), data, data_size);
  return ::sendmsg(sock, &msg, flags);
}

ssize_t SendWithFd(int sock, const void* bytes, size_t size, int fd, int flags) {
  return SendWithControl(sock, bytes, size, SCM_RIGHTS, &fd, sizeof fd, flags);
}

}  // namespace vt::base
