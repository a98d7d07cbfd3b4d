// The desktop's file manager and its file chooser, reached over the desktop user's session bus:
// showing an item in its folder, its properties, and opening a file with an application the
// user picks.
//
// Root's process never joins the user's bus itself. Each call is made by GDBus's own client
// (`gdbus call`) started as the desktop user with that user's bus address, so the file manager
// hears the user, not root, and nothing the program runs as root reads what the bus sends. The
// caller waits for the client's exit status, which tells whether the call was answered.
#pragma once

#include <string>
#include <string_view>

#include "platform/shell/open.h"

namespace vt::shell {

// How long a bus call may take, in seconds: a file manager that must first start has that long.
inline constexpr int kBusCallSeconds = 10;

// `gdbus call` of org.freedesktop.FileManager1.<method> (ShowItems, ShowFolders or
// ShowItemProperties) with the one address `uri` and an empty start-up id, as `user`.
SpawnCommand FileManagerCommand(const DesktopUser& user, std::string_view method,
                                std::string_view uri);
// `gdbus call` of the desktop portal's OpenURI for `uri` with "ask" set: the portal lets the
// user choose the application.
SpawnCommand PortalOpenCommand(const DesktopUser& user, std::string_view uri);
// `gio open` of `path`: its default application.
SpawnCommand GioOpenCommand(const DesktopUser& user, std::string_view path);

// The folder holding `path` ("/" for a name in the root); `path` is absolute.
std::string ParentFolder(std::string_view path);

// Opens the file at the absolute `path` for `user`: through the portal's chooser, else with its
// default application (`gio open`), both of which answer at once; else with xdg-open, followed
// to its end (FollowOpen). `opened` hears whether any of them opened it: when it did not, no
// program takes the file's type.
void OpenWithChooser(const DesktopUser& user, std::string_view path, Opened opened);
// Shows the item at `path` selected in its folder; where no file manager answers, opens the
// folder with its default application (`gio open`). Both answer at once, so `opened` hears
// before the call returns whether either worked. xdg-open is not asked: for a folder it looks
// up the same default application, then tries a dozen web browsers, and took 9 to 12 s on a
// loaded machine to say what gio says at once.
void ShowInFolder(const DesktopUser& user, std::string_view path, Opened opened);
// Shows the file manager's properties of `path`. False when no file manager answered.
bool ShowItemProperties(const DesktopUser& user, std::string_view path);

}  // namespace vt::shell
