/*
 * Replaces the running process with a new one and passes it a small block of data through shared
 * memory. The ending process forks, names the block after the child's id, and only then opens a
 * pipe gate that lets the child execute the program. The new program looks the block up under its
 * own process id, which execv leaves unchanged.
 */
#include "crash/ui/restart.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace vt::crash {
namespace {

std::vector<std::string> OwnCommandLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  // Each argument ends at its NUL, so empty ones are kept: "a\0\0b\0" gives "a", "" and "b".
  for (size_t start = 0; start < all.size();) {
    const size_t end = all.find('\0', start);
    args.push_back(all.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return args;
}

bool WriteHandOver(pid_t pid, const RestartHandOver& block) {
  const std::string name = RestartHandOverName(static_cast<uint32_t>(pid));
  shm_unlink(name.c_str());  // a stale block of an earlier process with this id
  const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool ok = write(fd, &block, sizeof block) == static_cast<ssize_t>(sizeof block);
  close(fd);
  // A partly written block is removed, so the new process finds none instead of a short one.
  if (!ok) shm_unlink(name.c_str());
  return ok;
}

}  // namespace

std::string RestartHandOverName(uint32_t pid) {
  char name[48];
  std::snprintf(name, sizeof name, "/qelExceptRestart$%x", pid);
  return name;
}

void RestartApplication(const std::vector<std::string>& command_line,
                        const std::array<int64_t, 10>& times) {
  std::vector<std::string> args = command_line.empty() ? OwnCommandLine() : command_line;
  const std::string program = command_line.empty() ? "/proc/self/exe" : args.at(0);
  std::vector<char*> argv;
  // Built before the fork, because the child of a threaded process may not allocate safely. The
  // pointers lead into `args`, which must not change from here on.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int gate[2];
  if (args.empty() || pipe2(gate, O_CLOEXEC) != 0) _exit(2);
  const pid_t pid = fork();
  if (pid == 0) {
    // Held until the hand-over block exists; a closed gate without a word means none came.
    char go = 0;
    // The child's own copy of the write end would keep the pipe open, and the read below would
    // never see the parent's end close.
    close(gate[1]);
    if (read(gate[0], &go, 1) != 1) _exit(127);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(gate[0]);
  if (pid > 0) {
    RestartHandOver block;
    block.ending_pid = static_cast<uint32_t>(getpid());
    block.times = times;
    WriteHandOver(pid, block);
    const char go = 1;
    (void)!write(gate[1], &go, 1);
  }
  close(gate[1]);
  _exit(2);
}

void TerminateApplication() {
  _exit(1);
}

std::optional<RestartHandOver> TakeRestartHandOver() {
  const std::string name = RestartHandOverName(static_cast<uint32_t>(getpid()));
  const int fd = shm_open(name.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  // The name goes first, while the open descriptor keeps the memory readable; a second call
  // therefore finds nothing.
  shm_unlink(name.c_str());
  RestartHandOver block;
  struct stat st {};
  // Any user can create a block by this name, so only one owned by our effective user and read in
  // full is accepted.
  const bool ok = fstat(fd, &st) == 0 && st.st_uid == geteuid() &&
                  read(fd, &block, sizeof block) == static_cast<ssize_t>(sizeof block);
  close(fd);
  if (!ok) return std::nullopt;
  return block;
}

}  // namespace vt::crash
