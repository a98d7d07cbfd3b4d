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

}  // namespace

bool InterceptEscapedException(const std::exception_ptr& error, base::EscapedFrom where) {
  if (!CurrentInterceptDispatch()) return false;
  if (where == base::EscapedFrom::kSend) {
    if (IsAbortException(error)) return false;
    DispatchCaughtException(error, kOriginRunOnMain, true);
    return true;
  }
  if (IsAbortException(error)) return true;  // the abort class stops its work quietly
  CancelCapture();
  DispatchCaughtException(error, kOriginLoop, true);
  return true;
}

void InstallLoopIntercept() { base::SetEscapedExceptionHook(&InterceptEscapedException); }

void UninstallLoopIntercept() { base::SetEscapedExceptionHook(nullptr); }

}  // namespace vt::crash
