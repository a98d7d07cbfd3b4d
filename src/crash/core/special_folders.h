// Where the user's desktop, configuration and data folders are: each asked for by a folder
// number, found from the environment and the home folder.
#pragma once

#include <string>

namespace vt::crash {

enum SpecialFolder : int {
  kFolderDesktop = 0x10,        // the desktop named in user-dirs.dirs, else ~/Desktop
  kFolderAppData = 0x1A,        // the configuration home, else ~/.config
  kFolderLocalAppData = 0x1C,   // the data home, else ~/.local/share
  kFolderCommonAppData = 0x23,  // the first shared configuration folder, else /etc/xdg
};

// The folder, with or without a trailing "/" as asked; the program folder when the folder id
// is unknown or no home folder can be found.
std::u16string GetSpecialFolderPath(int folder, bool trailing_delim);

}  // namespace vt::crash
