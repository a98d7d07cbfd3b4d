// velltarvik-volumes: the only part of Vell Tarvik that runs as root. It gives the program, which
// runs as the user, the NTFS and FAT volumes of this machine and nothing more, over the socket
// pair it is given as its standard input. It reads nothing of its caller's environment but whom
// sudo or pkexec authenticated, no path from the caller, and writes no file but the empty lock
// that keeps it to one helper per user.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "base/invoking_user.h"
#include "volume_helper/helper_server.h"

extern char** environ;

namespace {

// Root's own folder for runtime state: no other user may create or replace an entry there.
constexpr char kLockFile[] = "/run/velltarvik-volumes.lock";

constexpr char kOwnerArgument[] = "--owner=";

// The user this helper serves: whom sudo or pkexec authenticated (they set SUDO_UID and
// PKEXEC_UID themselves, over anything the caller passed), else the one who runs it (root's own
// session). Not the uid of the program's hello, which a user chooses inside a user namespace of
// her subordinate uids.
uid_t Owner() {
  return vt::base::InvokingUser().value_or(::getuid());
}

// The owner the helper gave itself as it started again. Only a start with an empty environment
// takes it: sudo and pkexec always set their variables, so such a start is root's own (or of a
// user without privilege, who gains nothing by it).
std::optional<uid_t> OwnerGivenAgain(int argc, char** argv) {
  if (argc != 2 || (environ && *environ)) return std::nullopt;
  std::string_view text(argv[1]);
  if (!text.starts_with(kOwnerArgument)) return std::nullopt;
  text.remove_prefix(sizeof kOwnerArgument - 1);
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != text.npos)
    return std::nullopt;
  uint64_t uid = std::stoull(std::string(text));
  if (uid >= static_cast<uid_t>(-1)) return std::nullopt;
  return static_cast<uid_t>(uid);
}

// Whatever environment sudo or pkexec left is the caller's: the helper starts again without one,
// so that not even the C library reads it, carrying only the owner.
[[noreturn]] void StartAgainWithoutEnvironment(char** argv, uid_t owner) {
  std::string given = kOwnerArgument + std::to_string(owner);
  char* again[] = {argv[0], given.data(), nullptr};
  char* none[] = {nullptr};
  ::execve("/proc/self/exe", again, none);
  std::fputs("velltarvik-volumes: cannot start again without the environment\n", stderr);
  ::_exit(2);
}

// sudo relays the job-control stops its caller sends it, and a root process stopped in the middle
// of a read holds the device it reads (root's `losetup -d` and `umount` wait on it) for as long as
// its user likes. The helper is never a terminal's job: it takes no such stop. SIGSTOP, which
// cannot be ignored, no user can send to a root process, and sudo does not relay it.
void IgnoreStops() {
  for (int stop : {SIGTSTP, SIGTTIN, SIGTTOU}) ::signal(stop, SIG_IGN);
}

bool IsPacketSocket(int fd) {
  int type = 0;
  socklen_t size = sizeof type;
  return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_SEQPACKET;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<uid_t> given = OwnerGivenAgain(argc, argv);
  if (!given) StartAgainWithoutEnvironment(argv, Owner());
  const uid_t owner = *given;
  IgnoreStops();
  if (!IsPacketSocket(STDIN_FILENO)) {
    std::fputs("velltarvik-volumes: started by Vell Tarvik only, with its socket\n", stderr);
    return 2;
  }
  vt::volume::HelperOptions options;
  options.watch_changes = true;
  options.lock_file = kLockFile;
  options.owner = owner;
  int status = vt::volume::ServeVolumeHelper(STDIN_FILENO, options);
  if (status == vt::volume::kHelperBusy)
    std::fputs("velltarvik-volumes: another helper serves this user already\n", stderr);
  if (status == vt::volume::kHelperStranger)
    std::fputs("velltarvik-volumes: the program's hello came from another user\n", stderr);
  return status;
}
