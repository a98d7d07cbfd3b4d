#include "crash/core/auto_action.h"

#include "base/file_time.h"

namespace vt::crash {

uint64_t SecondsSince1601() { return base::NowFileTime() / base::kFileTimeTicksPerSecond; }

bool CheckAutoAction(uint32_t n, const ExceptionTimes& history,
                     const std::function<uint64_t()>& now) {
  if (n <= 1) return n == 1;
  const uint64_t t = now();
  for (uint64_t when : history) {
    if (when == 0) return false;
    // A time ahead of the clock (the clock was set back) counts as recent.
    if (when < t && t - when > n) return false;
  }
  return true;
}

}  // namespace vt::crash
