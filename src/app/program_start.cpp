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

void AskForRoot(StartPlatform& platform) {
  if (SkipUacTaskExists(platform))
    platform.RunTask(kSkipUacTaskPath);
  else
    platform.RunElevated({kRelaunchArgument});
}

std::vector<base::String> Utf16(const std::vector<std::string>& arguments) {
  std::vector<base::String> out;
  for (const std::string& a : arguments) out.push_back(base::FromUtf8(a));
  return out;
}

}  // namespace

int ProgramMain(const std::vector<std::string>& arguments, StartPlatform& platform,
                const MainWindowHook& hook) {
  if (!platform.IsUserAdmin()) {
    AskForRoot(platform);
    return 0;
  }
  WindowDelivery delivery;
  std::unique_ptr<WindowClaim> claim = platform.ClaimMainWindow(delivery);
  if (!claim) {
    platform.ActivateMainWindow();
    return 0;
  }
  if (!arguments.empty() && arguments[0] == kRelaunchArgument) {
    claim.reset();  // the copy claims the window for itself
    platform.StartProgramCopy();
    return 0;
  }
  platform.HoldRunningMarker();
  StartContext ctx(Utf16(arguments), delivery);
  return hook(ctx);
}

}  // namespace vt::app
