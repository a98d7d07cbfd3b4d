#include "crash/capture/end_watch.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <thread>

#include "crash/capture/fault_messages.h"
#include "crash/core/qel_numbers.h"
#include "crash/core/thread_names.h"

namespace vt::crash {
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP};

// One record through the pipe, written in one piece (far below PIPE_BUF).
struct EndRecord {
  int signo = 0;  // 0: the watch ends
  bool second_fault = false;
  SecondFault fault;
};

enum : uint32_t { kNoAnswer = 0, kAnswerSaved, kAnswerNotSaved, kAnswerGone };

// Made once and kept for the process's life, so that a signal arriving while the watch is taken
// away never writes into a descriptor that was closed and reused.
int g_pipe[2] = {-1, -1};
std::once_flag g_pipe_once;
std::mutex g_lock;
std::thread g_watcher;
EndWatch::Save g_save;
struct sigaction g_previous[2];
// A watch runs: a second fault is handed to it.
std::atomic<bool> g_watching{false};
// What became of the save for a second fault; every faulting thread waits for the one answer.
std::atomic<uint32_t> g_answer{kNoAnswer};
__attribute__((tls_model("initial-exec"))) thread_local bool t_watcher = false;

void MakePipe() {
  if (pipe2(g_pipe, O_CLOEXEC) != 0) return;
  fcntl(g_pipe[1], F_SETFL, fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
}

bool WriteRecord(const EndRecord& record) {
  return write(g_pipe[1], &record, sizeof record) == ssize_t(sizeof record);
}

void OnEndSignal(int signo) {
  const int saved_errno = errno;
  EndRecord record;
  record.signo = signo;
  WriteRecord(record);
  errno = saved_errno;
}

void Answer(uint32_t answer) {
  uint32_t none = kNoAnswer;
  g_answer.compare_exchange_strong(none, answer);
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&g_answer), FUTEX_WAKE | FUTEX_PRIVATE_FLAG,
          INT32_MAX, nullptr, nullptr, 0);
}

void EndWithSessionSignal(int signo) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signo, &action, nullptr);
  kill(getpid(), signo);
}

// Waits for endings until the watch ends; a session's end saves and ends the process.
void Watch() {
  const ScopedThreadName name(u"qelExcept - SessionEndThread");
  t_watcher = true;
  for (;;) {
    EndRecord record;
    const ssize_t n = read(g_pipe[0], &record, sizeof record);
    if (n < 0 && errno == EINTR) continue;
    if (n != ssize_t(sizeof record) || record.signo == 0) return;
    if (record.second_fault && g_answer.load() != kNoAnswer) continue;
    bool saved = false;
    try {
      saved = record.second_fault ? g_save(EndPath::kSecondFault, {SecondFaultField(record.fault)})
                                  : g_save(EndPath::kSessionEnds, {});
    } catch (...) {
    }
    if (!record.second_fault) return EndWithSessionSignal(record.signo);
    Answer(saved ? kAnswerSaved : kAnswerNotSaved);
  }
}

std::u16string Hex(uint64_t value) {
  return detail::HexDigits<char16_t>(value, 16);
}

}  // namespace

SecondFaultSave SaveForASecondFault(const SecondFault& fault) {
  if (t_watcher || !g_watching.load()) return SecondFaultSave::kNoHandling;
  EndRecord record;
  record.signo = fault.fault.signo;
  record.second_fault = true;
  record.fault = fault;
  if (!WriteRecord(record)) return SecondFaultSave::kNoHandling;
  const uint64_t limit_ms = uint64_t(EndRuleOf(EndPath::kSecondFault).limit.count());
  timespec start{}, now{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    const uint32_t answer = g_answer.load();
    if (answer == kAnswerSaved) return SecondFaultSave::kSaved;
    if (answer != kNoAnswer) return SecondFaultSave::kNotSaved;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t passed_ms = uint64_t(now.tv_sec - start.tv_sec) * 1000 +
                               uint64_t(now.tv_nsec / 1000000) - uint64_t(start.tv_nsec / 1000000);
    if (passed_ms >= limit_ms) return SecondFaultSave::kTooLate;
    const timespec slice{0, 50000000};
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&g_answer), FUTEX_WAIT | FUTEX_PRIVATE_FLAG,
            kNoAnswer, &slice, nullptr, 0);
  }
}

std::pair<std::u16string, std::u16string> SecondFaultField(const SecondFault& second) {
  std::u16string text = u"a second fault on thread $" +
                        detail::HexDigits<char16_t>(uint64_t(second.thread), 1) + u": " +
                        FaultMessageWithoutLookup(second.fault, second.address);
  if (second.fault.code <= 0 && second.sender != 0)
    text += u", sent by process " + IntToDecStr<char16_t>(second.sender);
  else
    text += u", at " + Hex(second.address);
  return {u"ended by", text};
}

EndWatch::EndWatch(Save save) {
  std::call_once(g_pipe_once, MakePipe);
  if (g_pipe[0] < 0) return;
  std::lock_guard hold(g_lock);
  if (g_watcher.joinable()) return;
  g_save = std::move(save);
  g_answer.store(kNoAnswer);
  try {
    g_watcher = std::thread(&Watch);
  } catch (...) {
    return;
  }
  g_watching.store(true);
  watching_ = true;
}

EndWatch::~EndWatch() {
  if (!watching_) return;
  std::lock_guard hold(g_lock);
  g_watching.store(false);
  const EndRecord stop;
  WriteRecord(stop);
  // A watch that took a session's end ends the process; the handling waits for it.
  g_watcher.join();
  // A second fault that came too late for the watch waits no longer.
  Answer(kAnswerGone);
  g_save = nullptr;
}

EndWatch::WhileShown::WhileShown(const EndWatch& watch) {
  if (!watch.watching_) return;
  struct sigaction action {};
  action.sa_handler = &OnEndSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 2; ++i) sigaction(kEndSignals[i], &action, &g_previous[i]);
  installed_ = true;
}

EndWatch::WhileShown::~WhileShown() {
  if (!installed_) return;
  for (int i = 0; i < 2; ++i) sigaction(kEndSignals[i], &g_previous[i], nullptr);
}

}  // namespace vt::crash
