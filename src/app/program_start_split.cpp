#include "app/program_start_split.h"

#include <grp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "base/invoking_user.h"
#include "platform/shell/desktop_user.h"
#include "platform/shell/elevation.h"
#include "platform/shell/root_only_path.h"

namespace vt::app {

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "Vell Tarvik: %s; the program does not run as root for a user.\n", what);
  std::exit(1);
}

// The root side: the helper, on its end of the pair as its standard input, with no environment
// but the user whom sudo or pkexec authenticated, whom it serves (as when sudo starts it).
[[noreturn]] void BecomeHelper(const std::string& helper, int sock, uid_t user) {
  if (::dup2(sock, STDIN_FILENO) != STDIN_FILENO) ::_exit(2);
  char* argv[] = {const_cast<char*>(helper.c_str()), nullptr};
  std::string invoker = "SUDO_UID=" + std::to_string(user);
  char* env[] = {invoker.data(), nullptr};
  ::execve(helper.c_str(), argv, env);
  ::_exit(2);
}

// The root side on a socket pair; an invalid descriptor, without a root side, when a user could
// replace the helper: the user's side then asks for it and says why it is refused.
base::Fd StartHelper(const std::string& helper, uid_t user) {
  if (!shell::WhyNotRootOnly(helper).empty()) return base::Fd(-1);
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
    Fail("the volume helper cannot be started");
  base::Fd ours(pair[0]), theirs(pair[1]);
  pid_t child = ::fork();
  if (child < 0) Fail("the volume helper cannot be started");
  if (child == 0) BecomeHelper(helper, theirs.get(), user);
  return ours;
}

bool Drop(const shell::DesktopUser& user) {
  if (::setgroups(user.groups.size(), user.groups.data()) != 0 ||
      ::setresgid(user.gid, user.gid, user.gid) != 0 ||
      ::setresuid(user.uid, user.uid, user.uid) != 0)
    return false;
  // For good: root cannot be taken back.
  return ::setuid(0) != 0 && ::getuid() == user.uid && ::geteuid() == user.uid;
}

// The user's own names and folders; nothing of the elevation remains to be mistaken for them.
void UserEnvironment(const shell::DesktopUser& user) {
  for (const char* name :
       {"SUDO_UID", "SUDO_GID", "SUDO_USER", "SUDO_COMMAND", "PKEXEC_UID", "MAIL"})
    ::unsetenv(name);
  ::setenv("HOME", user.home.c_str(), 1);
  ::setenv("USER", user.name.c_str(), 1);
  ::setenv("LOGNAME", user.name.c_str(), 1);
  struct stat st;
  if (::stat(user.runtime_dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == user.uid)
    ::setenv("XDG_RUNTIME_DIR", user.runtime_dir.c_str(), 1);
  else
    ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace

base::Fd SplitRootStart() {
  std::optional<uid_t> uid = base::InvokingUser();
  if (::geteuid() != 0 || !uid) return base::Fd(-1);
  std::optional<shell::DesktopUser> user = shell::DesktopUserById(*uid);
  if (!user) Fail("the user who started it has no account");
  base::Fd ours = StartHelper(shell::VolumeHelperPath(), user->uid);
  if (!Drop(*user)) Fail("the user's rights cannot be taken");
  // As any program the user starts: their own crash reporter and debugger may look at it.
  ::prctl(PR_SET_DUMPABLE, 1);
  UserEnvironment(*user);
  return ours;
}

}  // namespace vt::app
