// The start's platform on this system: the disks are those of /sys/block, the helper is the
// installed one, started only when no user can replace it, through the installer's task (sudo)
// or pkexec, or it serves already on the socket a start as root split off, and the main
// window's name lives in the user's window registry.
#pragma once

#include <functional>

#include "app/program_start.h"
#include "base/fd.h"

namespace vt::app {

// The volume helper can end while the program runs (killed, crashed, its socket broken): the
// devices it handed stay readable, but the changes of the volumes it watched are no longer
// forwarded, so the window says so and asks for it again at the next search.
//
// Watches `sock`, a descriptor of the program's end of the socket to the helper, on a thread of
// its own; when the helper's end closes, the handler of OnHelperEnded runs on the main thread.
void WatchHelperEnd(base::Fd sock);

// `handler` runs on the main thread once for every watched helper that ends, also for one that
// ended before the handler was set.
void OnHelperEnded(std::function<void()> handler);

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
