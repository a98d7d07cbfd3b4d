// While a failure is handled, the program may be ended from outside the handling: SIGTERM or
// SIGHUP when the session ends while the failure is shown (a logout, with SIGKILL a few seconds
// later), or a second fault signal on any thread. A thread of the reporter ("qelExcept -
// SessionEndThread") saves the report for each as its rule in report_ends.h says before the
// process ends with the ending signal.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>

#include "crash/capture/dispatch.h"
#include "crash/capture/report_ends.h"

namespace vt::crash {

// What a fault handler hands over of a second fault: plain values, copied in the handler.
struct SecondFault {
  FaultSignal fault;
  uint64_t address = 0;  // the instruction the fault interrupted
  pid_t thread = 0;
  pid_t sender = 0;  // the process that sent it, for a sent signal
};

enum class SecondFaultSave : uint8_t {
  kSaved,       // the report as it stood, the second fault named in it
  kNotSaved,    // AutoSave was not due, or the save failed
  kNoHandling,  // no failure's handling watches for it
  kTooLate,     // the save did not end within the rule's limit
};

// Called from a fault handler (async-signal-safe: a write to a pipe and a futex wait): hands the
// second fault to the watch of the failure being handled and waits for its save, at most the
// limit of its rule. The caller then ends the process with its signal.
SecondFaultSave SaveForASecondFault(const SecondFault& fault);

// The header field that names a second fault in the saved report, from its plain values alone:
// the faulting thread may hold what a lookup of a module or a thread's name would take.
std::pair<std::u16string, std::u16string> SecondFaultField(const SecondFault& fault);

// For its lifetime, a second fault runs `save` (with the path kSecondFault and the field naming
// it) on the watch's thread. One at a time (failures are handled one at a time).
class EndWatch {
 public:
  using Save = std::function<bool(EndPath path, const EndedBy& ended_by)>;
  explicit EndWatch(Save save);
  ~EndWatch();
  EndWatch(const EndWatch&) = delete;
  EndWatch& operator=(const EndWatch&) = delete;

  // For its lifetime (while the failure is shown), SIGTERM and SIGHUP run `save` with the path
  // kSessionEnds and then end the process with the signal's default action. The actions found
  // before are put back at its end.
  class WhileShown {
   public:
    explicit WhileShown(const EndWatch& watch);
    ~WhileShown();
    WhileShown(const WhileShown&) = delete;
    WhileShown& operator=(const WhileShown&) = delete;

   private:
    bool installed_ = false;
  };

 private:
  bool watching_ = false;
};

}  // namespace vt::crash
