// Running the program with root rights, which its raw volume reads need: the root test, the
// elevation prompt (pkexec), the installer's task that runs it without a prompt (sudo -n), and
// the program starting a copy of itself.
#pragma once

#include <string>
#include <vector>

#include "base/text.h"
#include "platform/shell/spawn.h"
#include "platform/shell/task_store.h"

namespace vt::shell {

// True when the process runs with root's effective user id.
bool IsUserAdmin();

// The running program's own file (/proc/self/exe); empty when the system does not say.
std::string ProgramPath();

// What an elevated copy needs from this process's environment, as "NAME=value": the display
// and its authority (XAUTHORITY, else the user's ~/.Xauthority when it exists) so that it can
// show its window, also on an XWayland display; the language variables; the program's own
// variables (every one starting with VT_). The window layer speaks X11 only, so the Wayland socket
// is not passed, and neither is the user's runtime folder, where files made by root would trouble
// the session.
std::vector<std::string> ElevatedVariables();

// pkexec running `program` with `params` as root. pkexec clears the environment, so the
// program is started through env with ElevatedVariables. The command waits: pkexec refuses to
// act for a parent that has already ended, so the caller stays until the prompt is answered.
SpawnCommand ElevationCommand(const std::string& program, const std::vector<std::string>& params);

// sudo running the task's action as root without asking (-n): it runs only where the
// administrator allowed it, as the installer that set up the task does. It keeps
// ElevatedVariables and runs detached, as a started task does.
SpawnCommand TaskCommand(const ExecAction& action);

// Through the current launcher: the elevation prompt for this program with `params`.
bool RunElevated(const std::vector<std::string>& params);
// Through the current launcher: the task at `task_path` ("\Orvane\VTKSkipUAC"); false when it
// has no executable action or cannot be started. Nothing is retried.
bool RunTask(base::StringView task_path);
// Through the current launcher: this program once more, without arguments, detached.
bool StartProgramCopy();

}  // namespace vt::shell
