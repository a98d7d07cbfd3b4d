#include "crash/capture/loop_intercept.h"

#include "crash/capture/exception_dispatch.h"
#include "crash/capture/intercept_dispatch.h"
#include "platform/win/window.h"

namespace vt::crash {
namespace {

// A window that holds the mouse capture would keep it through the report: it is told to
// cancel its mode first.
void CancelCapture() {
  try {
    if (win::HWND captured = win::GetCapture()) win::SendMessage(captured, win::WM_CANCELMODE, 0, 0);
  } catch (...) {
  }
}

uint8_t OriginOf(base::EscapedFrom where) {
  switch (where) {
    case base::EscapedFrom::kSend:
      return kOriginRunOnMain;
    case base::EscapedFrom::kAppShowException:
      return kOriginAppShowException;
    case base::EscapedFrom::kShowException:
      return kOriginShowException;
    case base::EscapedFrom::kLoop:
    case base::EscapedFrom::kHandleException:
      break;
  }
  return kOriginLoop;
}

}  // namespace

bool InterceptEscapedException(const std::exception_ptr& error, base::EscapedFrom where) {
  if (!CurrentInterceptDispatch()) return false;
  if (IsAbortException(error)) {
    // The abort class goes back to a sender and stops other work quietly.
    return where != base::EscapedFrom::kSend;
  }
  const uint8_t origin = OriginOf(where);
  if (origin == kOriginLoop) CancelCapture();
  DispatchCaughtException(error, origin, true);
  return true;
}

void InstallLoopIntercept() { base::SetEscapedExceptionHook(&InterceptEscapedException); }

void UninstallLoopIntercept() { base::SetEscapedExceptionHook(nullptr); }

}  // namespace vt::crash
