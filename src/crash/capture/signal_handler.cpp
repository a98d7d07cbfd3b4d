#include "crash/capture/signal_handler.h"

#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "crash/capture/alternate_stack.h"
#include "crash/capture/end_watch.h"
#include "crash/capture/fork_watch.h"
#include "crash/capture/signal_mask.h"

namespace vt::crash {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
// The value a forwarded signal carries: one no other thread took comes back to the thread that
// cannot report it, which then leaves it.
constexpr int kForwardedMark = 0x71656c46;
// The page-fault error code's bit for a write access.
constexpr uint64_t kPageFaultWrite = 2;

struct sigaction g_previous[kSignalCount];
bool g_installed = false;
// The thread whose fault is being handled (0: none): a second fault elsewhere meanwhile
// ends the process, after a bounded wait for the first report's save, rather than wait behind
// a handling that may need what the second thread holds.
std::atomic<pid_t> g_fault_owner{0};
// Set by an intercept that has reported the failure and now aborts: that abort is no news.
std::atomic<bool> g_abort_expected{false};

__attribute__((tls_model("initial-exec"))) thread_local bool t_in_handler = false;
__attribute__((tls_model("initial-exec"))) thread_local bool t_cannot_report = false;
// This thread waits for the save before its second fault ends the process: a fault meanwhile
// ends it at once.
__attribute__((tls_model("initial-exec"))) thread_local bool t_ending = false;

// The default action of the signal, delivered when the handler returns (the signal is
// pending on this thread until then). A fault that comes back after the return meets the
// default action too.
void EndWithSignal(int signo) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signo, &action, nullptr);
  raise(signo);
  sigset_t only{};
  sigemptyset(&only);
  sigaddset(&only, signo);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

// abort() sends SIGABRT to its own thread; a SIGABRT from another process is an outside request.
bool RaisedByThisProcess(const siginfo_t* info) {
  return info && (info->si_code == SI_TKILL || info->si_code == SI_USER) &&
         info->si_pid == getpid();
}

FaultSignal DescribeSignalInfo(int signo, const siginfo_t* info, const ucontext_t* uc,
                               uint64_t stack_pointer) {
  FaultSignal fault;
  fault.signo = signo;
  fault.code = info ? info->si_code : 0;
  fault.abort = signo == SIGABRT && RaisedByThisProcess(info);
  const bool from_kernel = info && info->si_code > 0;
  if (from_kernel && (signo == SIGSEGV || signo == SIGBUS)) {
    fault.fault_address = reinterpret_cast<uint64_t>(info->si_addr);
    fault.write = uc && (static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_ERR]) & kPageFaultWrite);
    fault.near_guard =
        IsStackOverflowAddress(fault.fault_address, stack_pointer, CurrentStackBounds());
  } else if (from_kernel) {
    fault.fault_address = reinterpret_cast<uint64_t>(info->si_addr);
  }
  return fault;
}

// Sent from outside rather than raised by the thread's own code (abort() sends SIGABRT to its
// own thread).
bool SentToThread(int signo, const siginfo_t* info) {
  if (!info || info->si_code > 0) return false;
  return !(signo == SIGABRT && info->si_code == SI_TKILL && info->si_pid == getpid());
}

void WriteText(const char* text) {
  size_t n = 0;
  while (text[n] != '\0') ++n;
  (void)!write(STDERR_FILENO, text, n);
}

void WriteHex(uint64_t value) {
  char digits[19] = "0x";
  for (int i = 0; i < 16; ++i) digits[2 + i] = "0123456789abcdef"[(value >> (60 - 4 * i)) & 15];
  digits[18] = '\0';
  WriteText(digits);
}

// A failure of a thread that cannot report it: standard error is all that is left.
void SayUnreported(int signo, const siginfo_t* info, const ucontext_t* uc) {
  char number[4] = {char('0' + signo / 10 % 10), char('0' + signo % 10), '\0', '\0'};
  WriteText("qelExcept: the crash reporter's own thread failed with signal ");
  WriteText(signo >= 10 ? number : number + 1);
  if (uc) {
    WriteText(" at ");
    WriteHex(static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RIP]));
  }
  if (info && info->si_code > 0 && (signo == SIGSEGV || signo == SIGBUS)) {
    WriteText(", address ");
    WriteHex(reinterpret_cast<uint64_t>(info->si_addr));
  }
  WriteText("; no report could be made\n");
}

void WriteNumber(uint64_t value) {
  char digits[21];
  char* start = digits + sizeof digits;
  *--start = '\0';
  do *--start = char('0' + value % 10);
  while ((value /= 10) != 0);
  WriteText(start);
}

// A fault while another is handled: the first report is saved as it stands, with this fault
// named in it, before the process ends with this fault's signal; standard error says so.
void SaveBeforeASecondFaultEnds(int signo, const siginfo_t* info, const ucontext_t* uc) {
  if (t_ending) return;
  t_ending = true;
  SecondFault second;
  second.address = uc ? static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RIP]) : 0;
  second.fault = DescribeSignalInfo(signo, info, uc,
                                    uc ? static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RSP]) : 0);
  second.thread = gettid();
  second.sender = info && info->si_code <= 0 ? info->si_pid : 0;
  const SecondFaultSave saved = SaveForASecondFault(second);
  WriteText("qelExcept: a second fault (signal ");
  WriteNumber(uint64_t(signo));
  if (second.fault.code > 0) {
    WriteText(" at ");
    WriteHex(second.address);
  } else if (second.sender != 0) {
    WriteText(" sent by process ");
    WriteNumber(uint64_t(second.sender));
  }
  WriteText(") ended the program while a failure was being reported; ");
  switch (saved) {
    case SecondFaultSave::kSaved:
      WriteText("its report was saved as it stood\n");
      break;
    case SecondFaultSave::kTooLate:
      WriteText("its report could not be saved in time\n");
      break;
    default:
      WriteText("no report was saved\n");
  }
}

