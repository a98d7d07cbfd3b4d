// The helper's children it gave up on. A child that reads a device which stopped answering (a
// loop device over a file of a FUSE server that stopped, a failing stick) sleeps in the kernel
// where no signal reaches it, and a process that cannot be killed cannot be waited for either: the
// helper kills it, keeps its id, and reaps it whenever it is asked about it later, never waiting.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace vt::volume {

// The most children stuck at once; a reader past it is not started (the device is unreadable).
inline constexpr size_t kMaxAbandoned = 8;

// Kills `child` (which read `device`) and reaps it now if it has ended, later otherwise.
void Abandon(pid_t child, const std::string& device);
// Reaps `child`, which has done its work and ends by itself: at once when it has, else later as
// an abandoned one (it still holds the device's descriptor, which is all it does).
void Finish(pid_t child, const std::string& device);
// True when an abandoned child that read `device` has not ended yet: a new reader would only
// join it.
bool StillStuckOn(const std::string& device);
// The abandoned children that have not ended yet.
size_t AbandonedCount();

}  // namespace vt::volume
