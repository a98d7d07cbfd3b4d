// The share of the user's inotify watches that this process takes. The kernel's limit
// (fs.inotify.max_user_watches, per user namespace) is shared by every program of the user: a
// large volume followed folder by folder could take all of it, and the desktop's other programs
// (file managers, editors, the session's own services) would lose their watches. So the process
// keeps a quarter of the limit free for them, and a folder past that goes unwatched, as one the
// kernel refuses does.
#pragma once

#include <cstddef>

namespace vt::watch {

// How many watches this process may hold: three quarters of the user's limit.
size_t WatchAllowance();
// Watches held by every inotify source of this process.
size_t WatchesHeld();
// Notes that a source now holds `delta` watches more (or fewer).
void AdjustWatchesHeld(ptrdiff_t delta);

}  // namespace vt::watch
