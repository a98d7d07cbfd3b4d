// The program's start. The program runs as the user who starts it. The volume scanners read
// raw devices, which a user may not open: unless this process can open every disk (root, the
// disk group) it asks for the volume helper, which hands the disks over read-only (through the
// installer's task when there is one, else through the elevation prompt). A refused helper
// does not end the start: the window still serves what the user can read, and the status line
// says why the other volumes read "Access denied". A start that finds the main window running
// brings it forward instead, before anything is asked for.
//
// How the main window plugs in. ProgramMain calls the MainWindowHook once it has decided that
// this process shows the main window. The hook:
//   1. initialises the application (title kMainWindowTitle, the main window's button on the
//      taskbar) and creates the main window `TFrmRSMain`, whose first show searches for
//      ctx.Arguments()[0] when there is one (the arguments after the program's path), and
//      whose status line adds ctx.VolumeNote() when it is not empty;
//   2. calls ctx.AttachWindow(hwnd) as soon as the window's handle exists. From then on
//      requests of other programs reach that window on the main thread: an activation shows
//      it normally and brings it to the front, a keyword hand-over arrives as
//      SendMessage(hwnd, WM_COPYDATA, 0, &COPYDATASTRUCT), whose text CopyDataText reads.
//      Requests that came before the window existed are delivered, in order, by the message
//      loop after AttachWindow;
//   3. runs the message loop and returns the process's exit code.
// When the hook returns, the window's name is given up. The hook is never called for a start
// that found the window running.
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
inline constexpr char16_t kSkipUacTaskName[] = u"VTKSkipUAC";
inline constexpr char16_t kSkipUacTaskFolder[] = u"\\Orvane";
inline constexpr char16_t kSkipUacTaskPath[] = u"\\Orvane\\VTKSkipUAC";
// The marker other programs may look for while the program runs.
inline constexpr char kRunningMarker[] = "VTKMutex2012";

// Held while this process owns the main window's name; dropping it gives the name up.
class WindowClaim {
 public:
  virtual ~WindowClaim() = default;
};

// How the volume helper is reached: it serves already (the root side of a start as root), or
// it is started through the installer's task, or through the elevation prompt.
enum class HelperRoute { kRunning, kTask, kPrompt };

// What the helper answered: whether it handed its whole listing.
struct HelperAnswer {
  bool started = false;  // it could be started at all
  bool complete = false;
  // Why the helper was not started: a user could replace it (what WhyNotRootOnly says).
  std::string refused;
  // The helper speaks another version of the protocol than this program.
  bool outdated = false;
  // Another helper serves this user already (another session's copy of the program).
  bool busy = false;
};

// What the start asks of the system.
class StartPlatform {
 public:
  virtual ~StartPlatform() = default;
  // True when the root side of this start serves as the helper already.
  virtual bool HelperRunning() = 0;
  // True when this process can open every disk itself.
  virtual bool DisksReadable() = 0;
  virtual std::string HelperPath() = 0;
  // May throw when the task store cannot be read.
  virtual bool TaskExists(base::StringView name, base::StringView folder,
                          base::StringView exe_path) = 0;
  // Reaches the helper by `route` and keeps what it hands over; waits for its whole listing
  // (a prompt waits for a person).
  virtual HelperAnswer AskForHelper(HelperRoute route) = 0;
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
  StartContext(std::vector<base::String> arguments, WindowDelivery& delivery,
               base::String volume_note = {})
      : arguments_(std::move(arguments)),
        delivery_(delivery),
        volume_note_(std::move(volume_note)) {}
  // The command-line arguments after the program's path.
  const std::vector<base::String>& Arguments() const { return arguments_; }
  // Why volumes that need root rights cannot be read; empty when they can.
  const base::String& VolumeNote() const { return volume_note_; }
  // Call once the main window's handle exists (on the main thread).
  void AttachWindow(win::HWND hwnd) { delivery_.Attach(hwnd); }
  // Asks for the volume helper again, as the start did, and answers the new note (empty when
  // the volumes can be read); for a helper that ended while the program runs.
  std::function<base::String()> AskForHelperAgain;

 private:
  std::vector<base::String> arguments_;
  WindowDelivery& delivery_;
  base::String volume_note_;
};

using MainWindowHook = std::function<int(StartContext& ctx)>;

// The status line's note for a helper that was reached by `route` and answered `answer`; empty
// when it handed its listing.
base::String VolumeNoteText(HelperRoute route, HelperAnswer answer);
// What grants the reading of the volumes when the helper taken by `route` was refused (`started`)
// or could not be started: by the task route (the task file is there) the sudoers rule; by the
// prompt, the polkit agent it needs (when it was started), or the task file together with the
// rule, since the rule alone is never asked.
base::String HelperGrantText(HelperRoute route, bool started);

// The entry sequence; returns the process's exit code. `arguments` are those after the
// program's path.
int ProgramMain(const std::vector<std::string>& arguments, StartPlatform& platform,
                const MainWindowHook& hook);

}  // namespace vt::app
