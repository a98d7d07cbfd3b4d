// The walker on this program's own stacks: a fault in a child process started afresh (so that
// its modules load at addresses of their own), and another thread's snapshot.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "crash/core/stack_walker.h"
#include "crash/core/thread_snapshot.h"
#include "crash/core/walker_test_support.h"

namespace vt::crash {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

int g_resultFd = -1;
// Set by the functions below just before they call on or fault, and read by the handler, so the
// expected line numbers come from the source as compiled.
int g_lineA = 0, g_lineB = 0, g_lineC = 0;

// write() may take just part of the text, so the loop goes on from where it stopped; on an error
// or zero it gives up, and the parent sees a shortened text.
void WriteAll(const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    ssize_t n = write(g_resultFd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += size_t(n);
  }
}

// Walks the stack of the interrupted code, starting from the registers saved at the fault, and
// sends the result to the parent: first a line with the line numbers of C, B and A and the
// checksum, then the trace. It leaves through _exit, because returning would run the faulting
// instruction again.
void OnFault(int, siginfo_t*, void* context) {
  const greg_t* registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
  ProcessImage image;
  test::ProgramSymbols symbols;
  StackWalkInput input;
  input.framePointer = uint64_t(registers[REG_RBP]);
  input.stackBottom = uint64_t(registers[REG_RSP]);
  input.stackTop = StackRegionEnd(input.stackBottom);
  input.exceptionAddress = uint64_t(registers[REG_RIP]);
  input.exceptionAddressKnown = true;
  StackWalkResult result = BuildStackTrace(image, symbols, {}, input);
  WriteAll(std::to_string(g_lineC) + " " + std::to_string(g_lineB) + " " + std::to_string(g_lineA) +
           " " + std::to_string(result.checksum) + "\n" + result.text);
  _exit(0);
}

// Address 16 lies in the lowest page, which is not mapped, so writing there raises SIGSEGV.
volatile int* Nowhere() {
  return reinterpret_cast<volatile int*>(uintptr_t(16));
}

__attribute__((noinline)) void WalkerLiveC(int depth) {
  g_lineC = __LINE__ + 1;  // the fault's line
  *Nowhere() = depth;
  asm volatile("");
}
__attribute__((noinline)) void WalkerLiveB(int depth, bool faultHere) {
  if (faultHere) {
    g_lineB = __LINE__ + 1;
    *Nowhere() = depth;
  }
  // Both parts share a source line so that __LINE__ is the line of the call.
  g_lineB = __LINE__, WalkerLiveC(depth + 1);
  // Something left to do after the call keeps it from becoming a tail call, which would drop this
  // frame from the stack.
  asm volatile("");
}
__attribute__((noinline)) void WalkerLiveA(int depth, bool faultInB) {
  g_lineA = __LINE__, WalkerLiveB(depth + 1, faultInB);
  asm volatile("");
}

// Started again as a child with VT_WALKER_CRASH set, the program faults before its tests run.
int CrashWhenAsked() {
  const char* which = getenv("VT_WALKER_CRASH");
  const char* fd = getenv("VT_WALKER_FD");
  if (!which || !fd) return 0;
  g_resultFd = atoi(fd);
  // The handler gets 256 KiB of its own, so it does not run on the stack it is about to walk.
  static char alternateStack[1 << 18];
  stack_t stack{alternateStack, 0, sizeof alternateStack};
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigaction(SIGSEGV, &action, nullptr);
  WalkerLiveA(0, std::string(which) == "b");
  _exit(2);
}
// The initialiser runs before main, and so before the test framework is started; without both
// variables it returns 0 and the tests run as usual.
const int g_crashed = CrashWhenAsked();

struct Crash {
  int lineC = 0, lineB = 0, lineA = 0;
  uint32_t checksum = 0;
  std::string text;
};

// Starts this program again with the request to crash and collects what its handler writes. An
// output without a complete first line gives an empty Crash, which the tests' first assertions
// then reject.
Crash CrashChild(const char* where) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    setenv("VT_WALKER_CRASH", where, 1);
    setenv("VT_WALKER_FD", std::to_string(fds[1]).c_str(), 1);
    execl("/proc/self/exe", "test_crash_core", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Without this the read below would never see the end, since the parent itself would still hold
  // a write end.
  close(fds[1]);
  std::string output;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) output.append(buffer, size_t(n));
  close(fds[0]);
  int status = 0;
  // Waiting comes after reading to the end; a child blocked on a full pipe would otherwise never
  // exit.
  waitpid(child, &status, 0);
  Crash crash;
  size_t eol = output.find('\n');
  if (eol == std::string::npos) return crash;
  sscanf(output.c_str(), "%d %d %d %u", &crash.lineC, &crash.lineB, &crash.lineA, &crash.checksum);
  crash.text = output.substr(eol + 1);
  return crash;
}

