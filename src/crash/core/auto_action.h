// The rule for restarting or closing the program on its own after an exception.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace vt::crash {

// The current UTC time in whole seconds since 1601-01-01.
uint64_t SecondsSince1601();

// The times of the last ten handled exceptions (seconds since 1601), newest first; 0 = none.
using ExceptionTimes = std::array<uint64_t, 10>;

// 0 gives false and 1 true. For n above 1, true only when all ten slots are filled and each
// lies at most n seconds before now: ten exceptions within n seconds.
bool CheckAutoAction(uint32_t n, const ExceptionTimes& history,
                     const std::function<uint64_t()>& now = SecondsSince1601);

}  // namespace vt::crash
