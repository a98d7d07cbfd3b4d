// Starting another program and leaving it to run on its own, as ShellExecute does: the caller
// never waits for it and it is never left as a zombie.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/desktop_user.h"

namespace vt::shell {

struct Credentials {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
  friend bool operator==(const Credentials&, const Credentials&) = default;
};

struct SpawnCommand {
  std::vector<std::string> argv;  // argv[0] without a '/' is looked up in kSpawnPath
  std::vector<std::string> env;   // "NAME=value": the whole environment of the program
  std::string dir;                // working folder; empty keeps the caller's
  std::optional<Credentials> as;  // the ids to run under; none keeps the caller's
  bool wait = false;              // run it as a child and wait until it has ended
  int pass_fd = -1;               // a descriptor the program gets as its descriptor 3
  int stdin_fd = -1;              // a descriptor the program gets as its standard input
  int stderr_fd = -1;             // a descriptor the program gets as its standard error
};

// Where programs are looked up: the system's folders only, whatever the caller's PATH says.
inline constexpr const char* kSpawnPath = "/usr/local/bin:/usr/bin:/bin";

// Starts the program detached, or with `wait` as a child that is waited for (its exit code is
// not looked at). True when it ran; false when it cannot be found, the ids cannot be taken or
// the folder entered (then nothing runs), or the system refuses a process.
bool Spawn(const SpawnCommand& command);

// Runs the program and waits for it to end, for at most `timeout_ms` (then it is killed). Its
// output goes nowhere: the answer is its exit status. None when it could not be started (as
// Spawn), was killed, or ran out of time.
std::optional<int> RunToEnd(const SpawnCommand& command, int timeout_ms);

// How a followed program ended, heard on a thread of its own: its exit status, none when it
// did not exit by itself.
using Ended = std::function<void(std::optional<int> status)>;

// Runs the program as a child without waiting for it, its output going nowhere; a thread
// follows it to its end, however long it takes, and hands `ended` its status. True when it
// ran (as Spawn); else `ended` is never called.
bool FollowChild(const SpawnCommand& command, Ended ended);

// Runs the program as a child, with this process's terminal, and waits for it however long it
// takes (a prompt waits for a person). Its exit status; none when it could not be started (as
// Spawn) or did not exit by itself.
std::optional<int> RunAndWait(const SpawnCommand& command);

// Runs the program as this process's child without waiting for it: a thread reaps it whenever
// it ends. True when it ran (as Spawn).
bool StartChild(const SpawnCommand& command);

// `argv` as `user` would start it from the desktop: that user's ids, home as the working folder,
// and an environment of the user's own (HOME, USER, LOGNAME, SHELL, PATH, XDG_RUNTIME_DIR,
// DBUS_SESSION_BUS_ADDRESS) plus the display and language variables of this process. The ids
// are switched only when this process runs as root; otherwise they are its own already.
SpawnCommand DesktopCommand(const DesktopUser& user, std::vector<std::string> argv);

// What the shell routines start programs through: Spawn, unless a test has put its own in place.
class Launcher {
 public:
  virtual ~Launcher() = default;
  virtual bool Launch(const SpawnCommand& command) = 0;
  // A program whose answer is needed: RunToEnd, unless a test answers in its place.
  virtual std::optional<int> Run(const SpawnCommand& command, int timeout_ms) {
    return RunToEnd(command, timeout_ms);
  }
  // A program whose end is heard later: FollowChild, unless a test answers.
  virtual bool Follow(const SpawnCommand& command, Ended ended) {
    return FollowChild(command, std::move(ended));
  }
  // A program that is waited for without a limit: RunAndWait, unless a test answers.
  virtual std::optional<int> Wait(const SpawnCommand& command) { return RunAndWait(command); }
  // A program that stays this process's child while it runs: StartChild, unless a test answers.
  virtual bool StartChild(const SpawnCommand& command) { return shell::StartChild(command); }
};
Launcher& CurrentLauncher();
// Null puts spawning back. The launcher is not owned.
void SetLauncher(Launcher* launcher);

}  // namespace vt::shell
