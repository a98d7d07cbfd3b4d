/*
 * Keeps the process's one dispatch function in an atomic pointer, so that setting and reading it
 * take no lock.
 */
#include "crash/capture/intercept_dispatch.h"

#include <atomic>

namespace vt::crash {
namespace {
std::atomic<InterceptDispatch> g_dispatch{nullptr};
}  // namespace

void SetInterceptDispatch(InterceptDispatch dispatch) { g_dispatch.store(dispatch); }
InterceptDispatch CurrentInterceptDispatch() { return g_dispatch.load(); }

}  // namespace vt::crash
