/*
 * Starts the volume helper and returns this process's end of a socket to it. Both ways in, the
 * task through sudo and the prompt through pkexec, build a command and hand it to StartWithSocket,
 * where an invalid descriptor stands for any failure.
 */
#include "platform/shell/elevation.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace vt::shell {

namespace {

constexpr const char* kLanguageVariables[] = {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"};

}  // namespace

bool IsUserAdmin() {
  return ::geteuid() == 0;
}

std::string VolumeHelperPath() {
  return kInstalledHelperPath;
}

SpawnCommand HelperPromptCommand(const std::string& helper) {
  SpawnCommand c;
  c.argv = {"pkexec", helper};
  for (const char* name : kLanguageVariables)
    if (const char* value = std::getenv(name)) c.env.push_back(std::string(name) + "=" + value);
  return c;
}

SpawnCommand TaskCommand(const ExecAction& action) {
  SpawnCommand c;
  // The "--" ends sudo's own options, so the action's path and arguments cannot be read as such.
  c.argv = {"sudo", "-n", "--", action.path};
  c.argv.insert(c.argv.end(), action.arguments.begin(), action.arguments.end());
  return c;
}

base::Fd StartWithSocket(SpawnCommand command) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return base::Fd(-1);
  base::Fd ours(pair[0]), theirs(pair[1]);
  // The command borrows this descriptor, so `theirs` must stay open until StartChild returns; it
  // closes on return, leaving this process with `ours` alone.
  command.stdin_fd = theirs.get();
  if (!CurrentLauncher().StartChild(command)) return base::Fd(-1);
  return ours;
}

base::Fd RunHelperTask(base::StringView task_path) {
  std::optional<ExecAction> action = FindTaskAction(task_path);
  return action ? StartWithSocket(TaskCommand(*action)) : base::Fd(-1);
}

base::Fd RunHelperPrompt() {
  std::string helper = VolumeHelperPath();
  return helper.empty() ? base::Fd(-1) : StartWithSocket(HelperPromptCommand(helper));
}

}  // namespace vt::shell
