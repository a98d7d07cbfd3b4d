// Looks, as a search starts, at the devices of the volumes that are not mounted
// (TDiskObject::CheckIdentity) on a thread of its own: a device that answers slowly must not
// hold the window.
#pragma once

#include <utility>
#include <vector>

#include "base/thread.h"
#include "engine/disk_object.h"

namespace vt::engine {

class TIdentityCheckThread : public base::TThread {
 public:
  using Finding = std::pair<TDiskObject*, TDiskObject::TIdentity>;

  // Created suspended and freeing itself when done; the caller starts it. Its OnTerminate reads
  // Found.
  explicit TIdentityCheckThread(std::vector<TDiskObject*> volumes,
                                base::Dispatcher& dispatcher = base::Dispatcher::Main());
  // Once the thread has ended: the volumes whose devices no longer hold what was read.
  const std::vector<Finding>& Found() const { return found_; }

 protected:
  void Execute() override;

 private:
  std::vector<TDiskObject*> volumes_;
  std::vector<Finding> found_;
};

}  // namespace vt::engine
