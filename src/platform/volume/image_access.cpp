/*
 * Opens a file with another account's rights by letting a forked child take on that account and
 * pass the descriptor back over a socket pair. The account's groups are looked up before the fork,
 * because those library calls may take locks that another thread held at that moment. The parent
 * keeps its own ids throughout, and the received descriptor alone decides the result.
 */
#include "platform/volume/image_access.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/fd.h"
#include "base/fd_passing.h"

namespace vt::volume {

namespace {

struct Account {
  gid_t gid = 0;
  std::vector<gid_t> groups;
};

bool AccountOf(uid_t uid, Account& out) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? size : 16384);
  passwd entry{};
  passwd* found = nullptr;
  while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE)
    buffer.resize(buffer.size() * 2);
  if (!found) return false;
  out.gid = entry.pw_gid;
  int count = 32;
  out.groups.resize(count);
  // When the array is too small, count comes back as the number needed: with 40 groups the first
  // call fails at 32 and the second fits. Doubling covers a count that did not grow.
  while (::getgrouplist(entry.pw_name, entry.pw_gid, out.groups.data(), &count) < 0) {
    if (count <= static_cast<int>(out.groups.size())) count = static_cast<int>(out.groups.size()) * 2;
    out.groups.resize(count);
  }
  out.groups.resize(count);
  return true;
}

// In the child: raw system calls only (the parent may run other threads), the ids dropped for
// good before the file is opened.
[[noreturn]] void OpenInChild(int sock, uid_t uid, const Account& a, const char* path) {
  // Groups and gid go first, since changing them needs the privilege that setresuid gives up.
  // Setting the saved ids too leaves no way back to root.
  if (::syscall(SYS_setgroups, a.groups.size(), a.groups.data()) != 0 ||
      ::syscall(SYS_setresgid, a.gid, a.gid, a.gid) != 0 ||
      ::syscall(SYS_setresuid, uid, uid, uid) != 0)
    ::_exit(1);
  // O_NONBLOCK keeps a FIFO without a writer from blocking the child, and with it the waiting
  // parent.
  int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) ::_exit(1);
  // A stream socket needs at least one byte of data to carry a descriptor.
  const char byte = 0;
  ::_exit(base::SendWithFd(sock, &byte, 1, fd) == 1 ? 0 : 1);
}

int ReceiveFd(int sock) {
  char byte = 0;
  iovec io{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  // Reads 0 when the child exits without sending, which becomes -1.
  if (::recvmsg(sock, &msg, MSG_CMSG_CLOEXEC) != 1) return -1;
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  if (!c || c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS ||
      c->cmsg_len != CMSG_LEN(sizeof(int)))
    return -1;
  int fd = -1;
  std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
  return fd;
}

}  // namespace

int OpenReadOnlyAs(uid_t uid, const std::string& path) {
  Account account;
  // Root is refused as a target, as switching to it would drop nothing.
  if (uid == 0 || !AccountOf(uid, account)) return -1;
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return -1;
  base::Fd ours(pair[0]), theirs(pair[1]);
  pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) OpenInChild(theirs.get(), uid, account, path.c_str());
  // With this copy left open, a child that fails would never bring end of file, and the receive
  // would hang.
  theirs.Close();
  int fd = ReceiveFd(ours.get());
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (fd >= 0) {
    // The flag belongs to the open file itself and came along with the descriptor, so it is
    // cleared for the caller's reads.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  return fd;
}

}  // namespace vt::volume
