/*
 * Runs xdg-open as the desktop user, either just launched or followed until its exit status tells
 * how it went.
 */
#include "platform/shell/open.h"

namespace vt::shell {

SpawnCommand OpenCommand(const DesktopUser& user, std::string_view target) {
  std::string arg(target);
  if (arg.starts_with('-')) arg = "./" + arg;
  return DesktopCommand(user, {"xdg-open", std::move(arg)});
}

bool ShellOpen(std::string_view target) {
  std::optional<DesktopUser> user = FindDesktopUser();
  if (!user) return false;
  return CurrentLauncher().Launch(OpenCommand(*user, target));
}

void FollowOpen(const DesktopUser& user, std::string_view target, Opened opened) {
  // Holds a copy of `opened`, because the next line still needs the original when following cannot
  // start.
  auto ended = [opened](std::optional<int> status) { opened(status && *status == 0); };
  if (!CurrentLauncher().Follow(OpenCommand(user, target), ended)) opened(false);
}

}  // namespace vt::shell
