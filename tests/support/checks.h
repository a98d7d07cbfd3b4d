// Checks for the end-to-end programs, which run outside a test framework: a failed check is
// reported with its place and counted, and the program's exit code says whether any failed.
#pragma once

#include <atomic>
#include <cstdio>

namespace vt::test {

inline std::atomic<int> failures{0};

// What an end-to-end program's main returns: 0 when every check held.
inline int ReportChecks() {
  int failed = failures.load();
  std::fprintf(stderr, failed ? "%d checks failed\n" : "all checks passed\n", failed);
  return failed ? 1 : 0;
}

}  // namespace vt::test

#define CHECK(cond)                                                                 \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++::vt::test::failures;                                                       \
    }                                                                               \
  } while (0)
