/*
 * Reports the exception behind a C++ termination once and then aborts. The handler found at
 * install is kept only to be put back, and is not called.
 */
#include "crash/capture/terminate_handler.h"

#include <atomic>
#include <cstdlib>
#include <exception>

#include "crash/capture/exception_dispatch.h"
#include "crash/capture/intercept_dispatch.h"
#include "crash/capture/signal_handler.h"
#include "crash/core/qel_exception.h"

namespace vt::crash {
namespace {

std::terminate_handler g_previous = nullptr;
bool g_installed = false;
std::atomic<bool> g_terminating{false};

[[noreturn]] void OnTerminate() {
  // A second termination (from the report itself or another thread) only aborts.
  if (!g_terminating.exchange(true)) {
    std::exception_ptr error = std::current_exception();
    // There is no current exception when std::terminate was called directly, so a stand-alone one
    // is made to give the report a subject.
    if (!error) error = std::make_exception_ptr(BcbTermination());
    DispatchCaughtException(error, kOriginTerminate, false);
  }
  ExpectAbort();
  std::abort();
}

}  // namespace

void InstallTerminateHandler() {
  if (g_installed) return;
  g_previous = std::set_terminate(&OnTerminate);
  g_installed = true;
}

void UninstallTerminateHandler() {
  // Without an install g_previous is null, and setting it would drop the handler in place.
  if (!g_installed) return;
  std::set_terminate(g_previous);
  g_installed = false;
}

}  // namespace vt::crash
