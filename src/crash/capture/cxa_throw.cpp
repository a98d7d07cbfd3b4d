#include "crash/capture/cxa_throw.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include "crash/core/memory_image.h"
#include "crash/core/stack_raw_list.h"
#include "crash/core/unwind_tables.h"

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
  bool scanning = false;  // ScanOnFromBreaks runs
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
// keep going up; `last` receives the last frame followed.
int WalkFramePointers(const ThreadThrows& t, const uint64_t* frame, uint64_t* out, int limit,
                      const uint64_t** last) {
  int count = 0;
  *last = frame;
  while (count < limit) {
    const uint64_t at = reinterpret_cast<uint64_t>(frame);
    if (at < t.stack_low || at + 16 > t.stack_high || (at & 7) != 0) break;
    const uint64_t return_address = frame[1];
    if (return_address == 0) break;
    out[count++] = return_address;
    *last = frame;
    const uint64_t* outer = reinterpret_cast<const uint64_t*>(frame[0]);
    if (reinterpret_cast<uint64_t>(outer) <= at) break;
    frame = outer;
  }
  return count;
}

bool InStack(const ThreadThrows& t, uint64_t at) {
  return at >= t.stack_low && at + 16 <= t.stack_high && (at & 7) == 0;
}

// A saved frame pointer at `slot`: it and the one it leads to go up the stack, each with a
// return address beside it.
bool StartsFrameChain(const ThreadThrows& t, const ProcessImage& image, const uint64_t* slot) {
  const uint64_t at = reinterpret_cast<uint64_t>(slot);
  const uint64_t next = slot[0];
  if (!InStack(t, at) || !InStack(t, next) || next <= at) return false;
  const auto* outer = reinterpret_cast<const uint64_t*>(next);
  return IsReturnAddressCandidate(image, slot[1]) && InStack(t, outer[0]) && outer[0] > next &&
         IsReturnAddressCandidate(image, outer[1]);
}

// Where the frame chain breaks off, code that keeps no frame pointer lies between (the C++
// library's throw helpers, which use the register for data; a toolkit that called back into the
// program): the words above the last frame followed are scanned for return addresses until a
// frame chain starts again, which is then followed, and so on up the stack.
int ScanOnFromBreaks(const ThreadThrows& t, const uint64_t* last, uint64_t* out, int count,
                     int limit, uint64_t* scanned) {
  constexpr int kScanWords = 2048;
  const ProcessImage image;
  while (count < limit) {
    bool restarted = false;
    for (const uint64_t* slot = last + 2; count < limit && slot < last + 2 + kScanWords &&
                                          InStack(t, reinterpret_cast<uint64_t>(slot));
         ++slot) {
      if (StartsFrameChain(t, image, slot)) {
        count += WalkFramePointers(t, slot, out + count, limit - count, &last);
        restarted = true;
        break;
      }
      if (!IsReturnAddressCandidate(image, *slot)) continue;
      *scanned |= uint64_t(1) << count;
      out[count++] = *slot;
    }
    if (!restarted) break;
  }
  return count;
}

// The throw site's callers as the modules' unwind tables find them, from the throw entry's own
// frame: exact through code without frame pointers, which breaks the frame chain. False when
// the tables do not lead to the thread's start (code without a table lies between).
bool UnwindCallers(const ThreadThrows& t, uint64_t address, const uint64_t* frame,
                   ThrowRecord& r) {
  const uint64_t at = reinterpret_cast<uint64_t>(frame);
  if (!InStack(t, at)) return false;
  const ProcessImage image;
  UnwindRegisters registers;
  registers.Set(kUnwindReturn, address);
  registers.Set(kUnwindRsp, at + 16);
  registers.Set(kUnwindRbp, frame[0]);
  const UnwindResult unwound =
      UnwindByTables(image, registers, t.stack_low, t.stack_high, kMaxThrowFrames, true);
  if (!unwound.complete && unwound.frames.size() < size_t(kMaxThrowFrames)) return false;
  r.count = int(unwound.frames.size());
  r.scanned = 0;
  for (int i = 0; i < r.count; ++i) r.frames[i] = unwound.frames[i].returnAddress;
  return true;
}

__attribute__((noinline)) void Record(void* object, uint64_t address, const uint64_t* frame) {
  ThreadThrows& t = t_throws;
  if (!t.stack_known) LearnStack(t);
  ThrowRecord& r = t.records[t.next];
  t.next = (t.next + 1) % kThrowRecordsPerThread;
  r.object = object;
  r.address = address;
  // The unwind allocates: a throw inside it (memory exhausted) is not recorded again.
  if (!t.scanning) {
    t.scanning = true;
    bool unwound = false;
    try {
      unwound = UnwindCallers(t, address, frame, r);
    } catch (...) {
    }
    t.scanning = false;
    if (unwound) return;
  }
  // The first saved return address is the throw site itself: the callers start after it.
  uint64_t frames[kMaxThrowFrames + 1];
  uint64_t scanned = 0;
  const uint64_t* last = frame;
  int n = WalkFramePointers(t, frame, frames, kMaxThrowFrames + 1, &last);
  // The scan allocates: a throw inside it (memory exhausted) is not recorded again.
  if (n >= 1 && n < kMaxThrowFrames + 1 && !t.scanning) {
    t.scanning = true;
    const int walked = n;
    try {
      n = ScanOnFromBreaks(t, last, frames, n, kMaxThrowFrames + 1, &scanned);
    } catch (...) {
      scanned = 0;
      n = walked;
    }
    t.scanning = false;
  }
  r.count = n > 0 ? n - 1 : 0;
  r.scanned = scanned >> 1;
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
    const ThrowRecord& r =
        t.records[(t.next - i + kThrowRecordsPerThread) % kThrowRecordsPerThread];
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
  for (int i = record.count - 1; i >= 0; --i)
    entries.push_back({((record.scanned >> i) & 1) == 0, record.frames[i]});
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
