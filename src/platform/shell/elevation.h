// Running the program with root rights, which its raw volume reads need: the root test, the
// elevation prompt (pkexec), the installer's task that runs it without a prompt (sudo -n), and
// the program starting a copy of itself.
//
// A root process started by a user keeps from that user's environment a fixed, short list only:
// the display variables, the language and VT_DISK_IMAGES (whose files are then opened with the
// user's rights). Nothing else of the user's may steer root: no loader, toolkit or program
// variable.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "platform/shell/spawn.h"
#include "platform/shell/task_store.h"

namespace vt::shell {

// The variables a root copy takes from the user who started it: the display, its authority and
// the language (pkexec keeps these for a program whose polkit action allows a window), and the
// disk images (kept by sudo only, as its rule says).
inline constexpr const char* kDisplayVariables[] = {"DISPLAY", "XAUTHORITY"};
inline constexpr const char* kLanguageVariables[] = {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"};
inline constexpr char kDiskImagesVariable[] = "VT_DISK_IMAGES";

// pkexec's exit status when the user refused or dismissed the prompt, and when it could not ask
// at all (no authentication agent) or run the program.
inline constexpr int kPkexecNotAuthorized = 126;
inline constexpr int kPkexecCannotRun = 127;

// True when the process runs with root's effective user id.
bool IsUserAdmin();

// The running program's own file (/proc/self/exe); empty when the system does not say.
std::string ProgramPath();

// The display and language variables of this process, as "NAME=value": the display and its
// authority (XAUTHORITY, else the user's ~/.Xauthority when it exists) so that a root copy can
// show its window, also on an XWayland display, and the language. The window layer speaks X11
// only, so the Wayland socket is not passed, and neither is the user's runtime folder, where
// files made by root would trouble the session.
std::vector<std::string> ElevatedVariables();

// pkexec running `program` itself with `params` as root, so that its prompt names the program
// and its own checks of the environment hold; pkexec keeps the display variables where the
// program's polkit action allows it, and the language. The command waits: pkexec refuses to act
// for a parent that has already ended, and its exit status says whether root was given.
SpawnCommand ElevationCommand(const std::string& program, const std::vector<std::string>& params);

// sudo running the task's action as root without asking (-n): it runs only where the
// administrator allowed it, as the installer that set up the task does. Its environment holds
// ElevatedVariables and VT_DISK_IMAGES only, of which the sudoers rule keeps exactly these
// (env_keep, never SETENV); it runs detached, as a started task does.
SpawnCommand TaskCommand(const ExecAction& action);

// In a root process started by a user (pkexec or sudo): drops every variable of the
// environment but the list above and those pkexec or sudo set themselves (the invoking user,
// HOME, PATH, USER, LOGNAME, SHELL, TERM). Elsewhere nothing changes.
void KeepElevatedEnvironment();

// Through the current launcher: the elevation prompt for this program with `params`, waited
// for. pkexec's exit status (0 when the copy started as root ended well); none when pkexec
// could not be started at all.
std::optional<int> RunElevated(const std::vector<std::string>& params);
// Through the current launcher: the task at `task_path` ("\Orvane\VTKSkipUAC"); false when it
// has no executable action or cannot be started. Nothing is retried.
bool RunTask(base::StringView task_path);
// Through the current launcher: this program once more, without arguments, detached.
bool StartProgramCopy();

}  // namespace vt::shell
