/*
 * Wraps the life of each thread started through the base library's hooks: alternate stack,
 * registry entry, the routine itself, then both taken away again. An exception that escapes the
 * routine is reported and ends here, so the clean-up still runs.
 */
#include "crash/capture/thread_wrapper.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>

#include "base/text.h"
#include "crash/capture/alternate_stack.h"
#include "crash/capture/exception_dispatch.h"
#include "crash/capture/intercept_dispatch.h"
#include "crash/core/thread_names.h"

namespace vt::crash {
namespace {

std::u16string ClassName(const std::type_info* type) {
  if (!type) return {};
  int status = 0;
  char* name = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
  // A name that cannot be demangled is used as it stands. The demangler allocates its result with
  // malloc, hence the free, which also accepts null.
  std::u16string text = base::FromUtf8(status == 0 && name ? name : type->name());
  std::free(name);
  return text;
}

void Register(const base::ThreadStartInfo& info, const void* wrapper_frame) {
  ThreadNameUpdate update;
  if (!info.name.empty()) update.name = base::FromUtf8(info.name);
  if (info.type) update.class_name = ClassName(info.type);
  if (info.creating_thread) update.creating_thread = info.creating_thread;
  if (info.creation_address) update.creation_address = info.creation_address;
  update.stack_start = reinterpret_cast<uint64_t>(wrapper_frame);
  SetThreadNameEntry(CurrentThreadId(), update);
}

// Must be called while the exception is being handled, as current_exception is null otherwise.
void ExecuteFailed(base::TThread* thread) {
  DispatchCaughtException(std::current_exception(), kOriginThreadExecute, true, thread);
}

}  // namespace

void RunWrappedThread(const base::ThreadStartInfo& info, const std::function<void()>& routine) {
  EnsureAlternateStack();
  // The frame is taken here and not in Register, whose own frame is gone before the routine runs.
  Register(info, __builtin_frame_address(0));
  try {
    routine();
  } catch (...) {
    DispatchCaughtException(std::current_exception(), kOriginThreadRoutine, true);
  }
  SetThreadNameEntry(CurrentThreadId(), {});
  // Released last, so that a fault while the entry is being removed still has a stack to be
  // handled on.
  ReleaseAlternateStack();
}

void InstallThreadWrapper() { base::SetThreadHooks({&RunWrappedThread, &ExecuteFailed}); }

void UninstallThreadWrapper() { base::SetThreadHooks({}); }

}  // namespace vt::crash
