#include "services/worker_support.h"

#include <pthread.h>
#include <sched.h>

namespace vt::services {

void EndBeforeDestruction(base::TThread& thread) {
  if (thread.Started() && !thread.FreeOnTerminate()) {
    thread.Terminate();
    thread.WaitFor();
  }
}

void LowerToIdlePriority() {
  sched_param param{};
  pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
}

}  // namespace vt::services
