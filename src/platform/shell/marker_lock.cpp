#include "platform/shell/marker_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/safe_folder.h"
#include "platform/shell/error.h"
#include "platform/shell/runtime_folder.h"

namespace vt::shell {

base::Fd OpenLockFile(const std::string& path) {
  // O_NONBLOCK: a pipe planted in the file's place cannot hold the open up.
  base::Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
  struct stat st;
  if (fd.get() >= 0 && (::fstat(fd.get(), &st) != 0 || !base::IsOwnPrivateFile(st))) {
    fd = base::Fd(-1);
    errno = EPERM;
  }
  return fd;
}

bool HoldMarkerLock(const std::string& name) {
  std::string path;
  try {
    path = PrivateRuntimeFolder() + "/" + name + ".lock";
  } catch (const Error&) {
    return false;
  }
  // Left open on purpose: the descriptor, and with it the lock, ends with the process.
  base::Fd fd = OpenLockFile(path);
  if (fd.get() < 0 || ::flock(fd.get(), LOCK_SH | LOCK_NB) != 0) return false;
  static_cast<void>(fd.Release());
  return true;
}

}  // namespace vt::shell
