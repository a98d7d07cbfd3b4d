#include "platform/shell/spawn.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <future>
#include <sstream>
#include <thread>

#include "base/thread_start.h"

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
                           char* const* envp, int report, bool quiet = false) {
  if (quiet) {
    int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
      ::dup2(null, STDIN_FILENO);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
    }
  }
  if (c.stdin_fd >= 0 && ::dup2(c.stdin_fd, STDIN_FILENO) != STDIN_FILENO) {
    int err = errno;
    (void)!::write(report, &err, sizeof err);
    ::_exit(127);
  }
  if (c.stderr_fd >= 0 && ::dup2(c.stderr_fd, STDERR_FILENO) != STDERR_FILENO) {
    int err = errno;
    (void)!::write(report, &err, sizeof err);
    ::_exit(127);
  }
  if (c.pass_fd >= 0) {
    if (report == 3) report = ::fcntl(report, F_DUPFD_CLOEXEC, 4);
    if (c.pass_fd == 3 ? ::fcntl(3, F_SETFD, 0) != 0 : ::dup2(c.pass_fd, 3) != 3) {
      int err = errno;
      (void)!::write(report, &err, sizeof err);
      ::_exit(127);
    }
  }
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

// Forks a child that runs `command` (`detach`: through a grandchild that init adopts; `quiet`:
// with its output going nowhere) and waits for the child with `wait`, which is given its id and
// returns its wait status, or none when it gave up. The status is handed on only when execve
// succeeded: the report pipe then closes without a word.
template <typename Wait>
std::optional<int> Start(const SpawnCommand& command, bool detach, bool quiet, Wait wait) {
  if (command.argv.empty()) return std::nullopt;
  std::string path = FindProgram(command.argv[0]);
  if (path.empty()) return std::nullopt;
  std::vector<char*> argv = Pointers(command.argv);
  std::vector<char*> envp = Pointers(command.env);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return std::nullopt;
  pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return std::nullopt;
  }
  if (child == 0) {
    ::close(report[0]);
    if (!detach) RunChild(command, path.c_str(), argv.data(), envp.data(), report[1], quiet);
    // The grandchild is adopted by init when the child ends, so nobody has to reap it.
    pid_t grandchild = ::fork();
    if (grandchild == 0)
      RunChild(command, path.c_str(), argv.data(), envp.data(), report[1], quiet);
    ::_exit(grandchild < 0 ? 127 : 0);
  }
  ::close(report[1]);
  std::optional<int> status = wait(child);
  int err = 0;
  ssize_t n;
  while ((n = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (n != 0) return std::nullopt;
  return status;
}

std::optional<int> Reap(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

class SpawnLauncher : public Launcher {
 public:
  bool Launch(const SpawnCommand& command) override { return Spawn(command); }
};

SpawnLauncher spawn_launcher;
Launcher* current_launcher = &spawn_launcher;

}  // namespace

bool Spawn(const SpawnCommand& command) {
  std::optional<int> status = Start(command, !command.wait, false, Reap);
  // A waited program's exit code is its own affair; a detaching child ends with 0 once the
  // grandchild that runs the program is forked.
  if (command.wait) return status.has_value();
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

namespace {

// The child's wait status once it has ended; none when it still runs at `end`.
std::optional<int> WaitUntil(pid_t child, std::chrono::steady_clock::time_point end) {
  int status = 0;
  pid_t done;
  while ((done = ::waitpid(child, &status, WNOHANG)) == 0 || (done < 0 && errno == EINTR)) {
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (done < 0) return std::nullopt;
  return status;
}

}  // namespace

std::optional<int> RunToEnd(const SpawnCommand& command, int timeout_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::optional<int> status = Start(command, false, true, [end](pid_t child) {
    std::optional<int> ended = WaitUntil(child, end);
    if (!ended) {
      ::kill(child, SIGKILL);
      Reap(child);
    }
    return ended;
  });
  if (!status || !WIFEXITED(*status)) return std::nullopt;
  return WEXITSTATUS(*status);
}

bool FollowChild(const SpawnCommand& command, Ended ended) {
  // The thread hands on the status only once the program is known to have run: a child whose
  // execve failed ends too, and is reaped all the same.
  std::promise<bool> ran;
  std::shared_future<bool> has_run = ran.get_future().share();
  std::optional<int> started = Start(command, false, true, [&](pid_t child) -> std::optional<int> {
    base::StartThread("follow child", [child, has_run, ended = std::move(ended)] {
      std::optional<int> status = Reap(child);
      if (!has_run.get()) return;
      ended(status && WIFEXITED(*status) ? std::optional<int>(WEXITSTATUS(*status)) : std::nullopt);
    }).detach();
    return 0;
  });
  ran.set_value(started.has_value());
  return started.has_value();
}

bool StartChild(const SpawnCommand& command) {
  std::optional<int> started = Start(command, false, false, [](pid_t child) -> std::optional<int> {
    base::StartThread("reap child", [child] { Reap(child); }).detach();
    return 0;
  });
  return started.has_value();
}

std::optional<int> RunAndWait(const SpawnCommand& command) {
  std::optional<int> status = Start(command, false, false, Reap);
  if (!status || !WIFEXITED(*status)) return std::nullopt;
  return WEXITSTATUS(*status);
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
