#include "crash/ui/progress_slot.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

#include "base/fd.h"

namespace vt::crash {
namespace {

socklen_t AbstractAddress(const std::string& name, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  const size_t n = std::min(name.size(), sizeof address.sun_path - 1);
  std::memcpy(address.sun_path + 1, name.data(), n);
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
}

// Anyone may bind an abstract name, whatever it holds: a place counts as taken only when the
// process listening on its name runs as our user.
bool HeldByOurUser(const sockaddr_un& address, socklen_t length) {
  base::Fd probe(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (probe.get() < 0) return true;
  if (connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0)
    return errno == EAGAIN;  // a full queue: a listener, whose user we cannot learn; keep off
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(probe.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
         peer.uid == getuid();
}

}  // namespace

// Per user, so that our own alerts of different users keep apart.
ProgressSlot::ProgressSlot() : family_("vt-progress-alert-" + std::to_string(getuid())) {}

// A place's name, and the names it falls back to while another user holds the one before.
constexpr int kNamesPerPlace = 4;

int ProgressSlot::Claim() {
  if (slot_ >= 0) return slot_;
  for (int j = 0; j < kProgressSlots; ++j) {
    for (int k = 0; k < kNamesPerPlace; ++k) {
      std::string name = family_ + "-" + std::to_string(j);
      if (k > 0) name += "." + std::to_string(k);
      sockaddr_un address;
      const socklen_t length = AbstractAddress(name, address);
      base::Fd fd(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
      if (fd.get() < 0) break;
      if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
          listen(fd.get(), SOMAXCONN) == 0) {
        fd_ = fd.Release();
        slot_ = j;
        return j;
      }
      if (errno != EADDRINUSE || HeldByOurUser(address, length)) break;  // taken by ours
      // Another user bound this name: our alerts meet at the next one.
    }
  }
  return -1;
}

void ProgressSlot::Release() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  slot_ = -1;
}

}  // namespace vt::crash
