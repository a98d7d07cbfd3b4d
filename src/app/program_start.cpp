#include "app/program_start.h"

#include "base/debug_output.h"

namespace vt::app {

namespace {

// A task store that cannot be read counts as holding no task: the prompt is the way left.
bool SkipUacTaskExists(StartPlatform& platform) {
  try {
    return platform.TaskExists(kSkipUacTaskName, kSkipUacTaskFolder,
                               base::FromUtf8(platform.ProgramPath()));
  } catch (const std::exception& e) {
    base::DebugOutput("Cannot read the task store: " + std::string(e.what()));
    return false;
  }
}

// pkexec's exit statuses for a refused prompt and for one it could not show.
constexpr int kNotAuthorized = 126;
constexpr int kCannotRun = 127;

base::String Reason(std::optional<int> status, bool task, bool display) {
  if (task) return u"The administrator's task for starting without a prompt could not be run.";
  if (!status) return u"pkexec, which asks for root rights, could not be started.";
  if (*status == kNotAuthorized) return u"The request for root rights was refused or dismissed.";
  if (*status == kCannotRun)
    return u"pkexec could not ask for root rights: polkit, or a polkit authentication agent for "
           u"this session, is not running.";
  if (*status == kExitNoDisplay && !display)
    return u"There is no display to show the program's window on.";
  if (*status == kExitNoDisplay)
    return u"The copy started with root rights was not given your display: the program's "
           u"polkit action is not installed.";
  return u"pkexec ended with status " + base::IntToStr(*status) + u".";
}

int AskForRoot(StartPlatform& platform) {
  bool task = SkipUacTaskExists(platform);
  std::optional<int> status;
  if (task) {
    if (platform.RunTask(kSkipUacTaskPath)) return 0;
  } else {
    status = platform.RunElevated({kRelaunchArgument});
    if (status == 0) return 0;
  }
  platform.ReportStartFailure(ElevationFailureText(status, task, platform.HasDisplay()));
  return kExitNoRoot;
}

std::vector<base::String> Utf16(const std::vector<std::string>& arguments) {
  std::vector<base::String> out;
  for (const std::string& a : arguments) out.push_back(base::FromUtf8(a));
  return out;
}

}  // namespace

base::String ElevationFailureText(std::optional<int> status, bool task, bool display) {
  return u"Vell Tarvik reads volumes directly and needs root rights for that, but it could not "
         u"get them.\n\n" +
         Reason(status, task, display) +
         u"\n\nThere are two ways to start it:\n"
         u"1. With a password prompt: run scripts/setup.sh as root once, which installs the "
         u"program's polkit action, and start the program from a desktop session that has a "
         u"polkit authentication agent.\n"
         u"2. Without a prompt: an administrator puts the task file "
         u"/etc/velltarvik/tasks/Orvane/VTKSkipUAC.task and a sudoers rule for the program in "
         u"place, as the README describes.";
}

int ProgramMain(const std::vector<std::string>& arguments, StartPlatform& platform,
                const MainWindowHook& hook) {
  if (!platform.IsUserAdmin()) return AskForRoot(platform);
  platform.KeepElevatedEnvironment();
  WindowDelivery delivery;
  std::unique_ptr<WindowClaim> claim = platform.ClaimMainWindow(delivery);
  if (!claim) {
    platform.ActivateMainWindow();
    return 0;
  }
  if (!arguments.empty() && arguments[0] == kRelaunchArgument) {
    claim.reset();  // the copy claims the window for itself
    // Without a display the copy could show nothing; the process that asked for root says so.
    if (!platform.HasDisplay()) return kExitNoDisplay;
    return platform.StartProgramCopy() ? 0 : kExitNoRoot;
  }
  platform.HoldRunningMarker();
  StartContext ctx(Utf16(arguments), delivery);
  return hook(ctx);
}

}  // namespace vt::app
