#include "crash/capture/cxa_throw.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include "crash/core/stack_raw_list.h"

namespace vt::crash {
namespace {

using ThrowFunction = void (*)(void*, std::type_info*, void (*)(void*));

std::atomic<bool> g_recording{false};
std::atomic<ThrowFunction> g_next_throw{nullptr};

struct ThreadThrows {
  ThrowRecord records[kThrowRecordsPerThread];
  int next = 0;
  uint64_t stack_low = 0, stack_high = 0;  // 0, 0 until known
  bool stack_known = false;
};

thread_local ThreadThrows t_throws;

void LearnStack(ThreadThrows& t) {
  t.stack_known = true;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  void* low = nullptr;
  size_t size = 0;
  if (pthread_attr_getstack(&attr, &low, &size) == 0) {
    t.stack_low = reinterpret_cast<uint64_t>(low);
    t.stack_high = t.stack_low + size;
  }
  pthread_attr_destroy(&attr);
}

// Follows the saved frame pointers outwards while they stay inside the thread's stack and
// keep going up.
int WalkFramePointers(const ThreadThrows& t, const uint64_t* frame, uint64_t* out, int limit) {
  int count = 0;
  while (count < limit) {
    const uint64_t at = reinterpret_cast<uint64_t>(frame);
    if (at < t.stack_low || at + 16 > t.stack_high || (at & 7) != 0) break;
    const uint64_t return_address = frame[1];
    if (return_address == 0) break;
    out[count++] = return_address;
    const uint64_t* outer = reinterpret_cast<const uint64_t*>(frame[0]);
    if (reinterpret_cast<uint64_t>(outer) <= at) break;
    frame = outer;
  }
  return count;
}

__attribute__((noinline)) void Record(void* object, uint64_t address, const uint64_t* frame) {
  ThreadThrows& t = t_throws;
  if (!t.stack_known) LearnStack(t);
  ThrowRecord& r = t.records[t.next];
  t.next = (t.next + 1) % kThrowRecordsPerThread;
  r.object = object;
  r.address = address;
  // The first saved return address is the throw site itself: the callers start after it.
  uint64_t frames[kMaxThrowFrames + 1];
  const int n = WalkFramePointers(t, frame, frames, kMaxThrowFrames + 1);
  r.count = n > 0 ? n - 1 : 0;
  for (int i = 0; i < r.count; ++i) r.frames[i] = frames[i + 1];
}

ThrowFunction NextThrow() {
  ThrowFunction next = g_next_throw.load();
  if (!next) {
    next = reinterpret_cast<ThrowFunction>(dlsym(RTLD_NEXT, "__cxa_throw"));
    g_next_throw.store(next);
  }
  return next;
}

}  // namespace

void SetThrowRecording(bool on) {
  NextThrow();
  g_recording.store(on);
}

bool FindThrowRecord(const void* object, ThrowRecord* out) {
  if (!object) return false;
  const ThreadThrows& t = t_throws;
  for (int i = 1; i <= kThrowRecordsPerThread; ++i) {
    const ThrowRecord& r = t.records[(t.next - i + kThrowRecordsPerThread) % kThrowRecordsPerThread];
    if (r.object != object) continue;
    *out = r;
    return true;
  }
  return false;
}

const void* ThrownObject(const std::exception_ptr& error) {
  // The run-time's exception pointer is the thrown object's address and nothing else.
  static_assert(sizeof(std::exception_ptr) == sizeof(void*));
  const void* object = nullptr;
  __builtin_memcpy(&object, &error, sizeof object);
  return object;
}

std::string PreparedThrowStack(const ThrowRecord& record) {
  std::vector<RawStackEntry> entries;
  for (int i = record.count - 1; i >= 0; --i) entries.push_back({true, record.frames[i]});
  entries.push_back({true, record.address});
  return EncodeRawStack(entries, 8);
}

}  // namespace vt::crash

// The C++ run-time's throw entry, defined by the program so that every throw passes here
// first; the run-time's own one does the throwing.
extern "C" void __cxa_throw(void* object, std::type_info* type, void (*destroy)(void*)) {
  using namespace vt::crash;
  if (g_recording.load(std::memory_order_relaxed))
    Record(object, reinterpret_cast<uint64_t>(__builtin_return_address(0)),
           static_cast<const uint64_t*>(__builtin_frame_address(0)));
  ThrowFunction next = NextThrow();
  if (!next) std::abort();  // no run-time to throw with: nothing sensible is left
  next(object, type, destroy);
  __builtin_unreachable();
}
