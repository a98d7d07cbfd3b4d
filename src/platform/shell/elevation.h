// Reading disks the user may not open: the program runs as the user and asks for the volume
// helper, `velltarvik-volumes`, which alone runs as root. It is the one scripts/setup.sh installs
// root-owned in a system folder, never one beside the program: sudo and pkexec run it as root by
// path, so it must lie where no user can replace it (root_only_path.h). The helper is started
// through the installer's task without a prompt (sudo -n, where the administrator allowed it),
// else through the elevation prompt (pkexec), and is handed one end of a socket pair as its
// standard input; sudo and pkexec keep that, and nothing of the program's environment is given.
#pragma once

#include <string>

#include "base/fd.h"
#include "base/text.h"
#include "platform/shell/spawn.h"
#include "platform/shell/task_store.h"

namespace vt::shell {

inline constexpr char kVolumeHelperName[] = "velltarvik-volumes";
// Where scripts/setup.sh installs the helper; the task file, the sudoers rule and the polkit
// action name this path.
inline constexpr char kInstalledHelperPath[] = "/usr/local/libexec/velltarvik/velltarvik-volumes";

// True when the process runs with root's effective user id.
bool IsUserAdmin();

// The installed volume helper (kInstalledHelperPath).
std::string VolumeHelperPath();

// pkexec running the helper, so that its prompt names the helper (and the polkit action the
// setup installs for it); given the language for the prompt, nothing else.
SpawnCommand HelperPromptCommand(const std::string& helper);
// sudo running the task's action without asking (-n), with an empty environment: the sudoers
// rule names the helper only and keeps no variable.
SpawnCommand TaskCommand(const ExecAction& action);

// Starts `command` through the current launcher as this process's child with one end of a new
// socket pair (SOCK_SEQPACKET) as its standard input, and returns the other end (close-on-exec);
// an invalid descriptor when it could not be started. pkexec acts only for a parent that is
// alive, so the child is not detached; it is reaped whenever it ends.
base::Fd StartWithSocket(SpawnCommand command);

// The helper through the task at `task_path` ("\Orvane\VTKSkipUAC"): an invalid descriptor when
// the task has no executable action or cannot be started.
base::Fd RunHelperTask(base::StringView task_path);
// The helper through the elevation prompt.
base::Fd RunHelperPrompt();

}  // namespace vt::shell
