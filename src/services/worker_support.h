// What the services' one-shot workers share. Internal to the services.
#pragma once

#include <atomic>

#include "base/thread.h"

namespace vt::services {

// Sets a flag for the lifetime of a scope, and clears it however the scope is left.
class BusyScope {
 public:
  explicit BusyScope(std::atomic<bool>& busy) : busy_(busy) { busy_.store(true); }
  ~BusyScope() { busy_.store(false); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  std::atomic<bool>& busy_;
};

// For a worker's destructor: a worker whose Execute uses its own members must have ended
// before they go. A thread that frees itself has ended by then.
void EndBeforeDestruction(base::TThread& thread);

// Gives the calling thread the lowest priority of ordinary threads.
void LowerToIdlePriority();

}  // namespace vt::services
