// The folders the reporter names by the system's folder ids, found the freedesktop (XDG) way.
#pragma once

#include <string>

namespace vt::crash {

enum SpecialFolder : int {
  kFolderDesktop = 0x10,        // XDG_DESKTOP_DIR, else ~/Desktop
  kFolderAppData = 0x1A,        // $XDG_CONFIG_HOME, else ~/.config
  kFolderLocalAppData = 0x1C,   // $XDG_DATA_HOME, else ~/.local/share
  kFolderCommonAppData = 0x23,  // the first of $XDG_CONFIG_DIRS, else /etc/xdg
};

// The folder, with or without a trailing "/" as asked; the program folder when the folder id
// is unknown or no home folder can be found.
std::u16string GetSpecialFolderPath(int folder, bool trailing_delim);

}  // namespace vt::crash