// Splits at line breaks. Empty text gives one empty line, and a break at the end gives an empty
// last line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

TEST(StackWalkerLive, AFaultListsItsCallersInOrderWithTheirLines) {
  Crash crash = CrashChild("c");
  std::vector<std::string> lines = Lines(crash.text);
  ASSERT_GE(lines.size(), 3u) << crash.text;
  const struct {
    const char* function;
    int line;
  } expected[] = {
      {"WalkerLiveC", crash.lineC}, {"WalkerLiveB", crash.lineB}, {"WalkerLiveA", crash.lineA}};
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_THAT(
        lines[i],
        MatchesRegex("[0-9a-f]{16} test_crash_core +stack_walker_live_test\\.cpp +" +
                     std::to_string(expected[i].line) + " +.*" + expected[i].function + ".*"))
        << crash.text;
  }
}

TEST(StackWalkerLive, TheSameCrashGivesTheSameChecksumInEveryRun) {
  // The addresses differ between the two equal crashes, yet the checksum must not; the fault one
  // level further out must change it.
  Crash first = CrashChild("c"), second = CrashChild("c"), other = CrashChild("b");
  ASSERT_FALSE(first.text.empty());
  EXPECT_NE(first.text, second.text);  // other load addresses
  EXPECT_EQ(first.checksum, second.checksum);
  EXPECT_NE(first.checksum, other.checksum);
}

__attribute__((noinline)) std::string WalkerOwnStackInner() {
  ProcessImage image;
  test::ProgramSymbols symbols;
  // With no range in the input the walker takes the calling thread. This function, as its direct
  // caller, is left out, so the first line is WalkerOwnStackOuter.
  std::string text = BuildStackTrace(image, symbols, {}, {}).text;
  asm volatile("");
  return text;
}
__attribute__((noinline)) std::string WalkerOwnStackOuter() {
  std::string text = WalkerOwnStackInner();
  asm volatile("");
  return text;
}

TEST(StackWalkerLive, WithoutARangeItWalksTheCallingThreadFromItsCallersCaller) {
  std::vector<std::string> lines = Lines(WalkerOwnStackOuter());
  ASSERT_GE(lines.size(), 2u);
  EXPECT_THAT(lines[0], HasSubstr("WalkerOwnStackOuter"));
  EXPECT_THAT(lines[1], HasSubstr("WithoutARangeItWalksTheCallingThread"));
}

// Announces the thread only once it runs here, so that its snapshot is taken in this function.
__attribute__((noinline)) void WalkerSpinUntil(const std::atomic<bool>& stop,
                                               std::atomic<pid_t>& id, pid_t self) {
  id = self;
  while (!stop.load(std::memory_order_relaxed)) asm volatile("");
}
__attribute__((noinline)) void WalkerParkedThreadBody(const std::atomic<bool>& stop,
                                                      std::atomic<pid_t>& id) {
  // The name is set before the id is announced, so the search by name finds it. Linux allows 15
  // characters; this one has 13.
  pthread_setname_np(pthread_self(), "vt-walk-probe");
  WalkerSpinUntil(stop, id, pid_t(syscall(SYS_gettid)));
  asm volatile("");
}

