#include "app/system_start_platform.h"

#include "base/debug_output.h"
#include "platform/shell/elevation.h"
#include "platform/shell/error.h"
#include "platform/shell/marker_lock.h"
#include "platform/shell/root_only_path.h"
#include "platform/shell/task_store.h"
#include "platform/shell/window_registry.h"
#include "platform/volume/helper_link.h"
#include "platform/volume/physical_drive.h"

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

bool SystemStartPlatform::HelperRunning() {
  return helper_.get() >= 0;
}

bool SystemStartPlatform::DisksReadable() {
  return volume::DisksReadable(volume::DriveSources{});
}

std::string SystemStartPlatform::HelperPath() {
  return shell::VolumeHelperPath();
}

bool SystemStartPlatform::TaskExists(base::StringView name, base::StringView folder,
                                     base::StringView exe_path) {
  return shell::TaskExists(name, folder, exe_path);
}

HelperAnswer SystemStartPlatform::AskForHelper(HelperRoute route) {
  HelperAnswer answer;
  // The split start checked the helper before it ran it as root.
  if (route != HelperRoute::kRunning) {
    answer.refused = shell::WhyNotRootOnly(shell::VolumeHelperPath());
    if (!answer.refused.empty()) return answer;
  }
  base::Fd sock = route == HelperRoute::kRunning ? std::move(helper_)
                  : route == HelperRoute::kTask  ? shell::RunHelperTask(kSkipUacTaskPath)
                                                 : shell::RunHelperPrompt();
  answer.started = sock.get() >= 0;
  Report(answer.started, "start the volume helper");
  if (answer.started) answer.complete = volume::AttachVolumeHelper(std::move(sock)).complete;
  return answer;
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
