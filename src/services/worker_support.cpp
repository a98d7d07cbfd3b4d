#include "services/worker_support.h"

#include <sys/resource.h>
#include <unistd.h>

namespace vt::services {

void EndBeforeDestruction(base::TThread& thread) {
  if (thread.Started() && !thread.FreeOnTerminate()) {
    thread.Terminate();
    thread.WaitFor();
  }
}

void LowerToIdlePriority() {
  // The lowest nice value rather than SCHED_IDLE, which a busy machine can starve for as long
  // as it stays busy; the transfer's idle time-out would then count the wait against the host.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
}

}  // namespace vt::services
