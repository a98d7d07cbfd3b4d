#include "crash/capture/trace_export.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "base/dispatcher.h"
#include "base/fd.h"
#include "base/text.h"
#include "crash/core/plugin_lists.h"
#include "crash/core/process_threads.h"
#include "crash/core/qe_exception.h"
#include "crash/core/thread_names.h"
#include "platform/sys/system_facts.h"
#include "platform/win/window.h"

namespace vt::crash {

namespace {

// The process's threads as a trace lists them: the reporter's handler thread and watchdog,
// which a report of a failure leaves out, are listed too.
class TraceThreads final : public ThreadSource {
 public:
  std::vector<ThreadInfo> Threads() override { return inner_.Threads(); }
  uint32_t MainThreadId() override { return inner_.MainThreadId(); }
  uint32_t HandlerThreadId() override { return 0; }
  std::u16string DisplayName(uint32_t thread_id, bool crashed_or_main) override {
    std::u16string name = inner_.DisplayName(thread_id, crashed_or_main);
    if (!name.empty() || crashed_or_main) return name;
    const std::optional<ThreadNameEntry> entry =
        FindThreadNameEntryWithin(thread_id, std::chrono::milliseconds(50));
    if (entry && (entry->name == u"qelExcept - AntiFreezeThread" ||
                  entry->name == u"qelExcept - HandleExceptionThread"))
      return inner_.DisplayName(thread_id, true);
    return name;
  }
  bool CanRead(uint32_t thread_id) override { return inner_.CanRead(thread_id); }
  std::string FormatLocation(uint64_t address) override { return inner_.FormatLocation(address); }
  StackResult Walk(const StackRequest& request, const std::atomic<uint8_t>& cancel) override {
    return inner_.Walk(request, cancel);
  }
  std::string ReadStack(uint64_t address, size_t limit) override {
    return inner_.ReadStack(address, limit);
  }
  std::string Disassembly(uint64_t entry, uint64_t address, int limit) override {
    return inner_.Disassembly(entry, address, limit);
  }

 private:
  ProcessThreads inner_;
};

std::string BuildProcessReport() {
  static const std::unique_ptr<sys::SystemFacts> facts = sys::MakeLinuxSystemFacts();
  const std::vector<ReportPlugin> plugins = StandardReportPlugins();
  TraceThreads threads;
  ExceptionCreation creation;  // the no-exception kind, for the calling thread
  return TIQEException::Create(creation, {facts.get(), &threads, &plugins})->QueryBugReport();
}

void CopyToClipboardOnMain(const std::string& utf8) {
  base::Dispatcher::Main().Post([text = base::FromUtf8(utf8)] {
    try {
      win::SetClipboardText(text);
    } catch (...) {
      // No window system: nowhere to put it.
    }
  });
}

std::mutex g_hooks_lock;
TraceExportHooks& Hooks() {
  static auto* hooks = new TraceExportHooks;
  return *hooks;
}

TraceExportHooks CurrentHooks() {
  std::lock_guard hold(g_hooks_lock);
  TraceExportHooks hooks = Hooks();
  if (!hooks.build_report) hooks.build_report = BuildProcessReport;
  if (!hooks.to_clipboard) hooks.to_clipboard = CopyToClipboardOnMain;
  return hooks;
}

// Names the calling thread for the time of a trace and gives it back its own entry afterwards.
class TraceThreadName {
 public:
  TraceThreadName() : id_(CurrentThreadId()), before_(FindThreadNameEntry(id_)) {
    NameThread(id_, u"qelExcept - TraceProcessThread");
  }
  ~TraceThreadName() {
    ThreadNameUpdate update;
    if (before_) {
      update.name = before_->name;
      update.class_name = before_->class_name;
      update.creating_thread = before_->creating_thread;
      update.creation_address = before_->creation_address;
      update.stack_start = before_->stack_start;
    }
    SetThreadNameEntry(id_, update);
  }
  TraceThreadName(const TraceThreadName&) = delete;
  TraceThreadName& operator=(const TraceThreadName&) = delete;