std::string TaskName(pid_t id) {
  std::ifstream comm("/proc/self/task/" + std::to_string(id) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

TEST(ThreadSnapshotThreaded, ANamedThreadsSnapshotListsItsOwnFunction) {
  std::atomic<bool> stop{false};
  std::atomic<pid_t> started{0};
  std::thread worker([&] { WalkerParkedThreadBody(stop, started); });
  while (!started) std::this_thread::yield();
  pid_t id = 0;
  for (pid_t task : ProcessThreadIds())
    if (TaskName(task) == "vt-walk-probe") id = task;
  ASSERT_EQ(id, started.load());
  ProcessImage image;
  ThreadSnapshot snapshot = SnapshotThread(image, id);
  stop = true;
  worker.join();
  ASSERT_TRUE(snapshot.answered);
  test::ProgramSymbols symbols;
  // The worker has ended by now, so the walk has to rely on what the snapshot holds.
  std::string text = WalkThreadSnapshot(image, symbols, {}, snapshot).text;
  EXPECT_THAT(text, HasSubstr("WalkerSpinUntil")) << text;
  EXPECT_THAT(text, HasSubstr("WalkerParkedThreadBody")) << text;
}

TEST(ThreadSnapshotThreaded, AThreadThatDoesNotAnswerIsLeftAlone) {
  std::atomic<bool> stop{false};
  std::atomic<pid_t> started{0};
  std::thread worker([&] {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, ThreadSnapshotSignal());
    // Blocked before the id is published, so the request cannot arrive while the signal would
    // still be answered.
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    started = pid_t(syscall(SYS_gettid));
    while (!stop) std::this_thread::yield();
    pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);  // the late answer finds nobody waiting
  });
  while (!started) std::this_thread::yield();
  ProcessImage image;
  ThreadSnapshot snapshot = SnapshotThread(image, started, 50);
  // These are EXPECT checks because a failed ASSERT would leave the test with the worker unjoined,
  // and destroying a joinable std::thread ends the program.
  EXPECT_FALSE(snapshot.answered);
  EXPECT_TRUE(snapshot.rawStack.empty());
  EXPECT_EQ(WalkThreadSnapshot(image, ExportedSymbols(), {}, snapshot).text,
            ">> stack not accessible");
  stop = true;
  worker.join();
  // A thread asking for its own snapshot gets none.
  EXPECT_FALSE(SnapshotThread(image, pid_t(syscall(SYS_gettid))).answered);
}

void* SpinOnOwnStack(void* argument) {
  auto* state = static_cast<std::pair<std::atomic<bool>, std::atomic<pid_t>>*>(argument);
  WalkerParkedThreadBody(state->first, state->second);
  return nullptr;
}

TEST(ThreadSnapshotThreaded, AStackThatGoesAwayDuringTheWalkReadsAsEmpty) {
  const size_t size = 8 << 20;  // the sanitizers refuse small stacks of our own
  void* stack = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(stack, MAP_FAILED);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstack(&attributes, stack, size);
  std::pair<std::atomic<bool>, std::atomic<pid_t>> state{false, 0};
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, SpinOnOwnStack, &state), 0);
  while (!state.second) std::this_thread::yield();
  ProcessImage image;  // sees the stack
  ThreadSnapshot snapshot = SnapshotThread(image, state.second);
  // The order matters: the thread must have ended before its stack is unmapped, and the walk comes
  // after that.
  state.first = true;
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  munmap(stack, size);
  ASSERT_TRUE(snapshot.answered);
  // The input gives the old stack's address range, which the image saw as mapped, so the walker
  // tries to read memory that is gone and has to cope without a fault.
  StackWalkInput input;
  input.framePointer = snapshot.framePointer;
  input.stackBottom = snapshot.stackPointer;
  input.stackTop = snapshot.stackTop;
  input.exceptionAddress = snapshot.instructionPointer;
  input.exceptionAddressKnown = true;
  test::ProgramSymbols symbols;
  StackWalkResult result = BuildStackTrace(image, symbols, {}, input);
  ASSERT_EQ(result.lines.size(), 1u) << result.text;  // only the location itself
  EXPECT_EQ(result.lines[0].address, snapshot.instructionPointer);
}

}  // namespace
}  // namespace vt::crash
