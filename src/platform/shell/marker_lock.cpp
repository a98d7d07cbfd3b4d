#include "platform/shell/marker_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/shell/error.h"
#include "platform/shell/runtime_folder.h"

namespace vt::shell {

bool HoldMarkerLock(const std::string& name) {
  std::string path;
  try {
    path = PrivateRuntimeFolder() + "/" + name + ".lock";
  } catch (const Error&) {
    return false;
  }
  // Left open on purpose: the descriptor, and with it the lock, ends with the process.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  return true;
}

}  // namespace vt::shell
