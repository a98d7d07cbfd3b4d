// The start's platform on this system: root is the effective user id 0, the elevation prompt
// is pkexec, the installer's task runs through sudo without a prompt, and the main window's
// name lives in the user's window registry. A start failure is written to standard error and,
// when the display can be opened, shown in the desktop's message dialog.
#pragma once

#include "app/program_start.h"

namespace vt::app {

class SystemStartPlatform : public StartPlatform {
 public:
  bool IsUserAdmin() override;
  std::string ProgramPath() override;
  bool TaskExists(base::StringView name, base::StringView folder,
                  base::StringView exe_path) override;
  bool RunTask(base::StringView task_path) override;
  std::optional<int> RunElevated(const std::vector<std::string>& params) override;
  bool StartProgramCopy() override;
  void KeepElevatedEnvironment() override;
  bool HasDisplay() override;
  void ReportStartFailure(const base::String& text) override;
  std::unique_ptr<WindowClaim> ClaimMainWindow(WindowDelivery& sink) override;
  void ActivateMainWindow() override;
  void HoldRunningMarker() override;
};

}  // namespace vt::app
