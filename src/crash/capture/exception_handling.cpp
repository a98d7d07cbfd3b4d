/*
 * Takes one failure from the request to its end: makes the exception object, runs the event
 * handlers, shows the failure, then continues, restarts or closes. HandleExceptionRequest owns the
 * shared HandledException state and cleans up after it, Handle walks the phases, ShowAndGoOn
 * presents and ChooseHowToGoOn decides. While a failure is being handled its state can be found by
 * the exception's address, which is how the report callback reaches it. Apart from that, two
 * atomics, the last beat and the count of presentations, tell whether the handler is stuck.
 */
#include "crash/capture/exception_handling.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "crash/capture/end_watch.h"
#include "crash/capture/event_handlers.h"
#include "crash/capture/exception_actions.h"
#include "crash/capture/fault_messages.h"
#include "crash/capture/presentation.h"
#include "crash/capture/report_plugins.h"
#include "crash/core/auto_action.h"
#include "crash/core/process_threads.h"
#include "crash/core/temp_folder.h"
#include "crash/core/thread_names.h"
#include "crash/delivery/report_send.h"
#include "crash/ui/restart.h"
#include "platform/sys/system_facts.h"

namespace vt::crash {
namespace {

std::atomic<uint64_t> last_beat_ms{0};
std::atomic<int> presenting{0};

uint64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  // Whole milliseconds, the rest cut off: 12 s and 345678901 ns give 12345.
  return uint64_t(t.tv_sec) * 1000 + uint64_t(t.tv_nsec) / 1000000;
}

std::mutex sources_lock;

// The exceptions being handled, so that a report callback finds the state it shares with the
// handler while the handler may be finishing.
std::mutex handled_lock;
// An entry holds the state and through it the exception, so the address used as the key cannot be
// reused while the entry stands.
std::map<const TIQEException*, std::shared_ptr<HandledException>> handled_now;

// The share is copied under the lock, so the state stays alive for the caller even if the entry is
// erased right after.
std::shared_ptr<HandledException> FindHandled(const TIQEException& e) {
  std::lock_guard guard(handled_lock);
  auto it = handled_now.find(&e);
  return it == handled_now.end() ? nullptr : it->second;
}

// Report callbacks carry no data pointer, so the state is looked up by exception; once the entry
// is gone this does nothing.
void PlainReportCompleteCallback(bool complete, const std::string& report, TIQEException& e) {
  if (std::shared_ptr<HandledException> h = FindHandled(e))
    ReportCompleteCallback(h.get(), complete, report, e);
}

// Whatever a handler throws stops here, so a failing handler cannot cut the handling short;
// `handled` then keeps the value it had at the throw.
void Fire(uint8_t kind, uint8_t action, bool& handled, TIQEException& e) {
  try {
    FireEventHandlers(nullptr, kind, action, handled, e);
  } catch (...) {
  }
}

// Continue, restart or close once the failure has been shown.
void ChooseHowToGoOn(HandledException& h, bool shown_in_window, bool& handled) {
  TIQEException& e = *h.e;
  // The automatic decisions are skipped when a window was shown for a failure the program can
  // continue from. A failure that cannot continue goes through them even after a window.
  if (!(e.QueryCanContinue() && e.ShowSetting() != 4 && shown_in_window)) {
    const ExceptionTimes times = RememberedExceptionTimes();
    const bool auto_close = CheckAutoAction(uint32_t(e.AutoClose()), times);
    const bool auto_restart = CheckAutoAction(uint32_t(e.AutoRestart()), times);
    // Close wins when both are due. Without an automatic close, a failure that cannot continue
    // still restarts if a restart is due, and closes if not.
    if (auto_close || (!e.QueryCanContinue() && !auto_restart)) {
      bool action_handled = false;
      Fire(kActionEvent, uint8_t(ReportAction::kClose), action_handled, e);
      // The report is saved before the process may end on the next step.
      SaveForTheEnd(EndPath::kDecidedByTheProgram, h);
      // A fault signal ends with its own status: its thread raises it again.
      if (!(h.ends_by_caller && !auto_close)) TerminateApplication();
      return;
    }
    // The restart does not return, so the continue event below is reached with neither close nor
    // restart chosen.
    if (auto_restart) {
      bool action_handled = false;
      Fire(kActionEvent, uint8_t(ReportAction::kRestart), action_handled, e);
      SaveForTheEnd(EndPath::kDecidedByTheProgram, h);
      RestartWithRememberedTimes();
    }
    // Passes the real `handled`, unlike the two events above: a handler that sets it also holds
    // back CheckAutoActions.
    Fire(kActionEvent, uint8_t(ReportAction::kContinue), handled, e);
  }
  if (!handled) CheckAutoActions(h, false);
}

void ShowAndGoOn(HandledException& h, const EndWatch& watch, bool& handled) {
  TIQEException& e = *h.e;
  if (!handled) {
    if (e.CreateBugReport()) {
      e.GetBugReportHeaderFields();
      e.BuildReportSections();
    }
    Fire(kExceptionEvent, 0, handled, e);
  }
  // The exception event fires once in each phase, 1 to 3, until a handler sets `handled`; the
  // report sections are built before the phase 2 call.
  e.AssignPhase(3);
  if (!handled) Fire(kExceptionEvent, 0, handled, e);
  HandlerBeat();
  // A handled failure that cannot continue does not return here: it skips the presentation and
  // goes on to be closed or restarted.
  if (handled && e.QueryCanContinue()) return;
  bool shown_in_window = false;
  if (!handled) {
    // Added before the presentation, so that a report completed while the failure is shown already
    // finds its callback.
    if (e.AutoSave() || e.AutoSend() || e.AutoClip())
      e.AddReportCallback(PlainReportCompleteCallback, true);
    if (e.ShowSetting() != 4) {
      // Ended without an answer (a logout): saved as the answer would have saved it.
      const EndWatch::WhileShown session_end(watch);
      shown_in_window = PresentException(e);
    }
  }
  HandlerBeat();
  ChooseHowToGoOn(h, shown_in_window, handled);
}

void Handle(const HandlerRequest& request, std::shared_ptr<HandledException> h) {
  const DispatchArgs& args = request.args;
  HandlerBeat();
  ClearQelTempFolder();
  ExceptionCreation creation;
  creation.kind = args.kind;
  creation.object = args.object;
  // A fault signal brings no object, so one is made from its message; a freeze goes without, even
  // if a signal number is set.
  if (!creation.object && args.fault.signo != 0 && args.kind != kDispatchFreeze)
    creation.object = DescribeFault(args.fault, args.address);
  creation.address = args.address;
  creation.thread_id = request.thread_id;
  creation.context = request.context;
  if (args.stack_text) creation.prepared_stack.assign(args.stack_text, args.stack_text_length);
  if (QESettingsPtr settings = GetModuleSettingsOf(reinterpret_cast<const void*>(args.address)))
    creation.module = settings->Module();
  creation.may_continue = args.can_continue;
  creation.source = args.origin;
  creation.related_object = args.sender;
  creation.raising_module = args.raising_module;
  h->e = TIQEException::Create(creation, ProcessReportSources());
  h->ends_by_caller = args.ends_by_caller || args.fault.signo != 0;
  TIQEException& e = *h->e;
  {
    std::lock_guard guard(handled_lock);
    // Entered before the first event fires, so that code called from a handler can already find
    // the state.
    handled_now[&e] = h;
  }
  e.AssignPhase(1);
  // A hidden exception starts out as handled: it fires its own event, its time is not remembered,
  // and it returns after phase 2. If a handler of that event clears the flag, it goes on as an
  // ordinary failure.
  bool handled = args.kind == kDispatchHidden;
  if (handled)
    Fire(kHiddenExceptionEvent, 0, handled, e);
  else
    RememberExceptionTime(SecondsSince1601());
  if (!handled) Fire(kExceptionEvent, 0, handled, e);
  e.AssignPhase(2);
  if (handled) return;
  // A second fault from now on, or the session's end while it is shown, saves the report first.
  const EndWatch watch(
      [h](EndPath path, const EndedBy& ended_by) { return SaveForTheEnd(path, *h, ended_by); });
  const bool pause = args.kind != kDispatchFreeze && e.PauseThreads();
  const DispatchHooks& hooks = CurrentDispatchHooks();
  if (pause && hooks.pause_other_threads) hooks.pause_other_threads(e.QueryCrashedThreadId());
  try {
    // Exceptions end here, so that the threads paused above are resumed below on this path too.
    ShowAndGoOn(*h, watch, handled);
  } catch (...) {
  }
  if (pause && hooks.resume_other_threads) hooks.resume_other_threads();
}

}  // namespace

