// Handing a document, a folder, a web address or a "mailto:" text to the desktop's default
// handler, the way the shell's "open" verb does.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/shell/spawn.h"

namespace vt::shell {

// xdg-open of `target` for `user`. A target starting with '-' is a relative path ("./" is put
// in front), never an option of xdg-open.
SpawnCommand OpenCommand(const DesktopUser& user, std::string_view target);

// Opens `target` as the desktop user (FindDesktopUser) through the current launcher. False when
// there is no desktop user to open it for, or the handler could not be started.
bool ShellOpen(std::string_view target);

// Whether an open that may end after the call came to anything, heard once: at once, or from a
// thread of its own.
using Opened = std::function<void(bool opened)>;

// xdg-open of `target` for `user`, followed to its end: xdg-open waits for the application it
// started, and before it says that nothing takes the item it may take seconds. `opened` hears
// whether it ended well.
void FollowOpen(const DesktopUser& user, std::string_view target, Opened opened);

}  // namespace vt::shell
