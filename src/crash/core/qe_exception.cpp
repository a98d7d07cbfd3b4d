/*
 * Builds the bug report of one exception in stages: header fields, planned sections, then a
 * completion run that fills in the slow parts, usually on its own thread. Changes pass through
 * HoldUpdates, ReleaseUpdates and ChangeStep, which drop the stored text and call the callbacks
 * with a newly composed one. The lock_ member guards texts and results, completion_lock_ the state
 * of the completion run, and one lock common to all exceptions the callback lists. Callbacks run
 * with none of these locks taken by Notify, since they may ask for the report again.
 */
#include "crash/core/qe_exception.h"

#include <unistd.h>

#include "base/text.h"
#include "crash/core/qel_numbers.h"
#include "crash/core/qel_strings.h"
#include "crash/core/report_compose.h"
#include "crash/core/thread_names.h"

namespace vt::crash {
namespace {

// One lock for the callbacks of every exception; they are called outside it, on a copy.
std::mutex& CallbackLock() {
  static std::mutex lock;
  return lock;
}

// Empty parts are dropped: "a||b|" gives "a" and "b".
std::vector<std::u16string> SplitBars(const std::u16string& text) {
  std::vector<std::u16string> parts;
  size_t from = 0;
  while (from <= text.size()) {
    const size_t bar = std::min(text.find(u'|', from), text.size());
    if (bar > from) parts.push_back(text.substr(from, bar - from));
    from = bar + 1;
  }
  return parts;
}

}  // namespace

std::shared_ptr<TIQEException> TIQEException::Create(const ExceptionCreation& creation,
                                                     const ReportSources& sources) {
  std::shared_ptr<TIQEException> e(new TIQEException(creation, sources));
  e->header_->SetExceptionParent(e.get());
  e->sections_->SetExceptionParent(e.get());
  // Must come before the filling, because both fill functions return at once when the filters have
  // turned the bug report off.
  e->ApplyExceptionFilters();
  // With this flag the header and sections are made now, but completion waits for an explicit
  // request. Without it, both are made when first asked for.
  if (e->dont_complete_yet_) {
    e->GetBugReportHeaderFields();
    e->BuildReportSections();
  }
  return e;
}

// A thread id of 0 means the calling thread, so the constructor then has to run on the thread the
// report is about.
TIQEException::TIQEException(const ExceptionCreation& c, const ReportSources& sources)
    : TIQESettings(c.module, true),
      sources_(sources),
      can_continue_(c.may_continue),
      may_continue_(c.may_continue),
      kind_(c.kind),
      prepared_stack_(c.prepared_stack),
      object_(c.object),
      address_(c.address),
      thread_id_(c.thread_id ? c.thread_id : CurrentThreadId()),
      source_(c.source),
      related_object_(c.related_object),
      raising_module_(c.raising_module),
      context_(c.context),
      inner_(c.inner),
      created_(LocalReportTimeNow()),
      dont_complete_yet_(c.dont_complete_yet) {}

TIQEException::~TIQEException() {
  // The completion run is given this flag, so setting it before the join lets the run end early.
  abort_ = 1;
  // The last reference may go on the completion thread itself, in a callback.
  if (completion_.joinable()) {
    // A thread cannot join itself, and destroying a joinable std::thread ends the program, so here
    // it is detached.
    if (completion_.get_id() == std::this_thread::get_id())
      completion_.detach();
    else
      completion_.join();
  }
  header_->ClearExceptionParent();
  sections_->ClearExceptionParent();
}

void TIQEException::ApplyExceptionFilters() {
  // The index picks one column from all the arrays below: 0 the first filter, 1 the second, 2 the
  // general settings. It is used unchecked, so it must stay within 0 to 2.
  const int i = ExceptionFilterIndex(object_.get(), F1Classes(), F2Classes());
  const bool no_bug_rep[] = {F1NoBugRep(), F2NoBugRep(), GnNoBugRep()};
  const bool no_scr_shot[] = {F1NoScrShot(), F2NoScrShot(), GnNoScrShot()};
  const bool no_suspend[] = {F1NoSuspend(), F2NoSuspend(), GnNoSuspend()};
  const bool no_handlers[] = {F1NoHandlers(), F2NoHandlers(), GnNoHandlers()};
  const int32_t show[] = {F1ShowCfg(), F2ShowCfg(), GnShowCfg()};
  const std::u16string assis[] = {F1Assis(), F2Assis(), GnAssis()};
  create_bug_report_ = !no_bug_rep[i];
  create_screenshot_ = !no_scr_shot[i] && ScrShotDepth() > 0;
  // A filter can switch pausing off but never on against the setting.
  SetPauseThreads(PauseThreads() && !no_suspend[i]);
  call_handlers_ = !no_handlers[i];
  show_setting_ = show[i];
  show_assistant_ = assis[i];
  append_screenshot_ = create_screenshot_;
}

// Phase 3 turns into 4 once the report is complete. RunCompletion makes the same step when phase 3
// was set first, so either order ends at 4.
void TIQEException::AssignPhase(uint8_t phase) {
  phase_ = phase == 3 && complete_ ? 4 : phase;
}

// False is always accepted; true is ignored unless the exception was created as one that may
// continue.
void TIQEException::AssignCanContinue(bool value) {
  if (!value || may_continue_) can_continue_ = value;
}

// Worked out at the first request and kept, so later calls return the same text.
std::u16string TIQEException::QueryExceptClass() {
  std::lock_guard guard(lock_);
  if (!class_text_) class_text_ = ExceptionClassText(object_.get());
  return *class_text_;
}

// Kind 1, a freeze, takes the configured message instead of the object's. A text set earlier by
// AssignExceptMessage wins over both.
std::u16string TIQEException::QueryExceptMessage() {
  std::lock_guard guard(lock_);
  if (!message_text_)
    message_text_ = kind_ == 1 ? FrozenMsg() : ExceptionMessageText(object_.get());
  return *message_text_;
}

// The header reads the message once when it is filled, so a text assigned later does not reach
// that field.
void TIQEException::AssignExceptMessage(std::u16string text) {
  std::lock_guard guard(lock_);
  message_text_ = std::move(text);
}

// Gives 0 for a bad index, and also until a completion run has finished, as the thread list is
// stored only then.
uint32_t TIQEException::QueryThreadId(int index) const {
  std::lock_guard guard(lock_);
  return index >= 0 && size_t(index) < threads_.size() ? threads_[size_t(index)].thread_id : 0;
}

std::vector<uint64_t> TIQEException::QueryCallstack(int index) const {
  std::lock_guard guard(lock_);
  if (index < 0 || size_t(index) >= threads_.size()) return {};
  return threads_[size_t(index)].callstack;
}

uint32_t TIQEException::QueryCallstackCrc(int index) const {
  std::lock_guard guard(lock_);
  return index >= 0 && index < 3 ? crc_[index] : 0;
}

TIQEFields& TIQEException::GetBugReportHeaderFields() {
  if (!create_bug_report_) return *header_;
  // The change step of the filling runs after the once-only block, so that a callback that
  // asks for the report does not come back into it.
  HoldUpdates();
  std::call_once(header_once_, [this] {
    header_->AcceptData();
    // Without facts the header gets no fields here, and the once-only block does not try again.
    if (!sources_.facts) return;
    HeaderInput input;
    input.created = created_;
    input.freeze = kind_ == 1;
    input.class_text = QueryExceptClass();
    input.message_text = QueryExceptMessage();
    input.version_setting = Version();
    // Drawn inside the once-only block, so a report takes one number however often its header is
    // requested.
    input.exception_number = NextExceptionNumber();
    input.decimal_separator = LocaleDecimalSeparator();
    input.plugin_fields = HeaderPluginFields();
    FillHeaderList(*header_, GatherHeaderFields(*sources_.facts, input));
  });
  ReleaseUpdates();
  return *header_;
}

// Plug-ins without a section of their own give a header field each; a failing one is left out.
std::vector<HeaderField> TIQEException::HeaderPluginFields() const {
  std::vector<HeaderField> fields;
  if (!sources_.plugins) return fields;
  // The fields follow the order of the setting, not that of the plug-in list, and a name takes
  // only its first match.
  for (const std::u16string& name : SplitBars(ReadTextProperty("Plugins"))) {
    for (const ReportPlugin& plugin : *sources_.plugins) {
      if (plugin.own_section || !EqualsNoCaseW(plugin.name, name)) continue;
      try {
        fields.emplace_back(plugin.name, base::FromUtf8(plugin.report()));
      } catch (...) {
      }
      break;
    }
  }
  return fields;
}

// Reads the settings afresh on each call, so the planning and the completion run each use those in
// force at their time.
ReportPlan TIQEException::Plan() const {
  ReportPlan plan;
  plan.freeze = kind_ == 1;
  plan.crashed_thread = thread_id_;
  plan.address = address_;
  plan.context = context_;
  plan.prepared_stack = prepared_stack_;
  plan.inner = inner_;
  plan.list_threads = ListThreads();
  plan.cpu_regs = CpuRegs();
  plan.stack_dump = StackDump();
  plan.show_disasm = ShowDisAsm();
  plan.disassembly_limit = LimitDisAsm();
  plan.plugins = SplitBars(ReadTextProperty("Plugins"));
  return plan;
}

TIQEFields& TIQEException::BuildReportSections() {
  if (!create_bug_report_) return *sections_;
  HoldUpdates();
  std::call_once(sections_once_, [this] {
    sections_->AcceptData();
    static const std::vector<ReportPlugin> kNone;
    const PlannedSections planned =
        PlanSections(Plan(), sources_.threads, sources_.plugins ? *sources_.plugins : kNone);
    // Locked over the whole loop, so that the planned sections go in as one group.
    sections_->Lock();
    for (const auto& [title, content] : planned.sections) sections_->SetContents(title, content);
    sections_->Unlock();
    {
      // The completion thread reads the planned threads and ComposeSavedAtTheEnd the pending
      // sections, so both are stored under the completion lock.
      std::lock_guard guard(completion_lock_);
      planned_threads_ = planned.threads;
      pending_sections_ = planned.at_the_end;
    }
  });
  ReleaseUpdates();
  // Stands after the once-only block because the completion run starts from the threads stored
  // there.
  if (!dont_complete_yet_) StartCompletion();
  return *sections_;
}

void TIQEException::StartCompletion() {
  std::lock_guard guard(completion_lock_);
  // WaitForCompletion tests and sets the same flag under the same lock, so just one of the two
  // starts the run.
  if (completion_started_) return;
  completion_started_ = true;
  completion_ = std::thread([this] {
    const ScopedThreadName name(u"qelExcept - CompletionThread");
    RunCompletion();
  });
}

void TIQEException::RunCompletion() {
  static const std::vector<ReportPlugin> kNone;
  std::vector<ThreadEntry> threads;
  {
    std::lock_guard guard(completion_lock_);
    threads = planned_threads_;
  }
  uint32_t crc[3] = {0, 0, 0};
  std::vector<CompletedThread> done;
  // Each section has its own hold and release, so a change it marks is announced at once and not
  // at the end of the run.
  const auto set = [this](const std::u16string& title, const std::u16string& text) {
    HoldUpdates();
    sections_->SetContents(title, text);
    ReleaseUpdates();
  };
  const bool finished =
      CompleteSections(Plan(), sources_.threads, sources_.plugins ? *sources_.plugins : kNone,
                       std::move(threads), abort_, set, crc, done);
  // A run that was cut short stores no results and leaves complete_ false, but still wakes those
  // who wait for its end.
  if (!finished) return SayCompletionOver();
  {
    // The checksums and stacks are stored before complete_ is set, so that a complete report has
    // its results in place.
    std::lock_guard guard(lock_);
    std::copy(crc, crc + 3, crc_);
    threads_ = std::move(done);
  }
  HoldUpdates();
  header_->SetContents(kCallstackCrcField, CallstackCrcText(crc));
  complete_ = true;
  // Set by hand, so that the release below announces completion even if the header field reported
  // no change.
  dirty_ = true;
  // Before the update's callbacks, which may drop the last reference to this object.
  SayCompletionOver();
  ReleaseUpdates();
  if (phase_ == 3) phase_ = 4;
}

void TIQEException::WaitForCompletion() {
  std::unique_lock guard(completion_lock_);
  const bool started = completion_started_;
  // Nobody has started the run, so it is done here on the calling thread. The lock is released
  // first because RunCompletion takes it too.
  if (!started) {
    completion_started_ = true;
    guard.unlock();
    RunCompletion();
    return;
  }
  // On the completion thread itself, for instance in a callback, waiting would never end, so the
  // call returns at once.
  if (completion_.joinable() && completion_.get_id() != std::this_thread::get_id()) {
    guard.unlock();
    // Several threads may wait; this lock lets one of them join, and the others then find the
    // thread no longer joinable.
    std::lock_guard join(join_lock_);
    if (completion_.joinable()) completion_.join();
  }
}

void TIQEException::SayCompletionOver() {
  // Setting the flag under the lock keeps a waiter from missing the wake-up between its test and
  // its sleep.
  std::lock_guard guard(completion_lock_);
  completion_over_ = true;
  completion_over_cv_.notify_all();
}

bool TIQEException::WaitForCompletionBeforeTheEnd(std::chrono::milliseconds limit) {
  if (complete_ || !create_bug_report_) return true;
  GetBugReportHeaderFields();
  BuildReportSections();
  // Needed because BuildReportSections starts no completion while dont_complete_yet_ is set.
  StartCompletion();
  std::unique_lock guard(completion_lock_);
  // The first call fixes the deadline for all later ones. After a first limit of 3000 ms, a call
  // one second later waits at most 2000 ms, whatever its own limit.
  if (!end_deadline_) end_deadline_ = std::chrono::steady_clock::now() + limit;
  completion_over_cv_.wait_until(guard, *end_deadline_, [this] { return completion_over_; });
  // Not the same as completion_over_: a run that was cut short is over but gives false.
  return complete_;
}

// Returns the stored text if there is one, unless a complete report is asked for and not yet
// reached. Otherwise it fills what is missing, waits if it must, and composes anew.
std::string TIQEException::ComposeBugReport(bool must_be_complete) {
  std::string text;
  uint64_t counter = 0;
  {
    std::lock_guard guard(lock_);
    text = report_text_;
    counter = change_counter_;
  }
  if (!create_bug_report_) return text;
  if (!text.empty() && !(must_be_complete && !complete_)) return text;
  GetBugReportHeaderFields();
  BuildReportSections();
  if (must_be_complete && !complete_) WaitForCompletion();
  text = ComposeReportText(*header_, *sections_);
  std::lock_guard guard(lock_);
  // Composing runs without the lock, so a change may come in between. If the counter went from 5
  // to 6, this caller still gets its text, but it is not stored as current.
  if (change_counter_ == counter) report_text_ = text;
  return text;
}

// Composes a report without waiting for completion, with other wording for the parts still
// pending. The result is not stored, so ComposeBugReport never returns this wording from its
// stored text.
std::string TIQEException::ComposeSavedAtTheEnd(
    std::vector<std::pair<std::u16string, std::u16string>> ended_by) {
  if (!create_bug_report_) return ComposeBugReport(false);
  GetBugReportHeaderFields();
  BuildReportSections();
  SavedAtTheEnd wording;
  {
    std::lock_guard guard(completion_lock_);
    wording.sections = pending_sections_;
  }
  wording.header[kCallstackCrcField] = {kWillBeCalculatedSoon, kNotCalculatedBeforeTheEnd};
  wording.ended_by = std::move(ended_by);
  return ComposeReportText(*header_, *sections_, &wording);
}

void TIQEException::AssignBugReport(std::string text) {
  {
    std::lock_guard guard(lock_);
    report_text_ = std::move(text);
  }
  // Calls Notify directly, because ChangeStep would clear the text just assigned.
  Notify();
}

// Holds nest, and each needs its own ReleaseUpdates. Three changes inside one hold lead to a
// single change step at the outermost release.
void TIQEException::HoldUpdates() {
  ++update_count_;
}

void TIQEException::ReleaseUpdates() {
  if (--update_count_ == 0 && dirty_) ChangeStep();
}

void TIQEException::ChangeStep() {
  if (update_count_ > 0) {
    dirty_ = true;
    return;
  }
  dirty_ = false;
  {
    std::lock_guard guard(lock_);
    // Counted along with the clearing, so that a ComposeBugReport already under way does not store
    // its outdated text.
    ++change_counter_;
    report_text_.clear();
  }
  Notify();
}

void TIQEException::Notify() {
  std::vector<Callback> copy;
  {
    std::lock_guard guard(CallbackLock());
    copy = callbacks_;
  }
  // Saves composing a report that nobody would receive.
  if (copy.empty()) return;
  // Passes false, as Notify also runs on the completion thread and must not wait for completion.
  const std::string text = ComposeBugReport(false);
  for (const Callback& c : copy)
    if (c.plain) c.plain(complete_, text, *this);
  for (const Callback& c : copy)
    if (c.code) c.code(c.data, complete_, text, *this);
}

// A new callback is called at once with the present report. Adding a known one again only updates
// its critical flag and does not call it.
void TIQEException::AddReportCallback(BugReportCallback callback, bool critical) {
  {
    std::lock_guard guard(CallbackLock());
    for (Callback& c : callbacks_)
      if (c.plain == callback) {
        c.critical = critical;
        return;
      }
    callbacks_.push_back({callback, nullptr, nullptr, critical});
  }
  callback(complete_, ComposeBugReport(false), *this);
}

// Code and data together identify an entry, so one method can be registered for several objects.
void TIQEException::AddReportCallback(BugReportMethod code, void* data, bool critical) {
  {
    std::lock_guard guard(CallbackLock());
    for (Callback& c : callbacks_)
      if (c.code == code && c.data == data) {
        c.critical = critical;
        return;
      }
    callbacks_.push_back({nullptr, code, data, critical});
  }
  code(data, complete_, ComposeBugReport(false), *this);
}

// An unknown callback is ignored. A Notify already running works on its own copy and may still
// call the removed one.
void TIQEException::RemoveReportCallback(BugReportCallback callback) {
  std::lock_guard guard(CallbackLock());
  for (auto it = callbacks_.begin(); it != callbacks_.end(); ++it)
    if (it->plain == callback) {
      callbacks_.erase(it);
      return;
    }
}

// Removes only the entry where both code and data match; the same method with other data stays
// registered.
void TIQEException::RemoveReportCallback(BugReportMethod code, void* data) {
  std::lock_guard guard(CallbackLock());
  for (auto it = callbacks_.begin(); it != callbacks_.end(); ++it)
    if (it->code == code && it->data == data) {
      callbacks_.erase(it);
      return;
    }
}

bool TIQEException::HasCriticalCallback() const {
  std::lock_guard guard(CallbackLock());
  for (const Callback& c : callbacks_)
    if (c.critical) return true;
  return false;
}

}  // namespace vt::crash
