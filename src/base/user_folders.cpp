/*
 * Works out the user's home and makes the program's folders, trying the XDG variable first and a
 * default below the home second. An Error from making a folder turns into an empty result.
 */
#include "base/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "base/error.h"
#include "base/safe_folder.h"

namespace vt::base {

namespace {

// A relative value counts as unset, so a folder never depends on the current directory.
std::string AbsoluteEnv(const char* name) {
  const char* v = std::getenv(name);
  return v && v[0] == '/' ? std::string(v) : std::string();
}

std::string Private(const char* variable, const char* below_home) {
  std::string base = AbsoluteEnv(variable);
  if (base.empty()) {
    // Asked for only now: an absolute XDG variable works without a home.
    std::string home = UserHome();
    if (home.empty()) return {};
    base = home + below_home;
  }
  std::string folder = base + "/velltarvik";
  try {
    OpenFolderSafely(folder, true);
  } catch (const Error&) {
    return {};
  }
  return folder;
}

}  // namespace

std::string UserHome() {
  if (std::string home = AbsoluteEnv("HOME"); !home.empty()) return home;
  const passwd* pw = ::getpwuid(::geteuid());
  return pw && pw->pw_dir && pw->pw_dir[0] == '/' ? pw->pw_dir : "";
}

std::string UserConfigFolder() {
  return Private("XDG_CONFIG_HOME", "/.config");
}

std::string UserStateFolder() {
  return Private("XDG_STATE_HOME", "/.local/state");
}

}  // namespace vt::base
