/*
 * Interrupts another thread with a signal and reads its registers and stack while it stands still.
 * Requester and handler meet in one global request whose state word moves from asked through
 * answering and answered to released, or to abandoned when no answer comes in time. A mutex lets
 * one requester in at a time; the handler takes no lock and allocates nothing, since it may
 * interrupt any code. The stack is read before the release, and WalkThreadSnapshot later builds
 * the call stack from the saved values.
 */
#include "crash/core/thread_snapshot.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "crash/core/stack_raw_list.h"

namespace vt::crash {

namespace {

// One request at a time. The state word holds a generation and a phase, so that the handler
// of a thread that answers after its requester gave up can never touch a later request.
enum Phase : uint32_t { kIdle, kAsked, kAnswering, kAnswered, kReleased, kAbandoned };

// The three registers are plain fields: the handler writes them before it stores the answered
// state, and the requester reads them only after seeing that state.
struct Request {
  std::atomic<uint32_t> state{0};
  std::atomic<pid_t> target{0};
  uint64_t ip = 0, sp = 0, fp = 0;
};

Request g_request;
std::mutex g_requestMutex;

// The phase takes the low three bits: generation 5 with kAnswered (3) gives 43, and 43 >> 3 is 5
// again, 43 & 7 is 3.
uint32_t Make(uint32_t generation, Phase phase) {
  return generation << 3 | phase;
}
uint32_t PhaseOf(uint32_t state) {
  return state & 7;
}

// The kernel sleeps only if the word still holds `expected`, so a change just before the call is
// not missed. Wake, timeout and interruption all simply return; WaitWhile checks the state again.
void FutexWait(std::atomic<uint32_t>* word, uint32_t expected, int64_t timeoutNs) {
  timespec timeout{time_t(timeoutNs / 1000000000), long(timeoutNs % 1000000000)};
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, expected, &timeout,
          nullptr, 0);
}

void FutexWake(std::atomic<uint32_t>* word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, 1 << 30, nullptr,
          nullptr, 0);
}

int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Waits while the state is `expected`, at most until `deadline`; returns the state seen last.
uint32_t WaitWhile(uint32_t expected, int64_t deadline) {
  uint32_t state;
  while ((state = g_request.state.load()) == expected) {
    int64_t left = deadline - NowNs();
    if (left <= 0) break;
    FutexWait(&g_request.state, expected, left);
  }
  return state;
}

void OnSnapshotSignal(int, siginfo_t*, void* context) {
  // The interrupted code may be about to read errno, so the handler must leave it unchanged.
  int savedErrno = errno;
  uint32_t state = g_request.state.load();
  pid_t self = pid_t(syscall(SYS_gettid));
  // Ignores a signal that comes without an open request for this thread, such as one delivered
  // after the requester gave up.
  if (PhaseOf(state) == kAsked && g_request.target.load() == self) {
    uint32_t generation = state >> 3;
    // Only one side wins the asked state: if the requester abandons it first, the exchange fails
    // and the registers are not touched.
    if (g_request.state.compare_exchange_strong(state, Make(generation, kAnswering))) {
      const mcontext_t& registers = static_cast<ucontext_t*>(context)->uc_mcontext;
      g_request.ip = uint64_t(registers.gregs[REG_RIP]);
      g_request.sp = uint64_t(registers.gregs[REG_RSP]);
      g_request.fp = uint64_t(registers.gregs[REG_RBP]);
      uint32_t answered = Make(generation, kAnswered);
      g_request.state.store(answered);
      FutexWake(&g_request.state);
      // Parked until released; a requester that never comes back does not hold us for ever.
      WaitWhile(answered, NowNs() + int64_t(10) * 1000000000);
    }
  }
  errno = savedErrno;
}

void InstallHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = OnSnapshotSignal;
    // SA_ONSTACK uses the thread's alternate signal stack if it has one; SA_RESTART resumes system
    // calls that can be restarted.
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(ThreadSnapshotSignal(), &action, nullptr);
  });
}

}  // namespace

