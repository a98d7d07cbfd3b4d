// One caught exception or detected freeze: its state, the filters' decisions, and its bug
// report as a header list, a section list and the composed text. The cheap parts of the
// report are made at once; the stacks and the other costly sections by a completion that runs
// on a thread of its own and can be aborted.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "crash/core/cpu_context.h"
#include "crash/core/qe_fields.h"
#include "crash/core/qe_settings.h"
#include "crash/core/raised_object.h"
#include "crash/core/report_header.h"
#include "crash/core/report_sections.h"
#include "platform/sys/system_facts.h"

namespace vt::crash {

// What the dispatcher hands over.
struct ExceptionCreation {
  uint8_t kind = 0;  // 1: a freeze report, without an object
  std::shared_ptr<RaisedObject> object;
  uint64_t address = 0;
  uint32_t thread_id = 0;  // 0: the calling thread
  std::optional<CpuContext> context;
  std::vector<InnerException> inner;
  // The stack the failure happened on, as a prepared stack list, when it was taken at the
  // time (the throw site's stack of a C++ exception): the crashed thread's walk starts there.
  std::string prepared_stack;
  ModuleHandle module = 0;
  uint8_t source = 0;                    // the origin code of the intercept that caught it
  const void* related_object = nullptr;  // what the intercept names with it (a thread object)
  ModuleHandle raising_module = 0;       // the module an intercept names as raising it
  bool may_continue = true;
  bool dont_complete_yet = false;
};

// Where a report's facts and stacks come from.
struct ReportSources {
  const sys::SystemFacts* facts = nullptr;
  ThreadSource* threads = nullptr;  // none: thread sections keep their placeholder
  const std::vector<ReportPlugin>* plugins = nullptr;
};

// Codes handed to the event handlers with the actions of an exception.
enum class ReportAction : int {
  kSend = 0,
  kSave = 1,
  kPrint = 2,
  kSent = 6,
  kSaved = 7,
  kPrinted = 8,
  kHotKey = 9,
  kHelp = 10,
  kContinue = 11,
  kRestart = 12,
  kClose = 13,
};

class TIQEException;
using BugReportCallback = void (*)(bool complete, const std::string& report, TIQEException& e);
using BugReportMethod = void (*)(void* data, bool complete, const std::string& report,
                                 TIQEException& e);

class TIQEException final : public TIQESettings,
                            public FieldsExceptionParent,
                            public std::enable_shared_from_this<TIQEException> {
 public:
  static std::shared_ptr<TIQEException> Create(const ExceptionCreation& creation,
                                               const ReportSources& sources);
  ~TIQEException() override;

  uint8_t QueryPhase() const { return phase_; }
  void AssignPhase(uint8_t phase);
  bool QueryCanContinue() const { return can_continue_; }
  void AssignCanContinue(bool value);
  uint8_t QueryExceptKind() const { return kind_; }
  const RaisedObject* QueryExceptObject() const { return object_.get(); }
  std::u16string QueryExceptClass();
  std::u16string QueryExceptMessage();
  void AssignExceptMessage(std::u16string text);
  uint64_t QueryExceptAddr() const { return address_; }
  uint32_t QueryCrashedThreadId() const { return thread_id_; }
  uint8_t QuerySource() const { return source_; }
  const void* QueryRelatedObject() const { return related_object_; }
  ModuleHandle QueryRaisingModule() const { return raising_module_; }
  uint32_t QueryThreadId(int index) const;
  std::vector<uint64_t> QueryCallstack(int index) const;
  uint32_t QueryCallstackCrc(int index) const;
  const CpuContext* QueryContext() const { return context_ ? &*context_ : nullptr; }

  TIQEFields& GetBugReportHeaderFields();
  TIQEFields& BuildReportSections();
  std::string QueryBugReport() { return ComposeBugReport(true); }
  void AssignBugReport(std::string text);
  std::string ComposeBugReport(bool must_be_complete);
  // The report as it stands, as it is saved because the program ends: what is still to come
  // says that it was not calculated before the end, and `ended_by` names what ended it (header
  // fields of this text alone).
  std::string ComposeSavedAtTheEnd(
      std::vector<std::pair<std::u16string, std::u16string>> ended_by = {});
  bool Complete() const { return complete_; }
  // Waits for the completion thread when there is one.
  void WaitForCompletion();
  // For an end that was asked for: starts the completion when it has not started and waits
  // for it at most `limit` from the first such call, however many follow; true when the report
  // is complete.
  bool WaitForCompletionBeforeTheEnd(std::chrono::milliseconds limit);

  void HoldUpdates();
  void ReleaseUpdates();

  void AddReportCallback(BugReportCallback callback, bool critical);
  void AddReportCallback(BugReportMethod code, void* data, bool critical);
  void RemoveReportCallback(BugReportCallback callback);
  void RemoveReportCallback(BugReportMethod code, void* data);
  bool HasCriticalCallback() const;

  bool CreateBugReport() const { return create_bug_report_; }
  void SetCreateBugReport(bool v) { create_bug_report_ = v; }
  bool CreateScreenshot() const { return create_screenshot_; }
  void SetCreateScreenshot(bool v) { create_screenshot_ = v; }
  bool CallHandlers() const { return call_handlers_; }
  void SetCallHandlers(bool v) { call_handlers_ = v; }
  bool AppendScreenshot() const { return append_screenshot_; }
  void SetAppendScreenshot(bool v) { append_screenshot_ = v; }
  int32_t ShowSetting() const { return show_setting_; }
  void SetShowSetting(int32_t v) { show_setting_ = v; }
  const std::u16string& ShowAssistant() const { return show_assistant_; }
  void SetShowAssistant(std::u16string v) { show_assistant_ = std::move(v); }

  bool QuerySent() const { return sent_; }
  void AssignSent(bool v) { sent_ = v; }
  bool QueryAutoSaved() const { return auto_saved_; }
  void AssignAutoSaved(bool v) { auto_saved_ = v; }
  bool TakeFirstCompleteTurn() { return ++first_complete_ == 0; }
  bool TakeFirstAutoSaveTurn() { return ++first_auto_save_ == 0; }
  void AssignInner(std::vector<InnerException> inner) { inner_ = std::move(inner); }

  // FieldsExceptionParent: the lists report their changes here.
  void BeginUpdate() override { HoldUpdates(); }
  void EndUpdate() override { ReleaseUpdates(); }
  void ReportDataChanged() override { ChangeStep(); }

 private:
  TIQEException(const ExceptionCreation& creation, const ReportSources& sources);
  void ApplyExceptionFilters();
  void ChangeStep();
  void Notify();
  void StartCompletion();
  void RunCompletion();
  // Wakes whoever waits for the completion for a limited time.
  void SayCompletionOver();
  ReportPlan Plan() const;
  std::vector<HeaderField> HeaderPluginFields() const;

  ReportSources sources_;
  std::atomic<uint8_t> phase_{0};
  std::atomic<bool> can_continue_{true};
  const bool may_continue_;
  const uint8_t kind_;
  const std::string prepared_stack_;
  const std::shared_ptr<RaisedObject> object_;
  const uint64_t address_;
  const uint32_t thread_id_;
  const uint8_t source_;
  const void* const related_object_;
  const ModuleHandle raising_module_;
  const std::optional<CpuContext> context_;
  std::vector<InnerException> inner_;
  const ReportTime created_;
  const bool dont_complete_yet_;

  std::once_flag header_once_, sections_once_;
  std::shared_ptr<TIQEFields> header_ = std::make_shared<TIQEFields>();
  std::shared_ptr<TIQEFields> sections_ = std::make_shared<TIQEFields>();

  mutable std::mutex lock_;  // the cached text and the change counter
  std::string report_text_;
  uint64_t change_counter_ = 0;
  std::optional<std::u16string> class_text_, message_text_;

  std::atomic<int> update_count_{0};
  std::atomic<bool> dirty_{false};
  struct Callback {
    BugReportCallback plain = nullptr;
    BugReportMethod code = nullptr;
    void* data = nullptr;
    bool critical = false;
  };
  std::vector<Callback> callbacks_;  // under the process-wide callback lock

  bool create_bug_report_ = true, create_screenshot_ = false, call_handlers_ = true;
  bool append_screenshot_ = false;
  int32_t show_setting_ = 0;
  std::u16string show_assistant_;

  std::atomic<bool> complete_{false}, sent_{false}, auto_saved_{false};
  std::atomic<int> first_complete_{-1}, first_auto_save_{-1};
  std::atomic<uint8_t> abort_{0};
  std::mutex completion_lock_, join_lock_;
  std::thread completion_;
  bool completion_started_ = false;
  bool completion_over_ = false;  // the completion ran to its end, finished or not
  std::optional<std::chrono::steady_clock::time_point> end_deadline_;
  std::condition_variable completion_over_cv_;
  std::vector<ThreadEntry> planned_threads_;
  std::map<std::u16string, PendingText> pending_sections_;  // as planned, under completion_lock_
  std::vector<CompletedThread> threads_;                    // filled by the completion
  uint32_t crc_[3] = {0, 0, 0};
};

}  // namespace vt::crash
