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
// The frame of the fork hook that lets held signals in, while it does.
__attribute__((tls_model("initial-exec"))) thread_local const uint64_t* t_hook_frame = nullptr;

void BeforeFork() {
  g_forking.fetch_add(1);
  t_forking = true;
}

// The mark goes first: a signal that comes after it is handled as any other, one that came
// before it has left its signal in the held set. A held signal comes in as the mask lets it,
// inside the hook whose frame is `hook_frame`.
void LetHeldSignalsIn(const uint64_t* hook_frame) {
  t_forking = false;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (!t_holding) return;
  const sigset_t held = t_held;
  sigemptyset(&t_held);
  t_holding = false;
  t_hook_frame = hook_frame;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  SetThreadMaskAsGiven(SIG_UNBLOCK, &held, nullptr);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  t_hook_frame = nullptr;
}

// Not inlined, so that each keeps the frame its caller, the C library's fork, returns through.
__attribute__((noinline)) void AfterForkInParent() {
  LetHeldSignalsIn(static_cast<const uint64_t*>(__builtin_frame_address(0)));
  g_forking.fetch_sub(1);
}

// The child has this thread alone.
__attribute__((noinline)) void AfterForkInChild() {
  g_forking.store(0);
  LetHeldSignalsIn(static_cast<const uint64_t*>(__builtin_frame_address(0)));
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

bool ForkHookCaller(CpuContext& context) {
  const uint64_t* frame = t_hook_frame;
  if (frame == nullptr) return false;
  // Frame pointers are kept: the hook's frame holds its caller's frame pointer and the return
  // address, and the caller's stack pointer is just above them.
  context.rbp = frame[0];
  context.rip = frame[1];
  context.rsp = reinterpret_cast<uint64_t>(frame) + 16;
  return true;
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
