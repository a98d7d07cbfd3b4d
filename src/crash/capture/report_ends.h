// The ways the handling of a failure ends the program, each with its wait for the report: the one
// place that names them. The code of each path takes its wait from its rule here, and the saves
// before an end are made here.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vt::crash {

struct HandledException;

enum class EndPath : uint8_t {
  kAskedInTheBox,        // Close or Restart in the box
  kDecidedByTheProgram,  // AutoClose, AutoRestart, or a failure that cannot continue
  kSessionEnds,          // SIGTERM or SIGHUP while shown, or the presenter gone without an answer
  kSecondFault,          // another fault signal while a failure is handled
  kSignalDuringFork,     // a fault signal sent to a thread inside fork()
  kHandlerStalled,       // the handler thread shows no sign of life to a caller in a signal handler
};

enum class EndWait : uint8_t {
  // At most `limit` for the complete report (one deadline for every wait on the way), then the
  // report as it stands is saved: the program ends promptly where the call stacks are slow.
  kAtMostThenAsItStands,
  // The complete report is saved, however long it takes.
  kForTheCompleteReport,
  // The report as it stands at once (a SIGKILL may follow within seconds), and the complete one
  // in its place once the completion ends, if the process still lives then.
  kAtOnceThenComplete,
  // The report as it stands at once, the ending fault named in it; the faulting thread waits for
  // that save at most `limit` (it may hold what the save needs) and then ends with its signal.
  kAtOnce,
  // No end of its own: the signal is held until the fork ends (the forking thread holds the
  // memory allocator's locks), then queued again to that thread and reported as any other.
  kUntilTheForkEnds,
  // No report: after `limit` without a sign of life (while not presenting) the caller writes a
  // line to standard error and ends with its signal.
  kUntilStalled,
};

struct EndRule {
  EndPath path;
  const char* name;
  EndWait wait;
  std::chrono::milliseconds limit;  // zero: no limit of its own
};

inline constexpr EndRule kEndRules[] = {
    {EndPath::kAskedInTheBox, "Close or Restart in the box", EndWait::kAtMostThenAsItStands,
     std::chrono::seconds(5)},
    {EndPath::kDecidedByTheProgram,
     "an end the program decides",
     EndWait::kForTheCompleteReport,
     {}},
    {EndPath::kSessionEnds,
     "the session's end or a lost presenter",
     EndWait::kAtOnceThenComplete,
     {}},
    {EndPath::kSecondFault, "a second fault", EndWait::kAtOnce, std::chrono::seconds(5)},
    {EndPath::kSignalDuringFork, "a fault signal during fork()", EndWait::kUntilTheForkEnds, {}},
    {EndPath::kHandlerStalled, "a stalled handler thread", EndWait::kUntilStalled,
     std::chrono::seconds(20)},
};

constexpr const EndRule& EndRuleOf(EndPath path) {
  return kEndRules[size_t(path)];
}

constexpr bool RulesInPathOrder() {
  for (size_t i = 0; i < std::size(kEndRules); ++i)
    if (size_t(kEndRules[i].path) != i) return false;
  return true;
}
static_assert(RulesInPathOrder(), "one rule per path, in the order of the paths");

// Header fields that name what ended the program, for a report saved at the end.
using EndedBy = std::vector<std::pair<std::u16string, std::u16string>>;

// Saves the report before the end as the path's rule says, when AutoSave is due (an end
// without a save of its own only waits for the background send). True when a report was saved.
// For the paths that save: the first four.
bool SaveForTheEnd(EndPath path, HandledException& h, EndedBy ended_by = {});

// Waits for the report when callbacks or handlers need it, saves when due and, with
// `wait_for_send`, waits for the background send.
void CheckAutoActions(HandledException& h, bool wait_for_send);
void AutoSaveIfDue(HandledException& h, bool after_send);

}  // namespace vt::crash
