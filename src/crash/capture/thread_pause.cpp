/*
 * Parks threads at two gates where they enter the main-thread queue, and lets them go again. The
 * process-wide functions forward to one ThreadPause, whose queue hook runs PauseThreadIfRequested:
 * it sends the main thread to a gate of its own and threads on the park list to the other.
 * State::section guards the list and the flags, and each gate has its own mutex. Where both are
 * held, section is taken first, and it is never held while a thread waits at a gate.
 */
#include "crash/capture/thread_pause.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <unistd.h>
#include <utility>

#include "base/builtin_resources.h"
#include "base/dispatcher.h"
#include "crash/core/memory_map.h"
#include "crash/core/symbol_data.h"
#include "crash/core/thread_names.h"

namespace vt::crash {

// A manual gate. A thread that passes while it is closed waits until it is opened; an opening
// releases every thread that waited for it even when the gate is closed again at once.
class ThreadPause::Gate {
 public:
  void Close() {
    std::lock_guard hold(m_);
    open_ = false;
  }
  bool Open() {
    std::lock_guard hold(m_);
    const bool was_closed = !open_;
    open_ = true;
    ++openings_;
    cv_.notify_all();
    return was_closed;
  }
  // Waiting on open_ alone could miss an opening that is followed at once by a closing. A thread
  // that arrives at openings_ 3 leaves when it sees 4, even if open_ is false again by then.
  void Pass() {
    std::unique_lock hold(m_);
    const uint64_t seen = openings_;
    cv_.wait(hold, [&] { return open_ || openings_ != seen; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = true;
  uint64_t openings_ = 0;
};

struct ThreadPause::State {
  std::atomic<bool> made{false};  // the first pause happened
  mutable std::mutex section;
  std::vector<uint32_t> park;
  bool gates_made = false;
  bool main_exempt = false;  // the main thread made the pause or was spared by it
  Gate main_gate, other_gate;
};

ThreadPause::ThreadPause(ThreadPauseEnvironment env)
    : env_(std::move(env)), state_(std::make_unique<State>()) {}

ThreadPause::~ThreadPause() {
  state_->main_gate.Open();
  state_->other_gate.Open();
}

void ThreadPause::PauseOtherThreads(bool pause, uint32_t thread_to_spare) {
  State& s = *state_;
  // The exchange lets only the first caller put the hook in, even when two threads pause at the
  // same time.
  if (!s.made.exchange(true) && env_.install_hook) env_.install_hook();
  {
    std::lock_guard hold(s.section);
    // The list is emptied on a release too, so that a thread entering the queue from then on no
    // longer looks at the gate; those already waiting are let go by Open below.
    s.park.clear();
    if (pause) {
      s.gates_made = true;
      const uint32_t caller = env_.current_thread();
      s.main_exempt = caller == env_.main_thread || thread_to_spare == env_.main_thread;
      s.main_gate.Close();
      s.other_gate.Close();
    }
  }
  if (pause) {
    // The listing runs after section is released, because it asks the environment about each
    // thread and every thread in the hook needs section to look itself up. A thread that enters
    // the queue before it is listed passes through.
    ListThreadsToPark(thread_to_spare);
  } else {
    s.main_gate.Open();
    s.other_gate.Open();
  }
  if (env_.wake_main) env_.wake_main();
}

void ThreadPause::ListThreadsToPark(uint32_t thread_to_spare) {
  const uint32_t caller = env_.current_thread();
  for (uint32_t id : env_.list_threads()) {
    if (id == caller || id == env_.main_thread || id == thread_to_spare) continue;
    // Asked last, since the real check searches the thread registry and the modules, while the id
    // comparisons cost nothing.
    if (!env_.is_reporter_thread(id)) continue;
    std::lock_guard hold(state_->section);
    state_->park.push_back(id);
  }
}

bool ThreadPause::OnParkList(uint32_t thread_id) const {
  std::lock_guard hold(state_->section);
  return std::find(state_->park.begin(), state_->park.end(), thread_id) != state_->park.end();
}

void ThreadPause::PauseThreadIfRequested() {
  // The hook runs in the middle of other code's queue call, whose errno the locks and waits here
  // must not disturb.
  const int saved_errno = errno;
  State& s = *state_;
  // Until the first pause this one atomic load is the whole cost, with no lock taken.
  if (s.made.load()) {
    const uint32_t self = env_.current_thread();
    if (self == env_.main_thread) {
      bool wait;
      {
        std::lock_guard hold(s.section);
        wait = s.gates_made && !s.main_exempt;
      }
      // section has been let go by now: a thread that waited while holding it would block the very
      // release that is to open the gate.
      if (wait) s.main_gate.Pass();
    } else if (OnParkList(self)) {
      s.other_gate.Pass();
    }
  }
  errno = saved_errno;
}

bool ThreadPause::ReleaseMainThreadPause() {
  std::lock_guard hold(state_->section);
  // False before the first pause and when the gate was already open, so a caller can tell whether
  // it has a gate to close again with PauseMainThread.
  return state_->gates_made && state_->main_gate.Open();
}

void ThreadPause::PauseMainThread() {
  {
    std::lock_guard hold(state_->section);
    if (!state_->gates_made) return;
    state_->main_gate.Close();
  }
  if (env_.wake_main) env_.wake_main();
}

std::vector<uint32_t> ThreadPause::ParkList() const {
  std::lock_guard hold(state_->section);
  return state_->park;
}

namespace {

void QueueHook() {
  PauseThreadIfRequested();
}

// On Linux the main thread's id equals the process id, hence getpid(). The posted task is empty
// because only the main thread's visit to the queue matters, not the work.
ThreadPause& ProcessPause() {
  // Lives until the process ends: parked threads may still be inside it at exit.
  static ThreadPause* pause = new ThreadPause(ThreadPauseEnvironment{
      .list_threads = EnumProcessThreads,
      .current_thread = CurrentThreadId,
      .main_thread = uint32_t(getpid()),
      .is_reporter_thread = IsReporterThread,
      .wake_main = [] { base::Dispatcher::Main().Post([] {}); },
      .install_hook = [] { base::SetQueueEntryHook(&QueueHook); },
  });
  return *pause;
}

// Keeps the functions below from building the process's pause before anyone has asked for one.
std::atomic<bool> g_pause_used{false};

}  // namespace

void PauseOtherThreads(bool pause, uint32_t thread_to_spare) {
  g_pause_used.store(true);
  ProcessPause().PauseOtherThreads(pause, thread_to_spare);
}

void PauseThreadIfRequested() {
  if (g_pause_used.load()) ProcessPause().PauseThreadIfRequested();
}

bool ReleaseMainThreadPause() {
  return g_pause_used.load() && ProcessPause().ReleaseMainThreadPause();
}

void PauseMainThread() {
  if (g_pause_used.load()) ProcessPause().PauseMainThread();
}

void RemoveThreadPauseHook() {
  if (!g_pause_used.load()) return;
  ProcessPause().PauseOtherThreads(false, 0);
  base::SetQueueEntryHook(nullptr);
}

bool IsReporterThread(uint32_t thread_id) {
  const std::optional<ThreadNameEntry> entry =
      FindThreadNameEntryWithin(thread_id, std::chrono::milliseconds(50));
  if (!entry || entry->creation_address == 0) return false;
  // The reporter's own service threads are never parked: the handler may wait for them.
  if (entry->name.starts_with(u"qelExcept - ")) return false;
  const std::optional<std::string_view> resource = base::FindBuiltinResource(kSymbolDataResource);
  if (!resource) return false;
  // The resource's address and the thread's start address are each resolved to a module and the
  // two compared. An address that cannot be resolved answers false, so a thread of unknown origin
  // keeps running.
  uintptr_t reporter_module = 0, thread_module = 0;
  std::u16string path;
  if (!ModuleOfAddress(resource->data(), reporter_module, path)) return false;
  return ModuleOfAddress(reinterpret_cast<const void*>(entry->creation_address), thread_module,
                         path) &&
         thread_module == reporter_module;
}

}  // namespace vt::crash
