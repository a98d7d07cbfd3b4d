/*
 * Maps a folder number to a path by trying an environment variable first, then a place under the
 * home folder or a fixed default. The helpers pass an empty string on when they find nothing, and
 * GetSpecialFolderPath turns that into the program folder.
 */
#include "crash/core/special_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "base/text.h"
#include "crash/core/module_paths.h"

namespace vt::crash {
namespace {

// A relative value counts as unset, so a result is either absolute or empty.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && v[0] == '/' ? std::string(v) : std::string();
}

std::string Home() {
  if (std::string home = Env("HOME"); !home.empty()) return home;
  const passwd* pw = getpwuid(geteuid());
  return pw != nullptr && pw->pw_dir != nullptr ? pw->pw_dir : "";
}

// An empty home must stay empty; otherwise "/.config" at the root would be returned and the
// program folder would not be used.
std::string Under(const std::string& home, const char* rest) {
  return home.empty() ? std::string() : home + rest;
}

std::string ConfigHome() {
  const std::string v = Env("XDG_CONFIG_HOME");
  return !v.empty() ? v : Under(Home(), "/.config");
}

// The desktop folder named in the user's user-dirs.dirs, with $HOME filled in.
std::string DesktopDir() {
  const std::string home = Home();
  std::ifstream in(ConfigHome() + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_DESKTOP_DIR=\"";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) != 0 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    // With the home /home/u, the value $HOME/Desk loses its first five characters and becomes
    // /home/u/Desk. Without a home it becomes empty and the line is passed over.
    if (value.rfind("$HOME", 0) == 0) value = home.empty() ? "" : home + value.substr(5);
    if (!value.empty() && value[0] == '/') return value;
  }
  return Under(home, "/Desktop");
}

std::string CommonConfigDir() {
  const char* dirs = std::getenv("XDG_CONFIG_DIRS");
  // Without a colon, find gives npos and substr keeps the whole text; "/a/xdg:/b/xdg" gives
  // "/a/xdg".
  std::string first = dirs != nullptr ? std::string(dirs).substr(0, std::string(dirs).find(':')) : "";
  return !first.empty() && first[0] == '/' ? first : "/etc/xdg";
}

std::string FolderOf(int folder) {
  switch (folder) {
    case kFolderDesktop:
      return DesktopDir();
    case kFolderAppData:
      return ConfigHome();
    case kFolderLocalAppData: {
      const std::string v = Env("XDG_DATA_HOME");
      return !v.empty() ? v : Under(Home(), "/.local/share");
    }
    case kFolderCommonAppData:
      return CommonConfigDir();
    default:
      return {};
  }
}

}  // namespace

std::u16string GetSpecialFolderPath(int folder, bool trailing_delim) {
  std::u16string path = base::FromUtf8(FolderOf(folder));
  if (path.empty()) path = ProgramFolder();
  while (path.size() > 1 && path.back() == u'/') path.pop_back();
  // The root keeps its single slash through the trimming, so adding another would make "//".
  if (trailing_delim && path != u"/") path += u'/';
  return path;
}

}  // namespace vt::crash
