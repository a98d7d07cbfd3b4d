// How every thread of the program starts: through one routine that the crash reporter can
// replace, so that each thread is registered under its name, gets what a fault handler needs,
// and has an exception that escapes it reported instead of ending the program unseen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <typeinfo>

namespace vt::base {

class TThread;

// What is known of a thread when it is started.
struct ThreadStartInfo {
  std::string name;                      // empty: unnamed
  const std::type_info* type = nullptr;  // the thread object's class, for a TThread
  uint32_t creating_thread = 0;          // kernel id of the thread that started it
  uint64_t creation_address = 0;         // where it was started from
};

struct ThreadHooks {
  // Runs a new thread's routine on that thread (set-up, the routine, tidying up). Without it
  // the routine simply runs.
  void (*run)(const ThreadStartInfo& info, const std::function<void()>& routine) = nullptr;
  // Called inside the handler that catches an exception escaping a TThread's Execute.
  void (*execute_failed)(TThread* thread) = nullptr;
};

void SetThreadHooks(const ThreadHooks& hooks);
ThreadHooks CurrentThreadHooks();

// Runs `routine` through the hooks on the calling thread, which has just been started.
void RunThreadRoutine(const ThreadStartInfo& info, const std::function<void()>& routine);

// Starts a thread that runs `routine` through the hooks. Its task name (what the system, a
// debugger and a report show for a thread that is not yet registered) is set before the hooks run.
std::thread StartThread(std::string name, std::function<void()> routine);

// A thread name as the kernel keeps it: at most 15 bytes, cut on a whole UTF-8 sequence.
std::string TaskName(std::string_view utf8);

// The calling thread's kernel id.
uint32_t KernelThreadId();

}  // namespace vt::base
