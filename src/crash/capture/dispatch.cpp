#include "crash/capture/dispatch.h"

#include <linux/futex.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/dispatcher.h"
#include "crash/capture/event_handlers.h"
#include "crash/capture/exception_handling.h"
#include "crash/capture/fork_watch.h"
#include "crash/capture/signal_handler.h"
#include "crash/core/auto_action.h"
#include "crash/core/qe_settings.h"
#include "crash/core/raised_object.h"
#include "crash/core/thread_names.h"
#include "crash/ui/restart.h"
#include "platform/win/window.h"

namespace vt::crash {
namespace {

// A caller's wait for its request. The slot is shared by the caller and the handler thread
// and counted: it is free again only when both are done with it, so the handler may still
// touch it after the caller has seen "done" and left.
struct Waiter {
  std::atomic<uint32_t> refs{0};
  std::atomic<uint32_t> state{0};
};
enum : uint32_t {
  kQueued = 0,
  kTaking = 1,  // the handler copies the caller's arguments
  kTaken = 2,   // from now on the handler touches nothing of the caller's but the slot
  kDone = 3,
  kAbandoned = 4,  // the caller gave up
  kRefused = 5,    // the handler thread ended before it took it
};
constexpr int kWaiterCount = 64;
Waiter waiters[kWaiterCount];

// The record that goes through the socket, in one piece. The caller's arguments stay where
// they are: the handler copies them only after it has moved the waiter from queued to taking,
// which a caller that gives up first prevents.
struct ExceptionRequest {
  Waiter* waiter = nullptr;  // null: stop
  uint32_t thread_id = 0;
  const DispatchArgs* args = nullptr;
  CpuContext context{};
  bool has_context = false;
  bool pumping = false;  // the caller pumps the main thread's messages
};

// The handler thread record.
std::atomic<uint32_t> handler_tid{0};
std::atomic<int> write_end{-1};
int read_end = -1;
std::thread handler;
std::mutex start_lock;

// Made before main(), so that a first use inside a signal handler takes no guard lock.
DispatchHooks hooks_now;
DispatchHooks& Hooks() {
  return hooks_now;
}

long Futex(std::atomic<uint32_t>* word, int op, uint32_t value, const timespec* timeout) {
  return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op | FUTEX_PRIVATE_FLAG, value,
                 timeout, nullptr, 0);
}

void SetState(Waiter* w, uint32_t state) {
  w->state.store(state);
  Futex(&w->state, FUTEX_WAKE, INT32_MAX, nullptr);
}

void Unref(Waiter* w) {
  w->refs.fetch_sub(1);
}

// A free slot for the caller and the handler; waits (without allocating) while all are taken.
Waiter* TakeWaiter() {
  for (;;) {
    for (Waiter& w : waiters) {
      uint32_t free = 0;
      if (w.refs.compare_exchange_strong(free, 2)) {
        w.state.store(kQueued);
        return &w;
      }
    }
    const timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
}

uint64_t CallerThreadId() {
  return uint64_t(syscall(SYS_gettid));
}

// A caller inside a signal handler never blocks in the send: while the socket is full it
// retries, and gives up when the handler shows no sign of life.
bool WriteRequest(const ExceptionRequest& request, bool in_signal_handler) {
  const int fd = write_end.load();
  if (fd < 0) return false;
  const int flags = MSG_NOSIGNAL | (in_signal_handler ? MSG_DONTWAIT : 0);
  const uint64_t since = MonotonicMs();
  for (;;) {
    const ssize_t n = send(fd, &request, sizeof request, flags);
    if (n == ssize_t(sizeof request)) return true;
    if (n >= 0 || (errno != EINTR && errno != EAGAIN)) return false;
    if (errno == EAGAIN) {
      const uint32_t limit = Hooks().stall_limit_ms;
      if (limit != 0 && HandlerStalled(since, limit)) return false;
      const timespec pause{0, 10000000};
      nanosleep(&pause, nullptr);
    }
  }
}

// A caller inside a signal handler: the futex alone, and a limit when the handler shows no sign
// of life since the request was sent (it may be stuck on a lock the failing thread holds).
// Giving up after the handler took the request is safe: it has its own copy by then.
uint32_t WaitInSignalHandler(Waiter* w) {
  const uint32_t limit = Hooks().stall_limit_ms;
  const uint64_t sent = MonotonicMs();
  for (;;) {
    const uint32_t state = w->state.load();
    if (state == kDone || state == kRefused) return state;
    const timespec slice{0, 50000000};
    Futex(&w->state, FUTEX_WAIT, state, &slice);
    if (limit == 0 || !HandlerStalled(sent, limit)) continue;
    uint32_t seen = w->state.load();
    while (seen == kQueued || seen == kTaken) {
      if (w->state.compare_exchange_weak(seen, kAbandoned)) return kAbandoned;
    }
    if (seen != kTaking) return seen;
  }
}

bool Finished(uint32_t state) {
  return state == kDone || state == kRefused;
}

uint32_t WaitPlain(Waiter* w) {
  uint32_t state = w->state.load();
  for (; !Finished(state); state = w->state.load()) Futex(&w->state, FUTEX_WAIT, state, nullptr);
  return state;
}

// The main thread keeps its windows alive while it waits, until its loop is told to quit.
uint32_t WaitPumping(Waiter* w) {
  const auto& pump = Hooks().pump_main;
  while (!Finished(w->state.load())) {
    bool more = false;
    try {
      more = pump ? pump() : win::PumpMessages(true);
    } catch (...) {
    }
    if (!more) break;
  }
  return WaitPlain(w);
}

void WakeMain() {
  try {
    if (Hooks().wake_main)
      Hooks().wake_main();
    else
      base::Dispatcher::Main().Post([] {});
  } catch (...) {
  }
}

bool PausesThreads() {
  try {
    const QESettingsPtr settings = MainSettings();
    return settings && settings->PauseThreads();
  } catch (...) {
    return true;
  }
}

// Copies what the caller handed over, unless the caller gave up first.
std::optional<HandlerRequest> TakeRequest(const ExceptionRequest& record,
                                          std::string*& report_text) {
  uint32_t queued = kQueued;
  if (!record.waiter->state.compare_exchange_strong(queued, kTaking)) return std::nullopt;
  HandlerRequest request;
  try {
    request.args = *record.args;
  } catch (...) {
  }
  report_text = request.args.in_signal_handler ? nullptr : request.args.report_text;
  request.args.context = nullptr;
  request.args.report_text = nullptr;
  request.thread_id = record.thread_id;
  if (record.has_context) request.context = record.context;
  SetState(record.waiter, kTaken);
  return request;
}

// A request the handler will not take any more: its caller handles it itself.
void Refuse(Waiter* w) {
  uint32_t queued = kQueued;
  if (w->state.compare_exchange_strong(queued, kRefused))
    Futex(&w->state, FUTEX_WAKE, INT32_MAX, nullptr);
  Unref(w);
}

// The next request. A fault signal sent to this thread while it waited was passed on and stays
// blocked here, so that the kernel gives the next one to another thread; while a request is
// handled they are let through again, so that a real fault reaches the fault handler, which
// says so.
ssize_t ReceiveRequest(int fd, ExceptionRequest& record) {
  ssize_t n;
  do n = recv(fd, &record, sizeof record, 0);
  while (n < 0 && errno == EINTR);
  BlockSentFaultSignals(false);
  return n;
}

void HandleExceptionThread(int fd) {
  handler_tid = uint32_t(CallerThreadId());
  NameThread(handler_tid, u"qelExcept - HandleExceptionThread");
  setpriority(PRIO_PROCESS, handler_tid, -2);  // as high as it is allowed to go
  for (;;) {
    ExceptionRequest record;
    const ssize_t n = ReceiveRequest(fd, record);
    if (n != ssize_t(sizeof record) || record.waiter == nullptr) break;
    HandlerBeat();
    std::string* report_text = nullptr;
    if (std::optional<HandlerRequest> request = TakeRequest(record, report_text)) {
      std::shared_ptr<TIQEException> e = HandleExceptionRequest(*request);
      if (e && report_text) {
        try {
          *report_text = e->ComposeBugReport(true);
        } catch (...) {
        }
      }
      e.reset();
      uint32_t taken = kTaken;
      if (record.waiter->state.compare_exchange_strong(taken, kDone))
        Futex(&record.waiter->state, FUTEX_WAKE, INT32_MAX, nullptr);
      if (record.pumping) WakeMain();
    }
    Unref(record.waiter);
  }
  handler_tid = 0;
}

// The caller's registers as far as the walk needs them, from the frame of DispatchException
// (frame pointers are kept): where it was called from.
CpuContext CallerContext(const uint64_t* own_frame, uint64_t address) {
  CpuContext c;
  c.rbp = own_frame[0];
  c.rsp = reinterpret_cast<uint64_t>(own_frame) + 16;
  c.rip = address ? address : own_frame[1];
  return c;
}

DispatchOutcome HandleInPlace(const ExceptionRequest& record) {
  HandlerRequest request;
  request.args = *record.args;
  request.args.context = nullptr;
  request.thread_id = record.thread_id;
  if (record.has_context) request.context = record.context;
  std::shared_ptr<TIQEException> e = HandleExceptionRequest(request);
  if (e && record.args->report_text) *record.args->report_text = e->ComposeBugReport(true);
  return DispatchOutcome::kHandled;
}

void WriteText(const char* text) {
  (void)!write(STDERR_FILENO, text, strlen(text));
}

void WriteNumber(uint32_t value) {
  char digits[11];
  char* start = digits + sizeof digits;
  *--start = '\0';
  do *--start = char('0' + value % 10);
  while ((value /= 10) != 0);
  WriteText(start);
}

// Before the process ends unreported: what held the handler thread up, as far as it is known.
void SayHandlerStalled(int signo) {
  WriteText("qelExcept: no report could be made of signal ");
  WriteNumber(uint32_t(signo));
  WriteText(": the crash reporter's thread made no progress for ");
  const uint32_t limit = Hooks().stall_limit_ms;
  WriteNumber(limit % 1000 ? limit : limit / 1000);
  WriteText(limit % 1000 ? " ms" : " s");
  if (ThisThreadForks())
    WriteText(" while this thread was inside fork(), holding the memory allocator's locks");
  else if (SomeThreadForks())
    WriteText(" while another thread was inside fork(), holding the memory allocator's locks");
  WriteText("\n");
}

DispatchOutcome HandOver(const DispatchArgs& args, ExceptionRequest& record) {
  const bool on_main = record.thread_id == uint32_t(getpid());
  record.pumping = on_main && !args.in_signal_handler && !PausesThreads();
  record.waiter = TakeWaiter();
  if (!WriteRequest(record, args.in_signal_handler)) {
    record.waiter->refs.store(0);
    if (args.in_signal_handler) return DispatchOutcome::kNotHandled;
    return HandleInPlace(record);
  }
  uint32_t state;
  if (args.in_signal_handler)
    state = WaitInSignalHandler(record.waiter);
  else if (record.pumping)
    state = WaitPumping(record.waiter);
  else
    state = WaitPlain(record.waiter);
  Unref(record.waiter);
  if (state == kAbandoned) SayHandlerStalled(args.fault.signo);
  if (state == kDone) return DispatchOutcome::kHandled;
  if (state == kRefused && !args.in_signal_handler) return HandleInPlace(record);
  return DispatchOutcome::kNotHandled;
}

}  // namespace

void SetDispatchHooks(DispatchHooks hooks) {
  Hooks() = std::move(hooks);
}
const DispatchHooks& CurrentDispatchHooks() {
  return Hooks();
}
uint32_t HandlerThreadId() {
  return handler_tid.load();
}

namespace {

DispatchOutcome Dispatch(const DispatchArgs& args, const uint64_t* caller_frame) {
  const uint32_t self = uint32_t(CallerThreadId());
  if (self == handler_tid.load()) return DispatchOutcome::kIgnored;
  if (self == uint32_t(getpid()) && MainThreadRunsHandlers()) return DispatchOutcome::kIgnored;
  ReleaseEmergencyMemory();
  if (!args.in_signal_handler && IsOrDescendsFrom(args.object.get(), u"EAbort")) {
    if (!args.can_continue) TerminateApplication();
    return DispatchOutcome::kSilent;
  }
  ExceptionRequest record;
  record.thread_id = self;
  record.args = &args;
  if (args.context) {
    record.context = *args.context;
    record.has_context = true;
  } else if (!args.in_signal_handler) {
    record.context = CallerContext(caller_frame, args.address);
    if (args.stack_pointer) record.context.rsp = args.stack_pointer;
    if (args.frame_pointer) record.context.rbp = args.frame_pointer;
    record.has_context = true;
  }
  const auto& pause = Hooks().pause_freeze_watch;
  if (pause) pause(true);
  DispatchOutcome outcome = DispatchOutcome::kNotHandled;
  try {
    outcome = HandOver(args, record);
  } catch (...) {
  }
  if (pause) pause(false);
  ReserveEmergencyMemory();
  return outcome;
}

}  // namespace

DispatchOutcome DispatchException(const DispatchArgs& args) {
  const int saved_errno = errno;  // the interrupted code's, when called in a signal handler
  const DispatchOutcome outcome =
      Dispatch(args, static_cast<const uint64_t*>(__builtin_frame_address(0)));
  errno = saved_errno;
  return outcome;
}

bool StartHandlerThread() {
  std::lock_guard guard(start_lock);
  if (handler.joinable()) return true;
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return false;
  read_end = fds[0];
  write_end = fds[1];
  std::atomic<bool> started{false};
  try {
    handler = std::thread([fd = fds[0], &started] {
      // Before anyone knows the thread, so that no signal finds it unprepared.
      MarkThreadUnableToReport();
      handler_tid = uint32_t(CallerThreadId());
      started = true;
      HandleExceptionThread(fd);
    });
  } catch (...) {
    write_end = -1;
    close(fds[0]);
    close(fds[1]);
    read_end = -1;
    return false;
  }
  while (!started) std::this_thread::yield();
  return true;
}

void StopHandlerThread() {
  std::lock_guard guard(start_lock);
  if (!handler.joinable()) return;
  // The write end stays open (shut down) for good: a failing thread that read its number just
  // before must never write into a file that reused it.
  const int fd = write_end.exchange(-1);
  ExceptionRequest stop;
  send(fd, &stop, sizeof stop, MSG_NOSIGNAL);
  shutdown(fd, SHUT_RDWR);
  const uint32_t tid = handler_tid;
  if (handler.get_id() == std::this_thread::get_id())
    handler.detach();
  else
    handler.join();
  // Requests sent after the stop record go back to their callers.
  ExceptionRequest left;
  while (recv(read_end, &left, sizeof left, MSG_DONTWAIT) == ssize_t(sizeof left))
    if (left.waiter) Refuse(left.waiter);
  close(read_end);
  read_end = -1;
  SetThreadNameEntry(tid, {});
  handler_tid = 0;
}

}  // namespace vt::crash
