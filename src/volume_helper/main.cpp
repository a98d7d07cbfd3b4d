// velltarvik-volumes: the only part of Vell Tarvik that runs as root. It opens the disks
// read-only and hands their descriptors to the program, which runs as the user, over the socket
// pair it is given as its standard input. It reads nothing of its caller's environment and no
// path from the caller, and writes no file.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "platform/volume/helper_server.h"

extern char** environ;

namespace {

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
  return vt::volume::ServeVolumeHelper(STDIN_FILENO, vt::volume::DriveSources{}, true);
}
