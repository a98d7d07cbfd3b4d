// Runs a piece of a test in a forked child whose standard output and error are collected,
// for failures that end the process.
#pragma once

#include <functional>
#include <string>

namespace vt::crash::test {

struct ChildResult {
  int status = 0;  // as waitpid gives it
  std::string output;
};

// The child runs `body` and exits with 0 when it returns; it is killed by SIGALRM when it
// runs longer than `seconds`. It dumps no core.
ChildResult RunInChild(const std::function<void()>& body, unsigned seconds = 20);

bool KilledBy(const ChildResult& result, int signo);
bool ExitedWith(const ChildResult& result, int code);

// Signal handlers of the sanitizers stand in the way of the tests that install their own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

#define VT_SKIP_UNDER_SANITIZERS()                                                       \
  if (::vt::crash::test::kSanitized)                                                  \
  GTEST_SKIP() << "the sanitizer's own fault handlers replace the ones under test"

// Appends text to standard output with write(2) only: usable in a signal handler.
void WriteOut(const char* text);
void WriteNumber(uint64_t value);

}  // namespace vt::crash::test
