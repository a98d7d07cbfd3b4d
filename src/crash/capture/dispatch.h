// The one entry of every intercept: a failure is described in a request that the handler
// thread "qelExcept - HandleExceptionThread" turns into a report, one at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "crash/capture/report_ends.h"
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
  int signo = 0;               // 0: no signal
  int code = 0;                // si_code
  uint64_t fault_address = 0;  // si_addr
  bool write = false;          // a write access (from the page-fault error code)
  bool near_guard = false;     // the address lies at a thread's stack guard: a stack overflow
  bool abort = false;          // SIGABRT that the process raised itself: the C library's abort
};

// What an intercept knows about a failure.
struct DispatchArgs {
  uint8_t kind = kDispatchException;
  std::shared_ptr<RaisedObject> object;  // a C++ exception; null for a signal or a freeze
  FaultSignal fault;                     // a fault signal, when object is null
  uint64_t address = 0;                  // where it happened; 0: unknown
  bool can_continue = true;
  uint64_t stack_pointer = 0;           // 0: the caller's own
  uint64_t frame_pointer = 0;           // 0: the caller's own
  const CpuContext* context = nullptr;  // the failing thread's registers, when known
  uint8_t origin = 0;  // which intercept caught it (0 a report on request, 1 the watchdog)
  const void* sender = nullptr;      // the object the intercept names with it (a thread)
  uint64_t raising_module = 0;       // the module an intercept names as raising it
  const char* stack_text = nullptr;  // a prepared call stack (the throw site's), or null
  size_t stack_text_length = 0;
  std::string* report_text = nullptr;  // receives the finished report (web-request programs)
  bool in_signal_handler = false;      // the caller only writes and waits
  // Where the handler would close the program because the failure cannot continue, the caller
  // ends it itself (a fault signal is raised again, an abnormal termination aborts), so that
  // the exit status stays the one the system expects. Always so for a fault signal.
  bool ends_by_caller = false;
};

// What became of a dispatched failure.
enum class DispatchOutcome : uint8_t {
  kHandled,     // reported (or handled by the settings' choice) and back to the caller
  kIgnored,     // a call from the handler thread, or from the main thread running handlers
  kSilent,      // the abort class: nothing is reported
  kNotHandled,  // no handler could take it (none running, a failed hand-over, a stalled
                // handler while the caller sits in a signal handler): the caller ends the
                // process with its own failure status
};

// Hands the failure to the handler thread and returns when it has been dealt with (or ignored:
// a call from the handler thread itself, the silent abort class). Never throws.
DispatchOutcome DispatchException(const DispatchArgs& args);

// What the rest of the reporter plugs into dispatching. Each one may be left empty. The two
// freeze-watch calls may run inside a signal handler and must be async-signal-safe.
struct DispatchHooks {
  std::function<void(bool pause)> pause_freeze_watch;
  std::function<void()> reset_freeze_steps;
  // Pauses every other thread of the program but the given one, and lets them go again.
  std::function<void(uint32_t spared_thread)> pause_other_threads;
  std::function<void()> resume_other_threads;
  // One turn of the main thread's message loop, waiting for work; false once the loop has been
  // told to quit or no window system runs. Defaults to the window layer's.
  std::function<bool()> pump_main;
  // Wakes a main thread that waits in pump_main. Defaults to posting an empty call to it.
  std::function<void()> wake_main;
  // Puts a report on the clipboard (AutoClip).
  std::function<void(const std::string& report)> copy_to_clipboard;
  // How long a caller inside a signal handler waits for a handler thread that shows no sign of
  // life (not presenting, no step taken) before it gives up and ends the process itself.
  uint32_t stall_limit_ms = uint32_t(EndRuleOf(EndPath::kHandlerStalled).limit.count());
};
void SetDispatchHooks(DispatchHooks hooks);
const DispatchHooks& CurrentDispatchHooks();

// The handler thread "qelExcept - HandleExceptionThread". Starting twice does nothing; stopping
// ends it after the request it is busy with.
bool StartHandlerThread();
void StopHandlerThread();
// The handler thread's kernel id; 0 while none runs.
uint32_t HandlerThreadId();

// The times of the last ten reported failures and freezes, seconds since 1601, newest first.
std::array<uint64_t, 10> RememberedExceptionTimes();
void SetRememberedExceptionTimes(const std::array<uint64_t, 10>& times);
void RememberExceptionTime(uint64_t seconds_since_1601);

// The emergency reserve: address space given back at the start of every dispatch so that the
// handler has room when memory ran out, and taken again at its end. Safe in a signal handler.
void ReserveEmergencyMemory();
void ReleaseEmergencyMemory();
// The number of regions held now (tests).
int EmergencyRegionsHeld();

}  // namespace vt::crash
