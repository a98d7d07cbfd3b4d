// Where a C++ exception was thrown. The program defines the C++ run-time's throw entry
// itself: before passing the throw on to the run-time, it notes the throw site and the return
// addresses of its callers for the thrown object, so that the report of an
// exception caught far away (or not at all) starts where it was thrown.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace vt::crash {

inline constexpr int kMaxThrowFrames = 48;
inline constexpr int kThrowRecordsPerThread = 4;

struct ThrowRecord {
  const void* object = nullptr;  // the thrown object
  uint64_t address = 0;          // the return address of the throwing call
  int count = 0;                 // frames[0] is the throw site's caller, then further out
  uint64_t frames[kMaxThrowFrames] = {};
  // Bit i: frames[i] was found by scanning the stack above code that keeps no frame pointer
  // (a library's throw helper), so the walker checks it rather than trusts it.
  uint64_t scanned = 0;
};

// Switches the recording on or off (off by default, so that a program or test without the
// reporter pays nothing but one test per throw).
void SetThrowRecording(bool on);

// The calling thread's record of the throw of `object`, the newest when the address was used
// more than once. Each thread keeps its last few throws.
bool FindThrowRecord(const void* object, ThrowRecord* out);

// The thrown object behind an exception pointer (null for none).
const void* ThrownObject(const std::exception_ptr& error);

// The record as a prepared stack list for the stack walker: the callers from the outermost
// in, then the throw site.
std::string PreparedThrowStack(const ThrowRecord& record);

}  // namespace vt::crash
