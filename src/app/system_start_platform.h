// The start's platform on this system: the disks are those of /sys/block, the helper is the
// installed one, started only when no user can replace it, through the installer's task (sudo)
// or pkexec, or it serves already on the socket a start as root split off, and the main
// window's name lives in the user's window registry.
#pragma once

#include "app/program_start.h"
#include "base/fd.h"

namespace vt::app {

class SystemStartPlatform : public StartPlatform {
 public:
  // `helper`: the socket to the root side of a split start; invalid otherwise.
  explicit SystemStartPlatform(base::Fd helper = base::Fd(-1)) : helper_(std::move(helper)) {}

  bool HelperRunning() override;
  bool DisksReadable() override;
  std::string HelperPath() override;
  bool TaskExists(base::StringView name, base::StringView folder,
                  base::StringView exe_path) override;
  HelperAnswer AskForHelper(HelperRoute route) override;
  std::unique_ptr<WindowClaim> ClaimMainWindow(WindowDelivery& sink) override;
  void ActivateMainWindow() override;
  void HoldRunningMarker() override;

 private:
  base::Fd helper_;
};

}  // namespace vt::app