// The thread is moved out under the lock but joined without it, so a slow send does not block
// others on `send_lock`. A second caller finds nothing to join and returns at once.
void JoinBackgroundSend(HandledException& h) {
  std::thread send;
  {
    std::lock_guard guard(h.send_lock);
    send = std::move(h.send_thread);
  }
  if (send.joinable()) send.join();
}

void HandlerBeat() {
  last_beat_ms = NowMs();
}
PresentingScope::PresentingScope() {
  ++presenting;
}
PresentingScope::~PresentingScope() {
  --presenting;
  // The silence is counted afresh from here, since no beat is needed while the user is in charge.
  HandlerBeat();
}
uint64_t MonotonicMs() {
  return NowMs();
}

// Counts from the later of the last beat and `since_ms`: with 1000 and a beat at 4000, a limit of
// 5000 is reached at 9000. A beat may land after `now` was read, so `now > alive` keeps the
// unsigned difference from wrapping.
bool HandlerStalled(uint64_t since_ms, uint32_t limit_ms) {
  if (presenting > 0) return false;
  const uint64_t now = NowMs(), alive = std::max<uint64_t>(last_beat_ms, since_ms);
  return now > alive && now - alive >= limit_ms;
}

// The facts and the threads object are made once under the lock, so the stack text options are
// those of the first call; the plugins are asked for anew each time.
ReportSources ProcessReportSources() {
  std::lock_guard guard(sources_lock);
  static const std::unique_ptr<sys::SystemFacts> facts = sys::MakeLinuxSystemFacts();
  static ProcessThreads* threads = nullptr;
  if (threads == nullptr) {
    StackTextOptions options;
    if (QESettingsPtr s = MainSettings()) {
      options.hide_ugly_items = s->HideUglyItems();
      options.show_rel_addrs = s->ShowRelAddrs();
      options.show_rel_lines = s->ShowRelLines();
    }
    threads = new ProcessThreads(options, HandlerThreadId());  // lives as long as the process
  }
  return {facts.get(), threads, CurrentReportPlugins()};
}

