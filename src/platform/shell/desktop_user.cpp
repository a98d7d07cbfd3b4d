#include "platform/shell/desktop_user.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "base/invoking_user.h"

namespace vt::shell {

namespace {

std::vector<gid_t> GroupsOf(const char* name, gid_t gid) {
  int count = 32;
  std::vector<gid_t> groups(count);
  while (::getgrouplist(name, gid, groups.data(), &count) < 0) {
    if (count <= static_cast<int>(groups.size())) count = static_cast<int>(groups.size()) * 2;
    groups.resize(count);
  }
  groups.resize(count);
  return groups;
}

}  // namespace

std::optional<DesktopUser> DesktopUserById(uid_t uid) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? size : 16384);
  passwd entry{};
  passwd* found = nullptr;
  while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE)
    buffer.resize(buffer.size() * 2);
  if (!found) return std::nullopt;
  DesktopUser user;
  user.uid = entry.pw_uid;
  user.gid = entry.pw_gid;
  user.groups = GroupsOf(entry.pw_name, entry.pw_gid);
  user.name = entry.pw_name;
  user.home = entry.pw_dir ? entry.pw_dir : "/";
  user.runtime_dir = "/run/user/" + std::to_string(uid);
  user.bus_address = "unix:path=" + user.runtime_dir + "/bus";
  return user;
}

std::optional<DesktopUser> FindDesktopUser() {
  if (::getuid() != 0) {
    std::optional<DesktopUser> self = DesktopUserById(::getuid());
    if (!self) return self;
    // The session's own values are the right ones for a process of the desktop user.
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir) self->runtime_dir = dir;
    if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS"); bus && *bus)
      self->bus_address = bus;
    return self;
  }
  std::optional<uid_t> uid = base::InvokingUser();
  if (!uid) return std::nullopt;
  std::optional<DesktopUser> user = DesktopUserById(*uid);
  // A bus address passed on from the user's session (sudo keeps it only when told to) names
  // that session's bus; what is started for the user connects to it as the user, never as
  // root, so the address gives root's process nothing.
  if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS"); user && bus && *bus)
    user->bus_address = bus;
  return user;
}

}  // namespace vt::shell
