#include "platform/shell/runtime_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "base/fd.h"
#include "platform/shell/error.h"

namespace vt::shell {

namespace {

std::mutex root_m;
std::string root_override;

bool OwnFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == ::geteuid();
}

std::string DefaultFolder() {
  if (const char* chosen = std::getenv("VT_RUNTIME_DIR"); chosen && *chosen) return chosen;
  uid_t euid = ::geteuid();
  std::string name = "/velltarvik-" + std::to_string(euid);
  // /run is writable by root alone, so nobody can put a folder of the name there first.
  if (euid == 0) return "/run" + name;
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && OwnFolder(xdg)) return xdg + name;
  std::string user_run = "/run/user/" + std::to_string(euid);
  if (OwnFolder(user_run)) return user_run + name;
  return "/tmp" + name;
}

void CheckPrivate(const std::string& folder) {
  // O_NOFOLLOW: a link planted in the folder's place is refused, never followed.
  base::Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0)
    throw Error(base::WithOsError("Cannot open the runtime folder " + folder, errno));
  if (st.st_uid != ::geteuid())
    throw Error("The runtime folder " + folder + " belongs to another user");
  if ((st.st_mode & 077) != 0 && ::fchmod(fd.get(), 0700) != 0)
    throw Error(base::WithOsError("Cannot make the runtime folder private: " + folder, errno));
}

}  // namespace

void SetRuntimeRoot(const std::string& folder) {
  std::lock_guard lock(root_m);
  root_override = folder;
}

std::string PrivateRuntimeFolder() {
  std::string folder;
  {
    std::lock_guard lock(root_m);
    folder = root_override;
  }
  if (folder.empty()) folder = DefaultFolder();
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw Error(base::WithOsError("Cannot make the runtime folder " + folder, errno));
  CheckPrivate(folder);
  return folder;
}

}  // namespace vt::shell
