// The program's start. The volume scanners read raw devices, so the program runs as root: a
// start without root asks for it (through the installer's task when there is one, else
// through the elevation prompt) and ends. A start as root opens the main window unless
// another program of this user already has it, which is then brought forward instead.
//
// How the main window plugs in. ProgramMain calls the MainWindowHook once it has decided that
// this process shows the main window. The hook:
//   1. initialises the application (title kMainWindowTitle, the main window's button on the
//      taskbar) and creates the main window `TFrmRSMain`, whose first show searches for
//      ctx.Arguments()[0] when there is one (the arguments after the program's path);
//   2. calls ctx.AttachWindow(hwnd) as soon as the window's handle exists. From then on
//      requests of other programs reach that window on the main thread: an activation shows
//      it normally and brings it to the front, a keyword hand-over arrives as
//      SendMessage(hwnd, WM_COPYDATA, 0, &COPYDATASTRUCT), whose text CopyDataText reads.
//      Requests that came before the window existed are delivered, in order, by the message
//      loop after AttachWindow;
//   3. runs the message loop and returns the process's exit code.
// When the hook returns, the window's name is given up. The hook is never called in a process
// without root, for a start that found the window running, or for the "$UAC" relaunch.
//
// When root cannot be had (the prompt refused or dismissed, no authentication agent, pkexec
// missing, the task not startable, or a root copy that was not given the display) the start
// says why and what to do, in a window or on the terminal, and ends with kExitNoRoot.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/window_delivery.h"
#include "base/text.h"
#include "platform/win/win_types.h"

namespace vt::app {

inline constexpr char16_t kMainWindowClass[] = u"TFrmRSMain";
inline constexpr char16_t kMainWindowTitle[] = u"Vell Tarvik";
// The argument that marks the copy started by the elevation prompt.
inline constexpr char kRelaunchArgument[] = "$UAC";
inline constexpr char16_t kSkipUacTaskName[] = u"VTKSkipUAC";
inline constexpr char16_t kSkipUacTaskFolder[] = u"\\Orvane";
inline constexpr char16_t kSkipUacTaskPath[] = u"\\Orvane\\VTKSkipUAC";
// The marker other programs may look for while the program runs.
inline constexpr char kRunningMarker[] = "VTKMutex2012";
// Exit codes: root could not be had; the "$UAC" copy found no display to show the window on.
inline constexpr int kExitNoRoot = 1;
inline constexpr int kExitNoDisplay = 3;

// Held while this process owns the main window's name; dropping it gives the name up.
class WindowClaim {
 public:
  virtual ~WindowClaim() = default;
};

// What the start asks of the system.
class StartPlatform {
 public:
  virtual ~StartPlatform() = default;
  virtual bool IsUserAdmin() = 0;
  virtual std::string ProgramPath() = 0;
  // May throw when the task store cannot be read.
  virtual bool TaskExists(base::StringView name, base::StringView folder,
                          base::StringView exe_path) = 0;
  // False when the task could not be started.
  virtual bool RunTask(base::StringView task_path) = 0;
  // The elevation prompt for this program with `params`, waited for: pkexec's exit status,
  // none when pkexec could not be started.
  virtual std::optional<int> RunElevated(const std::vector<std::string>& params) = 0;
  // This program once more, without arguments; false when it could not be started.
  virtual bool StartProgramCopy() = 0;
  // In a root process started by a user: keeps only the variables root may take from them.
  virtual void KeepElevatedEnvironment() = 0;
  // True when a display is named for the window.
  virtual bool HasDisplay() = 0;
  // Tells the user why the program cannot start (a window, else the terminal).
  virtual void ReportStartFailure(const base::String& text) = 0;
  // Claims the main window's name; requests for the window go to `sink` on the main thread.
  // Null when a running program holds the name.
  virtual std::unique_ptr<WindowClaim> ClaimMainWindow(WindowDelivery& sink) = 0;
  // Brings the running program's main window forward.
  virtual void ActivateMainWindow() = 0;
  virtual void HoldRunningMarker() = 0;
};

// What the hook gets from the start.
class StartContext {
 public:
  StartContext(std::vector<base::String> arguments, WindowDelivery& delivery)
      : arguments_(std::move(arguments)), delivery_(delivery) {}
  // The command-line arguments after the program's path.
  const std::vector<base::String>& Arguments() const { return arguments_; }
  // Call once the main window's handle exists (on the main thread).
  void AttachWindow(win::HWND hwnd) { delivery_.Attach(hwnd); }

 private:
  std::vector<base::String> arguments_;
  WindowDelivery& delivery_;
};

using MainWindowHook = std::function<int(StartContext& ctx)>;

// What the user is told when root could not be had: the reason for pkexec's `status` (none:
// pkexec could not be started; `task`: the installer's task could not be run; `display`: this
// process has a display, so a root copy without one lost it on the way) and the two ways to
// start the program.
base::String ElevationFailureText(std::optional<int> status, bool task = false,
                                  bool display = true);

// The entry sequence; returns the process's exit code. `arguments` are those after the
// program's path.
int ProgramMain(const std::vector<std::string>& arguments, StartPlatform& platform,
                const MainWindowHook& hook);

}  // namespace vt::app
