#include "platform/shell/spawn.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace vt::shell {

namespace {

std::string FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  std::istringstream dirs(kSpawnPath);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string path = dir + "/" + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

std::vector<char*> Pointers(const std::vector<std::string>& items) {
  std::vector<char*> out;
  for (const std::string& s : items) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

// In the grandchild: only async-signal-safe calls from here on. Reports errno through `report`.
[[noreturn]] void RunChild(const SpawnCommand& c, const char* path, char* const* argv,
                           char* const* envp, int report) {
  if (c.as && (::setgroups(c.as->groups.size(), c.as->groups.data()) != 0 ||
               ::setgid(c.as->gid) != 0 || ::setuid(c.as->uid) != 0)) {
    int err = errno;
    (void)!::write(report, &err, sizeof err);
    ::_exit(127);
  }
  if (!c.dir.empty() && ::chdir(c.dir.c_str()) != 0) {
    int err = errno;
    (void)!::write(report, &err, sizeof err);
    ::_exit(127);
  }
  ::execve(path, argv, envp);
  int err = errno;
  (void)!::write(report, &err, sizeof err);
  ::_exit(127);
}

// Waits for `pid` and reads what the child wrote on `report` (nothing when execve succeeded).
bool Reap(pid_t pid, int report, int* status) {
  while (::waitpid(pid, status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t n;
  while ((n = ::read(report, &err, sizeof err)) < 0 && errno == EINTR) {
  }
  ::close(report);
  return n == 0;
}

class SpawnLauncher : public Launcher {
 public:
  bool Launch(const SpawnCommand& command) override { return Spawn(command); }
};

SpawnLauncher spawn_launcher;
Launcher* current_launcher = &spawn_launcher;

}  // namespace

bool Spawn(const SpawnCommand& command) {
  if (command.argv.empty()) return false;
  std::string path = FindProgram(command.argv[0]);
  if (path.empty()) return false;
  std::vector<char*> argv = Pointers(command.argv);
  std::vector<char*> envp = Pointers(command.env);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return false;
  pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (child == 0) {
    ::close(report[0]);
    if (command.wait) RunChild(command, path.c_str(), argv.data(), envp.data(), report[1]);
    // The grandchild is adopted by init when the child ends, so nobody has to reap it.
    pid_t grandchild = ::fork();
    if (grandchild == 0) RunChild(command, path.c_str(), argv.data(), envp.data(), report[1]);
    ::_exit(grandchild < 0 ? 127 : 0);
  }
  ::close(report[1]);
  int status = 0;
  // The pipe closes without a word when execve succeeds.
  bool ran = Reap(child, report[0], &status);
  return ran && (command.wait || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
}

SpawnCommand DesktopCommand(const DesktopUser& user, std::vector<std::string> argv) {
  SpawnCommand c;
  c.argv = std::move(argv);
  c.dir = user.home;
  c.env = {"HOME=" + user.home,
           "USER=" + user.name,
           "LOGNAME=" + user.name,
           std::string("PATH=") + kSpawnPath,
           "XDG_RUNTIME_DIR=" + user.runtime_dir,
           "DBUS_SESSION_BUS_ADDRESS=" + user.bus_address};
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "LANG", "LANGUAGE", "LC_ALL",
                           "LC_MESSAGES", "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE"}) {
    if (const char* value = std::getenv(name)) c.env.push_back(std::string(name) + "=" + value);
  }
  if (::geteuid() == 0) c.as = Credentials{user.uid, user.gid, user.groups};
  return c;
}

Launcher& CurrentLauncher() {
  return *current_launcher;
}

void SetLauncher(Launcher* launcher) {
  current_launcher = launcher ? launcher : &spawn_launcher;
}

}  // namespace vt::shell
