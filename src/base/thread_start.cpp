/*
 * Passes new threads through one replaceable run hook and gives them a kernel task name.
 * StartThread gathers the start information on the creating thread; the new thread hands it to
 * RunThreadRoutine, which loads the hook at that moment, so hooks set later do not affect a
 * routine already running.
 */
#include "base/thread_start.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <utility>

namespace vt::base {
namespace {

std::atomic<decltype(ThreadHooks::run)> g_run{nullptr};
std::atomic<decltype(ThreadHooks::execute_failed)> g_execute_failed{nullptr};

}  // namespace

void SetThreadHooks(const ThreadHooks& hooks) {
  g_run.store(hooks.run);
  g_execute_failed.store(hooks.execute_failed);
}

ThreadHooks CurrentThreadHooks() {
  ThreadHooks hooks;
  hooks.run = g_run.load();
  hooks.execute_failed = g_execute_failed.load();
  return hooks;
}

void RunThreadRoutine(const ThreadStartInfo& info, const std::function<void()>& routine) {
  if (auto run = g_run.load()) {
    run(info, routine);
    return;
  }
  routine();
}

// Kept out of line so that __builtin_return_address(0) is an address in StartThread's caller;
// inlined, it would point one call further up.
__attribute__((noinline)) std::thread StartThread(std::string name,
                                                  std::function<void()> routine) {
  ThreadStartInfo info;
  info.name = std::move(name);
  info.creating_thread = KernelThreadId();
  info.creation_address = reinterpret_cast<uint64_t>(__builtin_return_address(0));
  // Named from both sides, whichever runs first: a report that catches the thread before the
  // hooks have entered it in the registry shows it by this name.
  const std::string task_name = TaskName(info.name);
  std::thread thread([info = std::move(info), routine = std::move(routine), task_name] {
    if (!task_name.empty()) pthread_setname_np(pthread_self(), task_name.c_str());
    RunThreadRoutine(info, routine);
  });
  if (!task_name.empty()) pthread_setname_np(thread.native_handle(), task_name.c_str());
  return thread;
}

std::string TaskName(std::string_view utf8) {
  if (utf8.size() <= 15) return std::string(utf8);
  // utf8[n] is the first byte to be dropped: while it is a continuation byte, the cut would split
  // a character. With 14 ASCII bytes and a two-byte letter, n goes from 15 to 14 and the letter is
  // dropped whole.
  size_t n = 15;
  while (n > 0 && (static_cast<uint8_t>(utf8[n]) & 0xC0) == 0x80) --n;
  return std::string(utf8.substr(0, n));
}

uint32_t KernelThreadId() { return static_cast<uint32_t>(gettid()); }

}  // namespace vt::base