void HandleFault(int signo, siginfo_t* info, void* ucontext) {
  const int saved_errno = errno;
  sigset_t* const handler_mask =
      ucontext ? &static_cast<ucontext_t*>(ucontext)->uc_sigmask : nullptr;
  if (t_cannot_report) {
    if (SentToThread(signo, info)) {
      // Blocked on this thread from now on, so that the kernel gives it to another thread.
      sigset_t only;
      sigemptyset(&only);
      sigaddset(&only, signo);
      SetThreadMaskAsGiven(SIG_BLOCK, &only, nullptr);
      if (handler_mask) sigaddset(handler_mask, signo);
      if (!IsForwardedSignal(info)) ForwardSentSignal(signo, info->si_pid, info->si_uid);
    } else {
      SayUnreported(signo, info, static_cast<const ucontext_t*>(ucontext));
      EndWithSignal(signo);
    }
    errno = saved_errno;
    return;
  }
  if (ThisThreadForks() && SentToThread(signo, info)) {
    // This thread may hold the memory allocator's locks that a report needs: the signal comes
    // back to it once its fork has ended.
    HoldUntilForkEnds(signo, handler_mask);
    ForwardSentSignal(signo, info->si_pid, info->si_uid, gettid());
    errno = saved_errno;
    return;
  }
  const pid_t self = gettid();
  pid_t none = 0;
  InterceptDispatch dispatch = CurrentInterceptDispatch();
  // A fault inside the handling of this thread's own fault, or while another thread's fault
  // is being handled: no second report, but the first is saved as it stands before the end.
  const bool expected_abort = signo == SIGABRT && g_abort_expected.load();
  const bool first =
      !expected_abort && !t_in_handler && g_fault_owner.compare_exchange_strong(none, self);
  if (first && dispatch) {
    t_in_handler = true;
    const auto* uc = static_cast<const ucontext_t*>(ucontext);
    CpuContext context = uc ? ContextFromSignal(uc) : CpuContext{};
    ForkHookCaller(context);  // a held signal let in by a fork hook: the fork stands for it
    DispatchArgs args;
    args.kind = kDispatchException;
    args.fault = DescribeSignalInfo(signo, info, uc, context.rsp);
    args.address = context.rip;
    args.can_continue = false;
    args.stack_pointer = context.rsp;
    args.frame_pointer = context.rbp;
    args.context = uc ? &context : nullptr;
    args.origin = args.fault.abort ? kOriginRuntimeError : kOriginFaultSignal;
    args.in_signal_handler = true;
    dispatch(args);
  } else if (!first && !expected_abort) {
    SaveBeforeASecondFaultEnds(signo, info, static_cast<const ucontext_t*>(ucontext));
  }
  EndWithSignal(signo);
  errno = saved_errno;
}

}  // namespace

CpuContext ContextFromSignal(const void* ucontext) {
  const auto& g = static_cast<const ucontext_t*>(ucontext)->uc_mcontext.gregs;
  CpuContext c;
  c.rax = g[REG_RAX];
  c.rbx = g[REG_RBX];
  c.rcx = g[REG_RCX];
  c.rdx = g[REG_RDX];
  c.rsi = g[REG_RSI];
  c.rdi = g[REG_RDI];
  c.rbp = g[REG_RBP];
  c.rsp = g[REG_RSP];
  c.r8 = g[REG_R8];
  c.r9 = g[REG_R9];
  c.r10 = g[REG_R10];
  c.r11 = g[REG_R11];
  c.r12 = g[REG_R12];
  c.r13 = g[REG_R13];
  c.r14 = g[REG_R14];
  c.r15 = g[REG_R15];
  c.rip = g[REG_RIP];
  c.eflags = g[REG_EFL];
  return c;
}

void ExpectAbort() {
  g_abort_expected.store(true);
}

void MarkThreadUnableToReport() {
  t_cannot_report = true;
}

sigset_t FaultSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signo : kSignals) sigaddset(&set, signo);
  return set;
}

void BlockSentFaultSignals(bool block) {
  const sigset_t set = FaultSignalSet();
  SetThreadMaskAsGiven(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

bool ForwardSentSignal(int signo, pid_t sender, uid_t sender_uid, pid_t thread) {
  // A queued signal may carry any sender, so the thread that takes it sees who sent it.
  siginfo_t info{};
  info.si_signo = signo;
  info.si_code = SI_QUEUE;
  info.si_pid = sender;
  info.si_uid = sender_uid;
  info.si_value.sival_int = kForwardedMark;
  if (thread != 0) return syscall(SYS_rt_tgsigqueueinfo, getpid(), thread, signo, &info) == 0;
  return syscall(SYS_rt_sigqueueinfo, getpid(), signo, &info) == 0;
}

bool IsForwardedSignal(const siginfo_t* info) {
  return info && info->si_code == SI_QUEUE && info->si_value.sival_int == kForwardedMark;
}

bool InstallSignalHandlers() {
  EnsureAlternateStack();
  WatchForks();
  if (g_installed) return true;
  KeepFaultSignalsUnblocked(true);
  struct sigaction action {};
  action.sa_sigaction = &HandleFault;
  // SA_NODEFER: a fault inside the handler comes back to it, which ends the process at once.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  bool ok = true;
  for (int i = 0; i < kSignalCount; ++i)
    ok = sigaction(kSignals[i], &action, &g_previous[i]) == 0 && ok;
  g_installed = true;
  return ok;
}

void UninstallSignalHandlers() {
  if (!g_installed) return;
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
  KeepFaultSignalsUnblocked(false);
  g_installed = false;
}

}  // namespace vt::crash