// From the memory map itself: the image's ranges merge neighbouring mappings.
uint64_t StackRegionEnd(uint64_t address) {
  FILE* maps = std::fopen("/proc/self/maps", "re");
  if (!maps) return 0;
  char line[512];
  uint64_t end = 0;
  while (std::fgets(line, sizeof line, maps)) {
    unsigned long long start = 0, stop = 0;
    // The end is exclusive: for a range 1000-3000, address 2fff gives 3000, while 3000 itself
    // belongs to the next range.
    if (std::sscanf(line, "%llx-%llx", &start, &stop) == 2 && address >= start && address < stop) {
      end = stop;
      break;
    }
  }
  std::fclose(maps);
  return end;
}

// A function, since the C library supplies SIGRTMIN at run time.
int ThreadSnapshotSignal() {
  return SIGRTMIN + 6;
}

std::vector<pid_t> ProcessThreadIds() {
  std::vector<pid_t> ids;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return ids;
  while (dirent* entry = readdir(tasks)) {
    char* end = nullptr;
    long id = std::strtol(entry->d_name, &end, 10);
    if (id > 0 && end && *end == 0) ids.push_back(pid_t(id));
  }
  closedir(tasks);
  return ids;
}

ThreadSnapshot SnapshotThread(const MemoryImage& image, pid_t threadId, int timeoutMs,
                              uint64_t stackStart, const std::atomic<uint8_t>* cancel) {
  ThreadSnapshot snapshot;
  snapshot.threadId = threadId;
  // The handler would park the very thread that has to release it.
  if (threadId == pid_t(syscall(SYS_gettid))) return snapshot;
  InstallHandler();
  std::lock_guard<std::mutex> lock(g_requestMutex);
  uint32_t generation = (g_request.state.load() >> 3) + 1;
  // Stored before the asked state, so a handler that sees the new request also sees its target.
  g_request.target.store(threadId);
  uint32_t asked = Make(generation, kAsked);
  g_request.state.store(asked);
  // Fails when the thread is gone; no handler will answer, so the request is closed at once.
  if (syscall(SYS_tgkill, getpid(), threadId, ThreadSnapshotSignal()) != 0) {
    g_request.state.store(Make(generation, kIdle));
    return snapshot;
  }
  uint32_t state = WaitWhile(asked, NowNs() + int64_t(timeoutMs) * 1000000);
  // If the handler claims the request between the timeout and this exchange, the exchange fails
  // and the wait goes on below.
  if (state == asked &&
      g_request.state.compare_exchange_strong(state, Make(generation, kAbandoned)))
    return snapshot;
  // Claimed by the handler: it is only copying three registers.
  state = WaitWhile(Make(generation, kAnswering), NowNs() + int64_t(timeoutMs) * 1000000);
  if (state != Make(generation, kAnswered)) return snapshot;
  snapshot.answered = true;
  snapshot.instructionPointer = g_request.ip;
  snapshot.stackPointer = g_request.sp;
  snapshot.framePointer = g_request.fp;
  snapshot.stackTop = StackRegionEnd(snapshot.stackPointer);
  // Without a mapping the list stays empty, and WalkThreadSnapshot reports the stack as not
  // accessible although the thread answered.
  if (snapshot.stackTop)
    snapshot.rawStack =
        StackRangeToTrace(image, snapshot.framePointer, snapshot.stackTop, snapshot.stackPointer,
                          true, snapshot.instructionPointer, 0, stackStart, cancel);
  // Must follow the stack read: once released, the thread runs on and overwrites its frames.
  g_request.state.store(Make(generation, kReleased));
  FutexWake(&g_request.state);
  return snapshot;
}

StackWalkResult WalkThreadSnapshot(const MemoryImage& image, const StackSymbols& symbols,
                                   const StackWalkOptions& options, const ThreadSnapshot& snapshot,
                                   const std::atomic<uint8_t>* cancel, WalkProgress* progress,
                                   uint64_t threadStart) {
  if (!snapshot.answered || snapshot.rawStack.empty()) {
    StackWalkResult result;
    result.text = ">> stack not accessible";
    return result;
  }
  StackWalkInput input;
  input.framePointer = snapshot.framePointer;
  input.stackBottom = snapshot.stackPointer;
  input.stackTop = snapshot.stackTop;
  // The place where the signal interrupted the thread takes the role of the exception address.
  input.exceptionAddress = snapshot.instructionPointer;
  input.exceptionAddressKnown = true;
  input.rawStack = snapshot.rawStack;
  input.threadStart = threadStart;
  input.cancel = cancel;
  input.progress = progress;
  return BuildStackTrace(image, symbols, options, input);
}

}  // namespace vt::crash
