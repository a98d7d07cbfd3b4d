#include "platform/shell/runtime_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "base/fd.h"
#include "base/invoking_user.h"
#include "base/safe_folder.h"
#include "base/user_folders.h"
#include "platform/shell/error.h"

namespace vt::shell {

namespace {

std::mutex root_m;
std::string root_override;

// Below the user's home, where the folder is made when the system gives no runtime folder.
constexpr char kHomeFallback[] = "/.cache/velltarvik-runtime";

bool OwnFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == ::geteuid();
}

// `in_home`: the folder is the fallback in the home, whose parent may still have to be made.
std::string DefaultFolder(bool& in_home) {
  // Only a process whose environment is its own may be sent elsewhere: root started by a user
  // never makes folders, locks or sockets where that user says.
  if (const char* chosen = std::getenv("VT_RUNTIME_DIR");
      chosen && *chosen && base::EnvironmentIsOwn())
    return chosen;
  uid_t euid = ::geteuid();
  std::string name = "/velltarvik-" + std::to_string(euid);
  // /run is writable by root alone, so nobody can put a folder of the name there first.
  if (euid == 0) return "/run" + name;
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && OwnFolder(xdg)) return xdg + name;
  std::string user_run = "/run/user/" + std::to_string(euid);
  if (OwnFolder(user_run)) return user_run + name;
  // Not /tmp: another user could make a folder of a name guessed there first and take the
  // single instance. The home is the user's alone.
  std::string home = base::UserHome();
  struct stat st;
  if (home.empty() || ::stat(home.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != euid)
    throw Error("There is no runtime folder: no XDG_RUNTIME_DIR, no " + user_run +
                " and no home of this user's own");
  in_home = true;
  return home + kHomeFallback;
}

void CheckPrivate(int fd, const std::string& folder) {
  struct stat st;
  if (::fstat(fd, &st) != 0)
    throw Error(base::WithOsError("Cannot open the runtime folder " + folder, errno));
  if (st.st_uid != ::geteuid())
    throw Error("The runtime folder " + folder + " belongs to another user");
  if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)
    throw Error(base::WithOsError("Cannot make the runtime folder private: " + folder, errno));
}

// Made inside its parent, which is reached as OpenFolderSafely allows (and made, private, when
// `make_parent`); the folder itself is never a link (O_NOFOLLOW): a link planted in its place is
// refused.
void MakePrivate(const std::string& folder, bool make_parent) {
  base::Fd parent(-1);
  try {
    parent = base::OpenFolderSafely(base::FolderOf(folder), make_parent);
  } catch (const base::Error& e) {
    throw Error("Cannot make the runtime folder " + folder + ": " + e.what());
  }
  std::string leaf = base::LeafOf(folder);
  if (::mkdirat(parent.get(), leaf.c_str(), 0700) != 0 && errno != EEXIST)
    throw Error(base::WithOsError("Cannot make the runtime folder " + folder, errno));
  base::Fd fd(
      ::openat(parent.get(), leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0)
    throw Error(base::WithOsError("Cannot open the runtime folder " + folder, errno));
  CheckPrivate(fd.get(), folder);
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
  bool in_home = false;
  if (folder.empty()) folder = DefaultFolder(in_home);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  MakePrivate(folder, in_home);
  return folder;
}

}  // namespace vt::shell
