// The cooperative thread pause: while the handler thread works on a failure (and the settings'
// PauseThreads asks for it), the program's other threads are parked where they next enter the
// main-thread queue, so that they do not change the state being reported. The main thread has
// a gate of its own, which the event points open and close again around main-thread handlers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vt::crash {

// What the pause needs of the process; tests put fakes in its place.
struct ThreadPauseEnvironment {
  std::function<std::vector<uint32_t>()> list_threads;  // the process's thread ids
  std::function<uint32_t()> current_thread;             // the calling thread's id
  uint32_t main_thread = 0;
  std::function<bool(uint32_t)> is_reporter_thread;     // threads that may be parked
  // Makes the main thread pass the queue hook soon (it runs the hook when it takes work).
  std::function<void()> wake_main;
  // Called once, on the first pause: puts the hook into the queue.
  std::function<void()> install_hook;
};

// One pause: the park list and the two gates (open until the first pause).
class ThreadPause {
 public:
  explicit ThreadPause(ThreadPauseEnvironment env);
  ~ThreadPause();
  ThreadPause(const ThreadPause&) = delete;
  ThreadPause& operator=(const ThreadPause&) = delete;

  // Pausing lists every reporter thread other than the caller, the main thread and
  // `thread_to_spare` and closes both gates; releasing opens them. Either way the main thread
  // is woken, so that it takes (or leaves) its pause.
  void PauseOtherThreads(bool pause, uint32_t thread_to_spare);
  // Parks the calling thread while its gate is closed: the main thread at the main gate
  // (unless it made or was spared by the pause), a listed thread at the other gate. errno is
  // the same afterwards.
  void PauseThreadIfRequested();
  // Opens the main thread's gate when it is closed; true when it did.
  bool ReleaseMainThreadPause();
  // Closes the main thread's gate again (after ReleaseMainThreadPause) and wakes it.
  void PauseMainThread();

  std::vector<uint32_t> ParkList() const;

 private:
  class Gate;
  void ListThreadsToPark(uint32_t thread_to_spare);
  bool OnParkList(uint32_t thread_id) const;

  ThreadPauseEnvironment env_;
  struct State;
  std::unique_ptr<State> state_;
};

// The process's pause, with the real environment: the thread-name registry's task list, the
// kernel's thread ids, the main-thread dispatcher's queue hook.
void PauseOtherThreads(bool pause, uint32_t thread_to_spare);
void PauseThreadIfRequested();
bool ReleaseMainThreadPause();
void PauseMainThread();
// Takes the queue hook out again (shut-down); the gates are opened first.
void RemoveThreadPauseHook();

// A thread the reporter may park: its registry entry carries a start address that lies in the
// module carrying the reporter's symbol resource (the program's own threads, started through
// its thread wrapper). Other threads (the toolkit's, the C library's) are never parked, nor
// are the reporter's own service threads (named "qelExcept - ..."), which the handler may wait
// for.
bool IsReporterThread(uint32_t thread_id);

}  // namespace vt::crash
