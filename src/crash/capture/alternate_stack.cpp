#include "crash/capture/alternate_stack.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace vt::crash {
namespace {

// Room for the handler and the dispatch it calls; the faulting thread only describes the
// fault there and waits.
constexpr size_t kAlternateStackSize = 64 * 1024;
// An overflowing frame may skip past the guard by up to this much (a large local array).
constexpr uint64_t kOverflowReach = 256 * 1024;

struct ThreadStackState {
  void* mapping = nullptr;  // our alternate stack, guard page included
  size_t mapping_size = 0;
  StackBounds bounds;
};

// Initial-exec: read from the signal handler without any allocation by the TLS machinery.
__attribute__((tls_model("initial-exec"))) thread_local ThreadStackState t_state;

// Read once outside any signal handler (sysconf is not async-signal-safe).
const size_t g_page_size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
size_t PageSize() { return g_page_size; }

void RecordStackBounds() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  void* low = nullptr;
  size_t size = 0, guard = 0;
  if (pthread_attr_getstack(&attr, &low, &size) == 0) {
    t_state.bounds.low = reinterpret_cast<uint64_t>(low);
    pthread_attr_getguardsize(&attr, &guard);
    t_state.bounds.guard = std::max<uint64_t>(guard, PageSize());
  }
  pthread_attr_destroy(&attr);
}

}  // namespace

bool EnsureAlternateStack() {
  if (t_state.bounds.low == 0) RecordStackBounds();
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return true;
  const size_t page = PageSize();
  const size_t wanted = std::max<size_t>(kAlternateStackSize, sysconf(_SC_SIGSTKSZ));
  const size_t size = (wanted + page - 1) / page * page + page;
  void* mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (mapping == MAP_FAILED) return false;
  mprotect(mapping, page, PROT_NONE);  // the alternate stack overflowing faults, never corrupts
  stack_t stack{};
  stack.ss_sp = static_cast<char*>(mapping) + page;
  stack.ss_size = size - page;
  if (sigaltstack(&stack, nullptr) != 0) {
    munmap(mapping, size);
    return false;
  }
  t_state.mapping = mapping;
  t_state.mapping_size = size;
  return true;
}

void ReleaseAlternateStack() {
  if (!t_state.mapping) return;
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  // Refused while the thread runs on it; then the stack stays (and is freed with nothing).
  if (sigaltstack(&off, nullptr) != 0) return;
  munmap(t_state.mapping, t_state.mapping_size);
  t_state.mapping = nullptr;
  t_state.mapping_size = 0;
}

StackBounds CurrentStackBounds() { return t_state.bounds; }

bool IsStackOverflowAddress(uint64_t address, uint64_t stack_pointer, StackBounds bounds) {
  if (bounds.low != 0) {
    const uint64_t from = bounds.low > bounds.guard + kOverflowReach
                              ? bounds.low - bounds.guard - kOverflowReach
                              : 0;
    if (address >= from && address < bounds.low + PageSize()) return true;
  }
  // A push or call below the stack's end faults at or just below the stack pointer.
  if (stack_pointer == 0 || address > stack_pointer + 256) return false;
  return address + kOverflowReach >= stack_pointer;
}

}  // namespace vt::crash
