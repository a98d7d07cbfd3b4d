// The user who runs the desktop. The program runs as root, started through pkexec or sudo, so
// that it can read volumes raw; what it starts for the user (a browser, a file manager, a mail
// program) must run as that user, with that user's home, runtime folder and session bus.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace vt::shell {

struct DesktopUser {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // supplementary groups, the primary one included
  std::string name;
  std::string home;
  std::string runtime_dir;  // XDG_RUNTIME_DIR
  std::string bus_address;  // DBUS_SESSION_BUS_ADDRESS
};

// For a process running as root: the account named by PKEXEC_UID, else by SUDO_UID; none when
// neither names an existing account other than root, so nothing is ever started as root; its
// session bus is DBUS_SESSION_BUS_ADDRESS when the environment still holds it, else the runtime
// folder's. For any other process: its own user.
std::optional<DesktopUser> FindDesktopUser();

// The account `uid` with its groups, home, runtime folder (/run/user/<uid>) and session bus
// (the runtime folder's "bus" socket); none when there is no such account.
std::optional<DesktopUser> DesktopUserById(uid_t uid);

}  // namespace vt::shell
