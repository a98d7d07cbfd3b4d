// The one entry of every intercept: a failure is described in a request that the handler
// thread "qelExcept - HandleExceptionThread" turns into a report, one at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "crash/core/cpu_context.h"
#include "crash/core/raised_object.h"

namespace vt::crash {

// The request's kind.
enum : uint8_t {
  kDispatchException = 0,
  kDispatchFreeze = 1,  // the main thread is frozen (the watchdog)
  kDispatchHidden = 2,  // raised and handled by the program itself
};

// A fault signal as the signal handler saw it: plain values, copied without allocating, so that
// a handler running on an alternate stack can fill it in. The handler thread describes it
// (DescribeFault) when it builds the report.
struct FaultSignal {
  int signo = 0;              // 0: no signal
  int code = 0;               // si_code
  uint64_t fault_address = 0; // si_addr
  bool write = false;         // a write access (from the page-fault error code)
  bool near_guard = false;    // the address lies at a thread's stack guard: a stack overflow
};

// What an intercept knows about a failure.
struct DispatchArgs {
  uint8_t kind = kDispatchException;
  std::shared_ptr<RaisedObject> object;  // a C++ exception; null for a signal or a freeze
  FaultSignal fault;                     // a fault signal, when object is null
  uint64_t address = 0;                  // where it happened; 0: unknown
  bool can_continue = true;
  uint64_t stack_pointer = 0;            // 0: the caller's own
  uint64_t frame_pointer = 0;            // 0: the caller's own
  const CpuContext* context = nullptr;   // the failing thread's registers, when known
  uint8_t origin = 0;                    // which intercept caught it (0 a report on request, 1 the watchdog)
  const char* stack_text = nullptr;      // a prepared call stack (the throw site's), or null
  size_t stack_text_length = 0;
  std::string* report_text = nullptr;    // receives the finished report (web-request programs)
  bool in_signal_handler = false;        // the caller only writes and waits
};

// Hands the failure to the handler thread and returns when it has been dealt with (or ignored:
// a call from the handler thread itself, the silent abort class). Never throws.
void DispatchException(const DispatchArgs& args);

}  // namespace vt::crash
