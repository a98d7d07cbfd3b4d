#include "app/system_start_platform.h"

#include <cstdio>
#include <cstdlib>

#include "base/debug_output.h"
#include "platform/shell/elevation.h"
#include "platform/shell/error.h"
#include "platform/shell/marker_lock.h"
#include "platform/shell/task_store.h"
#include "platform/shell/window_registry.h"
#include "platform/win/gtk/gtk_message.h"

namespace vt::app {

namespace {

shell::WindowName MainWindowName() {
  return {kMainWindowClass, kMainWindowTitle};
}

class RegistryClaim : public WindowClaim {
 public:
  explicit RegistryClaim(std::unique_ptr<shell::WindowRegistration> registration)
      : registration_(std::move(registration)) {}

 private:
  std::unique_ptr<shell::WindowRegistration> registration_;
};

void Report(bool done, const std::string& what) {
  if (!done) base::DebugOutput("Cannot " + what);
}

}  // namespace

bool SystemStartPlatform::IsUserAdmin() {
  return shell::IsUserAdmin();
}

std::string SystemStartPlatform::ProgramPath() {
  return shell::ProgramPath();
}

bool SystemStartPlatform::TaskExists(base::StringView name, base::StringView folder,
                                     base::StringView exe_path) {
  return shell::TaskExists(name, folder, exe_path);
}

bool SystemStartPlatform::RunTask(base::StringView task_path) {
  bool done = shell::RunTask(task_path);
  Report(done, "run the task " + base::ToUtf8(task_path));
  return done;
}

std::optional<int> SystemStartPlatform::RunElevated(const std::vector<std::string>& params) {
  std::optional<int> status = shell::RunElevated(params);
  Report(status.has_value(), "start the program with root rights (pkexec)");
  return status;
}

bool SystemStartPlatform::StartProgramCopy() {
  bool done = shell::StartProgramCopy();
  Report(done, "start the program again");
  return done;
}

void SystemStartPlatform::KeepElevatedEnvironment() {
  shell::KeepElevatedEnvironment();
}

bool SystemStartPlatform::HasDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

void SystemStartPlatform::ReportStartFailure(const base::String& text) {
  std::string utf8 = base::ToUtf8(text);
  std::fprintf(stderr, "%s\n", utf8.c_str());
  if (HasDisplay()) win::ShowPlainErrorMessage(base::ToUtf8(kMainWindowTitle), utf8);
}

// Without a registry (no private runtime folder) the window still opens, unregistered: the
// user keeps a working program, though a second start cannot find it.
std::unique_ptr<WindowClaim> SystemStartPlatform::ClaimMainWindow(WindowDelivery& sink) {
  std::unique_ptr<shell::WindowRegistration> registration;
  try {
    registration = shell::WindowRegistration::Claim(
        MainWindowName(), [&sink](const shell::WindowRequest& r) { sink.Receive(r); });
    if (!registration) return nullptr;
  } catch (const shell::Error& e) {
    base::DebugOutput("Cannot register the main window: " + std::string(e.what()));
  }
  return std::make_unique<RegistryClaim>(std::move(registration));
}

void SystemStartPlatform::ActivateMainWindow() {
  shell::WindowRequest activate{shell::RequestKind::Activate, 0, {}};
  Report(shell::SendWindowRequest(MainWindowName(), activate), "bring the running window forward");
}

void SystemStartPlatform::HoldRunningMarker() {
  Report(shell::HoldMarkerLock(kRunningMarker), "hold the running marker");
}

}  // namespace vt::app
