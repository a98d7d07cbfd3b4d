#include "crash/ui/progress_slot.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace vt::crash {
// Per user, so that another user's alerts neither block nor squat our places.
ProgressSlot::ProgressSlot() : family_("vt-progress-alert-" + std::to_string(getuid())) {}

int ProgressSlot::Claim() {
  if (slot_ >= 0) return slot_;
  for (int j = 0; j < kProgressSlots; ++j) {
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = family_ + "-" + std::to_string(j);
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
      fd_ = fd;
      slot_ = j;
      return j;
    }
    close(fd);  // held by another alert: nothing of ours stays open
  }
  return -1;
}

void ProgressSlot::Release() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  slot_ = -1;
}

}  // namespace vt::crash
