#include "base/thread.h"

#include <exception>
#include <utility>

#include "base/debug_output.h"
#include "base/thread_start.h"

namespace vt::base {

TThread::TThread(Dispatcher& dispatcher) : dispatcher_(dispatcher) {}

TThread::~TThread() {
  {
    std::lock_guard g(m_);
    // Deleted by its own thread after everything it queued has run: nothing to wait for.
    if (self_freeing_) return;
  }
  if (started_.load()) {
    // Not Terminate(): the derived part is gone, so its TerminatedSet cannot run any more.
    terminated_.store(true);
    WaitUntilFinished();
    Join();
  }
  dispatcher_.ForgetCalls(this);
}

__attribute__((noinline)) void TThread::Start() {
  std::lock_guard g(thread_m_);
  if (started_.load()) throw EThread("Cannot start a thread that was started before");
  Launch(reinterpret_cast<uint64_t>(__builtin_return_address(0)));
}

__attribute__((noinline)) void TThread::Resume() {
  std::lock_guard g(thread_m_);
  if (!started_.load()) Launch(reinterpret_cast<uint64_t>(__builtin_return_address(0)));
}

void TThread::Launch(uint64_t creation_address) {
  ThreadStartInfo info;
  info.type = &typeid(*this);
  info.creating_thread = KernelThreadId();
  info.creation_address = creation_address;
  // Run may delete the object: the routine keeps nothing of it once Run has returned.
  thread_ = std::thread([this, info] { RunThreadRoutine(info, [this] { Run(); }); });
  started_.store(true);
}

void TThread::Terminate() {
  terminated_.store(true);
  TerminatedSet();
}

int TThread::WaitFor() {
  if (!started_.load()) throw EThread("Cannot wait for a thread that was never started");
  if (FreeOnTerminate()) throw EThread("Cannot wait for a thread that frees itself");
  {
    std::lock_guard g(thread_m_);
    if (thread_.get_id() == std::this_thread::get_id()) {
      throw EThread("A thread cannot wait for itself");
    }
  }
  WaitUntilFinished();
  Join();
  return return_value_.load();
}

std::string TThread::FatalException() const {
  std::lock_guard g(m_);
  return fatal_exception_;
}

void TThread::SetFreeOnTerminate(bool free_on_terminate) {
  std::lock_guard g(m_);
  free_on_terminate_ = free_on_terminate;
}

bool TThread::FreeOnTerminate() const {
  std::lock_guard g(m_);
  return free_on_terminate_;
}

void TThread::SetOnTerminate(TerminateHandler handler) {
  std::lock_guard g(m_);
  on_terminate_ = std::move(handler);
}

void TThread::Synchronize(Dispatcher::Call call) {
  dispatcher_.Send(std::move(call));
}

void TThread::Queue(Dispatcher::Call call) {
  queued_.store(true);
  dispatcher_.Post(std::move(call), this);
}

void TThread::Run() {
  {
    // Start holds this lock until thread_ is stored; the self-freeing path below reads it.
    std::lock_guard g(thread_m_);
  }
  RunExecute();
  finished_.store(true);
  bool free_on_terminate;
  {
    std::lock_guard g(m_);
    free_on_terminate = free_on_terminate_;
  }
  RunOnTerminate(free_on_terminate);
  if (free_on_terminate) {
    {
      std::lock_guard g(m_);
      self_freeing_ = true;
    }
    {
      std::lock_guard g(thread_m_);
      thread_.detach();
    }
    delete this;
    return;
  }
  // Whoever waits joins this thread, so the object stays alive until it has fully exited.
  ended_.Set();
  dispatcher_.Interrupt();
}

void TThread::RunExecute() {
  if (terminated_.load()) return;
  try {
    Execute();
  } catch (...) {
    if (auto failed = CurrentThreadHooks().execute_failed) failed(this);
    std::string text = ExceptionText(std::current_exception());
    {
      std::lock_guard g(m_);
      fatal_exception_ = text;
    }
    DebugOutput("Thread ended by an exception: " + text);
  }
}

void TThread::RunOnTerminate(bool free_on_terminate) {
  TerminateHandler handler;
  {
    std::lock_guard g(m_);
    handler = on_terminate_;
  }
  try {
    if (handler) {
      dispatcher_.Send([this, &handler] { handler(this); });
    } else if (free_on_terminate && queued_.load()) {
      // Sent after everything this thread queued, so those calls have run before it frees
      // itself and may still use it.
      dispatcher_.Send([] {});
    }
  } catch (...) {
    DebugOutput("Thread's OnTerminate failed: " + ExceptionText(std::current_exception()));
  }
}

void TThread::WaitUntilFinished() {
  if (!dispatcher_.IsMainThread()) {
    ended_.WaitFor();
    return;
  }
  while (!ended_.IsSet()) {
    dispatcher_.ProcessMessages();
    if (ended_.IsSet()) break;
    dispatcher_.WaitForWork(kInfinite);
  }
}

void TThread::Join() {
  std::lock_guard g(thread_m_);
  if (thread_.joinable()) thread_.join();
}

}  // namespace vt::base
