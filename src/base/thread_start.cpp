#include "base/thread_start.h"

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

__attribute__((noinline)) std::thread StartThread(std::string name,
                                                  std::function<void()> routine) {
  ThreadStartInfo info;
  info.name = std::move(name);
  info.creating_thread = KernelThreadId();
  info.creation_address = reinterpret_cast<uint64_t>(__builtin_return_address(0));
  return std::thread([info = std::move(info), routine = std::move(routine)] {
    RunThreadRoutine(info, routine);
  });
}

uint32_t KernelThreadId() { return static_cast<uint32_t>(gettid()); }

}  // namespace vt::base
