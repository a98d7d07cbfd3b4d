// The catch-all of the main loop: an exception that escapes a window message, a posted call, a
// timer or an event handler (the application object's HandleException) is reported (origin 5)
// in place of the loop's own handler; one that escapes a call another thread ran on the main
// thread is reported (origin 10) and the sender goes on without it; one the class library is
// asked to show is reported with its routine's origin (3, or 4 for the application object's).
// The abort class is silent in the loop and goes back to the sender of a call.
#pragma once

#include <exception>

#include "base/dispatcher.h"

namespace vt::crash {

void InstallLoopIntercept();
void UninstallLoopIntercept();

// The hook itself: true when it took the exception.
bool InterceptEscapedException(const std::exception_ptr& error, base::EscapedFrom where);

}  // namespace vt::crash
