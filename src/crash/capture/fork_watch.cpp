#include "crash/capture/fork_watch.h"

#include <pthread.h>

#include <atomic>
#include <mutex>

#include "crash/capture/signal_mask.h"

namespace vt::crash {
namespace {

std::atomic<int> g_forking{0};
__attribute__((tls_model("initial-exec"))) thread_local bool t_forking = false;
// The signals a handler held back during this thread's fork; static storage is all zero bits,
// the empty set.
__attribute__((tls_model("initial-exec"))) thread_local sigset_t t_held;
__attribute__((tls_model("initial-exec"))) thread_local bool t_holding = false;

void BeforeFork() {
  g_forking.fetch_add(1);
  t_forking = true;
}

// The mark goes first: a signal that comes after it is handled as any other, one that came
// before it has left its signal in the held set.
void LetHeldSignalsIn() {
  t_forking = false;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (!t_holding) return;
  const sigset_t held = t_held;
  sigemptyset(&t_held);
  t_holding = false;
  SetThreadMaskAsGiven(SIG_UNBLOCK, &held, nullptr);
}

void AfterForkInParent() {
  LetHeldSignalsIn();
  g_forking.fetch_sub(1);
}

// The child has this thread alone.
void AfterForkInChild() {
  g_forking.store(0);
  LetHeldSignalsIn();
}

}  // namespace

void WatchForks() {
  static std::once_flag once;
  std::call_once(once, [] { pthread_atfork(&BeforeFork, &AfterForkInParent, &AfterForkInChild); });
}

bool ThisThreadForks() {
  return t_forking;
}

bool SomeThreadForks() {
  return g_forking.load() > 0;
}

void HoldUntilForkEnds(int signo, sigset_t* handler_mask) {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signo);
  SetThreadMaskAsGiven(SIG_BLOCK, &only, nullptr);
  if (handler_mask) sigaddset(handler_mask, signo);
  sigaddset(&t_held, signo);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  t_holding = true;
}

}  // namespace vt::crash
