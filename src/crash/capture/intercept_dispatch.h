// Where the intercepts hand what they caught: DispatchException in the program (set by the
// start-up), a recorder in tests. The signal handler calls it inside a signal handler.
#pragma once

#include <cstdint>

#include "crash/capture/dispatch.h"

namespace vt::crash {

using InterceptDispatch = void (*)(const DispatchArgs& args);

void SetInterceptDispatch(InterceptDispatch dispatch);
// Null until set: the intercepts then pass what they catch on as if they were not there.
InterceptDispatch CurrentInterceptDispatch();

// The origin codes of the intercepts.
enum : uint8_t {
  kOriginTerminate = 2,        // the C++ run-time's abnormal termination
  kOriginShowException = 3,    // shown through the class library's ShowException
  kOriginAppShowException = 4, // shown through the application object's ShowException
  kOriginLoop = 5,             // escaped the main loop's work or an event handler
  kOriginRunOnMain = 10,       // escaped a call that another thread ran on the main thread
  kOriginRuntimeError = 11,    // the C library ended the program (abort, a failed assertion)
  kOriginFaultSignal = 14,     // a fault signal: a system exception that no object stands for
  kOriginThreadRoutine = 16,   // escaped a thread's routine
  kOriginThreadExecute = 17,   // escaped a thread object's Execute
};

}  // namespace vt::crash
