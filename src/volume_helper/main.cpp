// velltarvik-volumes: the only part of Vell Tarvik that runs as root. It gives the program, which
// runs as the user, the NTFS and FAT volumes of this machine and nothing more, over the socket
// pair it is given as its standard input. It reads nothing of its caller's environment and no
// path from the caller, and writes no file but the empty lock that keeps it to one per user.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "platform/volume/helper_server.h"

extern char** environ;

namespace {

// Root's own folder for runtime state: no other user may create or replace an entry there.
constexpr char kLockFile[] = "/run/velltarvik-volumes.lock";

// Whatever environment sudo or pkexec left is the caller's: the helper starts again without
// one, so that not even the C library reads it.
void DropEnvironment(char** argv) {
  if (!environ || !*environ) return;
  char* empty[] = {nullptr};
  ::execve("/proc/self/exe", argv, empty);
  std::fputs("velltarvik-volumes: cannot start again without the environment\n", stderr);
  ::_exit(2);
}

bool IsPacketSocket(int fd) {
  int type = 0;
  socklen_t size = sizeof type;
  return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_SEQPACKET;
}

}  // namespace

int main(int, char** argv) {
  DropEnvironment(argv);
  if (!IsPacketSocket(STDIN_FILENO)) {
    std::fputs("velltarvik-volumes: started by Vell Tarvik only, with its socket\n", stderr);
    return 2;
  }
  vt::volume::HelperOptions options;
  options.watch_changes = true;
  options.lock_file = kLockFile;
  int status = vt::volume::ServeVolumeHelper(STDIN_FILENO, options);
  if (status == vt::volume::kHelperBusy)
    std::fputs("velltarvik-volumes: another helper serves this user already\n", stderr);
  return status;
}
