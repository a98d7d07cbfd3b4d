// An intercept dispatch that keeps what it was handed, for tests that stay in their process.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "crash/capture/intercept_dispatch.h"

namespace vt::crash::test {

struct Recorded {
  uint8_t origin = 0;
  const void* sender = nullptr;
  bool can_continue = false;
  std::string class_name, message;
  uint64_t address = 0;
  std::vector<uint64_t> stack;  // the prepared stack's addresses, outermost first
  std::string thread_name;      // the calling thread's registered name
};

// Installs the recorder as the intercept dispatch and forgets what it recorded before.
void StartRecording();
void StopRecording();
std::vector<Recorded> RecordedDispatches();

}  // namespace vt::crash::test
