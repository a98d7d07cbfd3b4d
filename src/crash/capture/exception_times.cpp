/*
 * Keeps the last ten exception times, newest first, under one lock; readers get a copy.
 */
#include <algorithm>
#include <mutex>

#include "crash/capture/dispatch.h"

namespace vt::crash {
namespace {

std::mutex times_lock;
std::array<uint64_t, 10> times{};

}  // namespace

std::array<uint64_t, 10> RememberedExceptionTimes() {
  std::lock_guard guard(times_lock);
  return times;
}

void SetRememberedExceptionTimes(const std::array<uint64_t, 10>& taken_over) {
  std::lock_guard guard(times_lock);
  times = taken_over;
}

void RememberExceptionTime(uint64_t seconds_since_1601) {
  std::lock_guard guard(times_lock);
  // Copied from the back because the ranges overlap; the oldest drops out: {30, 20, 10, ...}
  // becomes {40, 30, 20, ...} when 40 is added.
  std::copy_backward(times.begin(), times.end() - 1, times.end());
  times[0] = seconds_since_1601;
}

}  // namespace vt::crash