// The clean-up has a try block of its own, so it runs even when Handle threw. The result is null
// when the exception object could not be made.
std::shared_ptr<TIQEException> HandleExceptionRequest(const HandlerRequest& request) {
  auto h = std::make_shared<HandledException>();
  try {
    Handle(request, h);
  } catch (...) {
  }
  try {
    if (h->e) {
      h->e->RemoveReportCallback(PlainReportCompleteCallback);
      std::lock_guard guard(handled_lock);
      handled_now.erase(h->e.get());
    }
    // Runs even when no exception object was made.
    if (const auto& reset = CurrentDispatchHooks().reset_freeze_steps) reset();
  } catch (...) {
  }
  return h->e;
}

void ReportCompleteCallback(void* data, bool complete, const std::string& report,
                            TIQEException& e) {
  auto& h = *static_cast<HandledException*>(data);
  // The order matters: an incomplete report returns before it can use up the one turn.
  if (!complete || !e.TakeFirstCompleteTurn()) return;
  if (e.AutoSend() && !report.empty()) {
    bool handled = false;
    Fire(kActionEvent, uint8_t(ReportAction::kSend), handled, e);
    if (!handled) {
      const ReportSendSettings settings = ReportSendSettingsOf(e);
      const SendExtras extras = SendExtrasFor(e);
      // Returns once the thread is started; the outcome reaches the exception later through
      // AssignSent.
      StartBackgroundSend(
          h, report, settings,
          DefaultReportChannels(settings.texts, extras.progress, extras.failure_box),
          extras.write_screenshot);
      Fire(kActionEvent, uint8_t(ReportAction::kSent), handled, e);
    }
  }
  if (e.AutoClip() && !report.empty()) {
    if (const auto& copy = CurrentDispatchHooks().copy_to_clipboard) copy(report);
  } else if (!e.AutoClip()) {
    e.RemoveReportCallback(PlainReportCompleteCallback);
  }
}

void StartBackgroundSend(HandledException& h, const std::string& report,
                         const ReportSendSettings& settings,
                         std::shared_ptr<ReportChannels> channels,
                         std::function<bool(const std::string&, int)> write_screenshot) {
  // Leaves `send_thread` empty for the assignment below, as assigning over a joinable std::thread
  // would terminate the program.
  JoinBackgroundSend(h);
  std::shared_ptr<TIQEException> keep = h.e;
  // The captures are copies and include the exception but not `h`, whose destructor detaches the
  // thread: the send may outlive it.
  std::thread send([keep, settings, report, channels, write_screenshot] {
    const ScopedThreadName name(u"qelExcept - SendThread");
    ReportSendRequest request;
    request.report = report;
    request.write_screenshot = write_screenshot;
    request.already_auto_saved = keep->QueryAutoSaved();
    keep->AssignSent(SendBugReportNow(request, settings, channels, nullptr, true) == 1);
  });
  std::lock_guard guard(h.send_lock);
  h.send_thread = std::move(send);
}

std::shared_ptr<HandledException> HandledExceptionOf(const TIQEException& e) {
  return FindHandled(e);
}

void RestartWithRememberedTimes() {
  std::array<int64_t, 10> times{};
  const ExceptionTimes remembered = RememberedExceptionTimes();
  for (size_t i = 0; i < times.size(); ++i) times[i] = int64_t(remembered[i]);
  RestartApplication({}, times);
}

}  // namespace vt::crash
