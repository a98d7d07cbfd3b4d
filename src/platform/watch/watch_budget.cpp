#include "platform/watch/watch_budget.h"

#include <atomic>
#include <fstream>

namespace vt::watch {

namespace {

std::atomic<ptrdiff_t> held{0};

// The limit as the user's namespace sees it; the older global knob where that is missing.
size_t ReadLimit() {
  for (const char* path :
       {"/proc/sys/user/max_inotify_watches", "/proc/sys/fs/inotify/max_user_watches"}) {
    std::ifstream in(path);
    size_t limit = 0;
    if (in >> limit && limit > 0) return limit;
  }
  return 8192;  // the kernel's smallest default
}

}  // namespace

size_t WatchAllowance() {
  // Read at each use: an administrator who raises the limit need not restart the program.
  size_t limit = ReadLimit();
  return limit - limit / 4;
}

size_t WatchesHeld() {
  ptrdiff_t n = held.load(std::memory_order_relaxed);
  return n > 0 ? size_t(n) : 0;
}

void AdjustWatchesHeld(ptrdiff_t delta) {
  held.fetch_add(delta, std::memory_order_relaxed);
}

}  // namespace vt::watch
