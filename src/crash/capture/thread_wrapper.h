// The routine every thread of the program starts through: it enters the thread in the
// thread-name registry (name, class, creating thread, where it was started), gives it an
// alternate signal stack, reports an exception that escapes the thread (origin 16; one that
// escapes a thread object's Execute, origin 17), and removes the entry when the thread ends.
#pragma once

#include <functional>

#include "base/thread_start.h"

namespace vt::crash {

void InstallThreadWrapper();
void UninstallThreadWrapper();

// The wrapper itself, as the thread hooks run it.
void RunWrappedThread(const base::ThreadStartInfo& info, const std::function<void()>& routine);

}  // namespace vt::crash