 private:
  uint32_t id_;
  std::optional<ThreadNameEntry> before_;
};

}  // namespace

void SetTraceExportHooks(TraceExportHooks hooks) {
  std::lock_guard hold(g_hooks_lock);
  Hooks() = std::move(hooks);
}

bool WriteTraceToSharedMemory(const std::string& name, std::string_view text, int64_t limit) {
  if (limit < 1 || text.empty()) return false;
  base::Fd fd(shm_open(name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0));
  if (fd.get() < 0) return false;
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
      st.st_size <= 0)
    return false;
  const size_t room = size_t(std::min<int64_t>(limit, st.st_size));
  void* view = mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (view == MAP_FAILED) return false;
  const size_t length = std::min(text.size(), room - 1);
  char* bytes = static_cast<char*>(view);
  std::memcpy(bytes, text.data(), length);
  std::memset(bytes + length, 0, room - length);
  munmap(view, room);
  return true;
}

void JumpToIdeSource(const std::u16string&) {}

namespace {

struct TraceRequest {
  int32_t stop;
  int32_t limit;
};

// The request pipe is made once and kept for the process's life, so that a signal arriving
// while the trace request is taken away never writes to a descriptor that was closed.
std::atomic<int> g_request_write{-1};
int g_request_read = -1;
std::mutex g_install_lock;
struct sigaction g_previous_action;
std::thread* g_trace_thread = nullptr;

void OnTraceSignal(int, siginfo_t* info, void*) {
  const int saved_errno = errno;
  TraceRequest request{0, INT32_MAX};
  if (info && info->si_code == SI_QUEUE) request.limit = info->si_value.sival_int;
  const int fd = g_request_write.load(std::memory_order_relaxed);
  if (fd >= 0) (void)!write(fd, &request, sizeof request);
  errno = saved_errno;
}

bool MakeRequestPipe() {
  if (g_request_read >= 0) return true;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  // A full pipe drops a request instead of blocking the signal handler.
  fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  g_request_read = ends[0];
  g_request_write.store(ends[1]);
  return true;
}

void ServeTraceRequests(int fd) {
  // A name of its own while it waits: a report made meanwhile lists it as the thread it is; the
  // name of a running trace, which reports leave out, is taken only for the time of a trace.
  const ScopedThreadName name(u"qelExcept - TraceRequestThread");
  for (;;) {
    TraceRequest request;
    const ssize_t got = read(fd, &request, sizeof request);
    if (got < 0 && errno == EINTR) continue;
    if (got != ssize_t(sizeof request) || request.stop) return;
    qelTraceProcess(request.limit);
  }
}

}  // namespace

bool InstallTraceRequest() {
  std::lock_guard hold(g_install_lock);
  if (g_trace_thread) return true;
  if (!MakeRequestPipe()) return false;
  g_trace_thread = new std::thread(ServeTraceRequests, g_request_read);
  struct sigaction action {};
  action.sa_sigaction = OnTraceSignal;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGUSR2, &action, &g_previous_action) == 0) return true;
  const TraceRequest stop{1, 0};
  (void)!write(g_request_write.load(), &stop, sizeof stop);
  g_trace_thread->join();
  delete g_trace_thread;
  g_trace_thread = nullptr;
  return false;
}

void UninstallTraceRequest() {
  std::lock_guard hold(g_install_lock);
  if (!g_trace_thread) return;
  sigaction(SIGUSR2, &g_previous_action, nullptr);
  const TraceRequest stop{1, 0};
  // The write end never blocks: on a full pipe, wait for the thread to make room.
  while (write(g_request_write.load(), &stop, sizeof stop) != ssize_t(sizeof stop))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  g_trace_thread->join();
  delete g_trace_thread;
  g_trace_thread = nullptr;
}

}  // namespace vt::crash

extern "C" __attribute__((visibility("default"), used)) uint32_t qelTraceProcess(int32_t limit) {
  using namespace vt::crash;
  try {
    TraceThreadName name;
    const TraceExportHooks hooks = CurrentHooks();
    const std::string report = hooks.build_report();
    if (report.empty()) return 0;
    if (limit < 1)
      hooks.to_clipboard(report);
    else
      WriteTraceToSharedMemory(hooks.map_name, report, limit);
  } catch (...) {
    // A trace that fails leaves the caller's memory as it was.
  }
  return 0;
}
