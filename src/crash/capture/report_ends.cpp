/*
 * Saves the report before the program ends, waiting as long as the rule of the end path allows.
 * SaveForTheEnd picks a routine by that rule, and the automatic saves pass through
 * TakeAutoSaveTurn, which decides whether one is due, and SaveAnnounced, which fires the events
 * around the write.
 */
#include "crash/capture/report_ends.h"

#include <functional>

#include "crash/capture/event_handlers.h"
#include "crash/capture/exception_handling.h"
#include "crash/core/qe_exception.h"
#include "crash/delivery/report_file.h"

namespace vt::crash {
namespace {

// An exception from an event handler is swallowed here, so it cannot stop the save or the end of
// the program.
void Fire(ReportAction action, bool& handled, TIQEException& e) {
  try {
    FireEventHandlers(nullptr, kActionEvent, uint8_t(action), handled, e);
  } catch (...) {
  }
}

// With AutoSaveIfNotSent, a call before the send is refused, and one after it passes only if the
// report was not sent. The turn is asked for last, so a call refused by the settings never reaches
// it.
bool TakeAutoSaveTurn(TIQEException& e, bool after_send) {
  if (!e.AutoSave()) return false;
  if (e.AutoSaveIfNotSent() && (!after_send || e.QuerySent())) return false;
  return e.TakeFirstAutoSaveTurn();
}

// Saves `report`, announced as a save; `complete_later` gives the text that then replaces it.
bool SaveAnnounced(TIQEException& e, const std::string& report,
                   const std::function<std::string()>& complete_later) {
  if (report.empty()) return false;
  bool handled = false;
  Fire(ReportAction::kSave, handled, e);
  // A handler that sets `handled` replaces the save: nothing is written and no kSaved event
  // follows.
  if (handled) return false;
  const bool saved = SaveBugReportFile(u"", report, e);
  if (saved) e.AssignAutoSaved(true);
  if (complete_later) {
    const std::string complete = complete_later();
    // The complete text is written only if it differs from the first. The first text goes along
    // when it was saved, so that it can be replaced; after a failed save an empty string does.
    if (!complete.empty() && complete != report &&
        SaveBugReportFile(u"", complete, e, saved ? report : std::string()))
      e.AssignAutoSaved(true);
  }
  Fire(ReportAction::kSaved, handled, e);
  return saved;
}

bool SaveAtMost(HandledException& h, std::chrono::milliseconds limit) {
  TIQEException& e = *h.e;
  if (e.WaitForCompletionBeforeTheEnd(limit)) {
    CheckAutoActions(h, true);
    return e.QueryAutoSaved();
  }
  // Time is up: the report is saved as it stands before the wait for the background send.
  const bool saved = TakeAutoSaveTurn(e, true) && SaveAnnounced(e, e.ComposeSavedAtTheEnd(), {});
  JoinBackgroundSend(h);
  return saved;
}

bool SaveAtOnceThenComplete(HandledException& h) {
  TIQEException& e = *h.e;
  if (!TakeAutoSaveTurn(e, true)) return false;
  const bool complete = e.Complete();  // before the text: a text composed after it is complete
  const std::string now = e.ComposeSavedAtTheEnd();
  std::function<std::string()> complete_later;
  // Capturing `e` by reference is sound because SaveAnnounced calls this before it returns.
  if (!complete) complete_later = [&e] { return e.ComposeBugReport(true); };
  return SaveAnnounced(e, now, complete_later);
}

bool SaveAtOnce(HandledException& h, EndedBy ended_by) {
  TIQEException& e = *h.e;
  return TakeAutoSaveTurn(e, true) &&
         SaveAnnounced(e, e.ComposeSavedAtTheEnd(std::move(ended_by)), {});
}

}  // namespace

bool SaveForTheEnd(EndPath path, HandledException& h, EndedBy ended_by) {
  if (!h.e) return false;
  const EndRule& rule = EndRuleOf(path);
  switch (rule.wait) {
    case EndWait::kAtMostThenAsItStands:
      return SaveAtMost(h, rule.limit);
    case EndWait::kForTheCompleteReport:
      CheckAutoActions(h, true);
      return h.e->QueryAutoSaved();
    case EndWait::kAtOnceThenComplete:
      return SaveAtOnceThenComplete(h);
    case EndWait::kAtOnce:
      // Only this path uses `ended_by`; the others drop it.
      return SaveAtOnce(h, std::move(ended_by));
    case EndWait::kUntilTheForkEnds:
    case EndWait::kUntilStalled:
      break;
  }
  return false;
}

void CheckAutoActions(HandledException& h, bool wait_for_send) {
  TIQEException& e = *h.e;
  if (e.HasCriticalCallback() || (HasCompletePhaseHandler() && e.CallHandlers())) {
    // The text is not used: the call is made for the completion that the callback or handlers
    // need.
    e.ComposeBugReport(true);
    HandlerBeat();
  }
  AutoSaveIfDue(h, true);
  if (wait_for_send) JoinBackgroundSend(h);
}

void AutoSaveIfDue(HandledException& h, bool after_send) {
  TIQEException& e = *h.e;
  if (TakeAutoSaveTurn(e, after_send)) SaveAnnounced(e, e.ComposeBugReport(true), {});
}

}  // namespace vt::crash
