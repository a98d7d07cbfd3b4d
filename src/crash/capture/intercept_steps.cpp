/*
 * Lists the intercepts as named pairs of an install and an uninstall function; nothing is
 * installed until the caller runs the steps.
 */
#include "crash/capture/intercept_steps.h"

#include "crash/capture/cxa_throw.h"
#include "crash/capture/dispatch.h"
#include "crash/capture/intercept_dispatch.h"
#include "crash/capture/loop_intercept.h"
#include "crash/capture/signal_handler.h"
#include "crash/capture/terminate_handler.h"
#include "crash/capture/thread_wrapper.h"

namespace vt::crash {

std::vector<InstallStep> InterceptInstallSteps() {
  // The order counts: the dispatch is set before any intercept can catch something and, undone in
  // reverse, is cleared after all of them are gone.
  return {
      {"intercept dispatch",
       [] { SetInterceptDispatch([](const DispatchArgs& args) { DispatchException(args); }); },
       [] { SetInterceptDispatch(nullptr); }},
      {"throw records", [] { SetThrowRecording(true); }, [] { SetThrowRecording(false); }},
      {"fault signals", [] { InstallSignalHandlers(); }, &UninstallSignalHandlers},
      {"abnormal termination", &InstallTerminateHandler, &UninstallTerminateHandler},
      {"thread wrapper", &InstallThreadWrapper, &UninstallThreadWrapper},
      {"main loop", &InstallLoopIntercept, &UninstallLoopIntercept},
  };
}

}  // namespace vt::crash
