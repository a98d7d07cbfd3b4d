// Ending the program after a crash: with a fresh instance started in its place, or for good.
// The new instance finds a hand-over block in named shared memory (owner only) that tells it
// which process ended and when the last exceptions happened.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vt::crash {

struct RestartHandOver {
  uint32_t ending_pid = 0;
  uint32_t handle = 0;              // kept for the block's layout; always 0 here
  std::array<int64_t, 10> times{};  // the most recent exception times, seconds since 1601
};
static_assert(sizeof(RestartHandOver) == 88);

// "/qelExceptRestart$" + the new process's id in lower-case hexadecimal.
std::string RestartHandOverName(uint32_t pid);

// Starts `command_line` (the program's own when empty) held behind a gate, creates the
// hand-over block for it, lets it run, and ends this process with exit code 2 in every case.
[[noreturn]] void RestartApplication(const std::vector<std::string>& command_line,
                                     const std::array<int64_t, 10>& times);
// Ends this process with exit code 1.
[[noreturn]] void TerminateApplication();

// The hand-over block left for this process, removed once read.
std::optional<RestartHandOver> TakeRestartHandOver();

}  // namespace vt::crash
