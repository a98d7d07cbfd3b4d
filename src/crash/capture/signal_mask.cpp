#include "crash/capture/signal_mask.h"

#include <dlfcn.h>
#include <signal.h>

#include <atomic>
#include <cerrno>

#include "crash/core/thread_snapshot.h"

namespace vt::crash {
namespace {

using MaskFunction = int (*)(int, const sigset_t*, sigset_t*);

// SIGABRT with them: one sent to a single thread that blocks it would stay pending for ever,
// neither reported nor ending the process.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

std::atomic<bool> g_keep_unblocked{false};
std::atomic<MaskFunction> g_next_pthread_sigmask{nullptr};
std::atomic<MaskFunction> g_next_sigprocmask{nullptr};

MaskFunction Next(std::atomic<MaskFunction>& slot, const char* name) {
  MaskFunction next = slot.load();
  if (!next) {
    next = reinterpret_cast<MaskFunction>(dlsym(RTLD_NEXT, name));
    slot.store(next);
  }
  return next;
}

// The mask to pass on: `set` itself, or a copy without the fault signals.
const sigset_t* Filtered(int how, const sigset_t* set, sigset_t* copy) {
  if (!set || how == SIG_UNBLOCK || !g_keep_unblocked.load(std::memory_order_relaxed)) return set;
  *copy = *set;
  for (int signo : kFaultSignals) sigdelset(copy, signo);
  // The report's call stack of a thread is taken through this signal: a thread that blocked it
  // would have none.
  sigdelset(copy, ThreadSnapshotSignal());
  return copy;
}

}  // namespace

void KeepFaultSignalsUnblocked(bool on) {
  // Looked up now, outside any signal handler, so that later calls only load a pointer.
  Next(g_next_pthread_sigmask, "pthread_sigmask");
  Next(g_next_sigprocmask, "sigprocmask");
  g_keep_unblocked.store(on);
}

int SetThreadMaskAsGiven(int how, const sigset_t* set, sigset_t* old) {
  MaskFunction next = Next(g_next_pthread_sigmask, "pthread_sigmask");
  return next ? next(how, set, old) : ENOSYS;
}

}  // namespace vt::crash

// The C library's signal-mask entries, defined by the program so that every caller (the
// libraries' thread starts among them) passes here first; the C library's own ones set the mask.
extern "C" int pthread_sigmask(int how, const sigset_t* set, sigset_t* old) noexcept {
  using namespace vt::crash;
  MaskFunction next = Next(g_next_pthread_sigmask, "pthread_sigmask");
  if (!next) return ENOSYS;
  sigset_t copy;
  return next(how, Filtered(how, set, &copy), old);
}

extern "C" int sigprocmask(int how, const sigset_t* set, sigset_t* old) noexcept {
  using namespace vt::crash;
  MaskFunction next = Next(g_next_sigprocmask, "sigprocmask");
  if (!next) {
    errno = ENOSYS;
    return -1;
  }
  sigset_t copy;
  return next(how, Filtered(how, set, &copy), old);
}
