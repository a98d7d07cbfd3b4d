/*
 * Carries out what is chosen in the box. Each action is first announced through the event
 * handlers, and for a send, save, print, restart or close a handled event ends the action there.
 * Send, save and print then compose the report, deliver it and announce the outcome event, while
 * restart and close end the box and run the due save before the program ends.
 */
#include "crash/capture/exception_actions.h"

#include "crash/capture/event_handlers.h"
#include "crash/capture/exception_handling.h"
#include "crash/core/qe_exception.h"
#include "crash/delivery/report_file.h"
#include "crash/delivery/report_send.h"
#include "crash/ui/report_print.h"
#include "crash/ui/restart.h"

namespace vt::crash {
namespace {

bool Announce(TIQEException& e, const ActionWindow& from, ReportAction action) {
  bool handled = false;
  FireEventHandlers(from.window, kActionEvent, uint8_t(action), handled, e);
  return handled;
}

// The automatic actions that are due, then the end of the box.
void FinishBeforeEnding(TIQEException& e, const ActionWindow& from) {
  if (from.end_box) from.end_box();
  // Without a handled exception for e there is nothing to save, and the caller goes straight on to
  // end the program.
  if (std::shared_ptr<HandledException> h = HandledExceptionOf(e))
    SaveForTheEnd(EndPath::kAskedInTheBox, *h);
}

SendExtrasSource& ExtrasSource() {
  static SendExtrasSource source;
  return source;
}

}  // namespace

void SetSendExtrasSource(SendExtrasSource source) {
  ExtrasSource() = std::move(source);
}

SendExtras SendExtrasFor(TIQEException& e) {
  return ExtrasSource() ? ExtrasSource()(e) : SendExtras{};
}

// The background path needs the handled exception as well as the setting; without it the report is
// sent here and the caller waits. Handing over already counts as 1, and only the direct path
// records the sent state.
int SendReport(TIQEException& e, const ActionWindow& from,
               std::shared_ptr<ReportChannels> channels) {
  if (Announce(e, from, ReportAction::kSend)) return 0;
  const std::string report = e.ComposeBugReport(true);
  const ReportSendSettings settings = ReportSendSettingsOf(e);
  const SendExtras extras = SendExtrasFor(e);
  // Channels given by the caller replace the progress window and failure box from the extras, but
  // the screenshot writer is still used.
  if (!channels)
    channels = DefaultReportChannels(settings.texts, extras.progress, extras.failure_box);
  int result = 0;
  std::shared_ptr<HandledException> h = HandledExceptionOf(e);
  if (e.SendInBackgr() && h) {
    StartBackgroundSend(*h, report, settings, channels, extras.write_screenshot);
    result = 1;
  } else {
    ReportSendRequest request;
    request.report = report;
    request.already_auto_saved = e.QueryAutoSaved();
    request.write_screenshot = extras.write_screenshot;
    result = SendBugReportNow(request, settings, channels);
    e.AssignSent(result == 1);
  }
  bool handled = false;
  // Fired whether or not the send succeeded. The null window keeps an assistant from running, and
  // the handled flag is dropped because the send is already over.
  FireEventHandlers(nullptr, kActionEvent, uint8_t(ReportAction::kSent), handled, e);
  return result == 1 ? 1 : 0;
}

bool SaveReport(TIQEException& e, const ActionWindow& from) {
  if (Announce(e, from, ReportAction::kSave)) return false;
  const bool saved = SaveBugReportFile(u"", e.ComposeBugReport(true), e);
  bool handled = false;
  FireEventHandlers(nullptr, kActionEvent, uint8_t(ReportAction::kSaved), handled, e);
  return saved;
}

// When a handler takes the print over, this returns false with message untouched.
bool PrintReport(TIQEException& e, const ActionWindow& from, std::u16string& message) {
  if (Announce(e, from, ReportAction::kPrint)) return false;
  const bool printed = PrintReportText(e.ComposeBugReport(true), message);
  bool handled = false;
  FireEventHandlers(nullptr, kActionEvent, uint8_t(ReportAction::kPrinted), handled, e);
  return printed;
}

void HelpAction(TIQEException& e, const ActionWindow& from) {
  Announce(e, from, ReportAction::kHelp);
}

void ContinueApp(TIQEException& e, const ActionWindow& from) {
  Announce(e, from, ReportAction::kContinue);  // a handler cannot keep the program from going on
  if (from.end_box) from.end_box();
}

void RestartApp(TIQEException& e, const ActionWindow& from) {
  if (Announce(e, from, ReportAction::kRestart)) return;
  FinishBeforeEnding(e, from);
  RestartWithRememberedTimes();
}

// A handled event leaves both the box and the program running.
void CloseApp(TIQEException& e, const ActionWindow& from) {
  if (Announce(e, from, ReportAction::kClose)) return;
  FinishBeforeEnding(e, from);
  TerminateApplication();
}

}  // namespace vt::crash
