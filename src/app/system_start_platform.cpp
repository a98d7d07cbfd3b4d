#include "app/system_start_platform.h"

#include <fcntl.h>
#include <poll.h>

#include <cerrno>
#include <mutex>

#include "base/debug_output.h"
#include "base/dispatcher.h"
#include "base/thread_start.h"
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

struct State {
  std::mutex m;
  std::function<void()> handler;
  int unheard = 0;  // ends that came while there was no handler
};

State& TheState() {
  static State* state = new State;  // lives to the end: a watcher may report as the process ends
  return *state;
}

void Ended() {
  State& s = TheState();
  std::lock_guard lock(s.m);
  if (!s.handler) {
    ++s.unheard;
    return;
  }
  base::Dispatcher::Main().Post(s.handler);
}

// A socket's end is seen without reading from it: the helper's records stay for their reader.
void WaitForTheEnd(int fd) {
  pollfd p{fd, 0, 0};
  while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
}

}  // namespace

void WatchHelperEnd(base::Fd sock) {
  if (sock.get() < 0) return;
  base::StartThread("volume helper end", [fd = sock.Release()] {
    WaitForTheEnd(fd);
    base::Fd(fd).Close();
    Ended();
  }).detach();
}

void OnHelperEnded(std::function<void()> handler) {
  State& s = TheState();
  std::lock_guard lock(s.m);
  s.handler = std::move(handler);
  for (; s.unheard > 0 && s.handler; --s.unheard) base::Dispatcher::Main().Post(s.handler);
}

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
  // The split start checked the helper before it ran it as root. The task names its program
  // without regard to case, so what sudo runs is the task's own path.
  if (route != HelperRoute::kRunning) {
    std::string path = shell::VolumeHelperPath();
    if (route == HelperRoute::kTask)
      if (std::optional<shell::ExecAction> action = shell::FindTaskAction(kSkipUacTaskPath))
        path = action->path;
    answer.refused = shell::WhyNotRootOnly(path);
    if (!answer.refused.empty()) return answer;
  }
  base::Fd sock = route == HelperRoute::kRunning ? std::move(helper_)
                  : route == HelperRoute::kTask  ? shell::RunHelperTask(kSkipUacTaskPath)
                                                 : shell::RunHelperPrompt();
  answer.started = sock.get() >= 0;
  Report(answer.started, "start the volume helper");
  if (!answer.started) return answer;
  base::Fd end_watch(::fcntl(sock.get(), F_DUPFD_CLOEXEC, 0));
  const volume::HelperStatus status = volume::AttachVolumeHelper(std::move(sock)).status;
  answer.complete = status == volume::HelperStatus::kReady;
  answer.outdated = status == volume::HelperStatus::kVersionMismatch;
  answer.busy = status == volume::HelperStatus::kBusy;
  if (answer.complete) WatchHelperEnd(std::move(end_watch));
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
