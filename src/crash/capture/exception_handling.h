// What the handler thread does with one failure: the exception object, the handlers, the
// screenshot and report, the presentation and the automatic actions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "crash/capture/dispatch.h"
#include "crash/capture/report_ends.h"
#include "crash/core/qe_exception.h"
#include "crash/delivery/report_send.h"

namespace vt::crash {

// A request as the handler thread keeps it: its own copy of what the caller handed over.
struct HandlerRequest {
  DispatchArgs args;  // `context` and `report_text` are not used from here
  uint32_t thread_id = 0;
  std::optional<CpuContext> context;
};

// The sources the exception objects of this process report from: the live system, made on
// first use.
ReportSources ProcessReportSources();

// Called on the handler thread (or in place); never throws. The exception object it made, for
// the caller that wants the report text.
std::shared_ptr<TIQEException> HandleExceptionRequest(const HandlerRequest& request);

// The state of one handled exception that the automatic actions share.
struct HandledException {
  std::shared_ptr<TIQEException> e;
  std::mutex send_lock;
  std::thread send_thread;  // the background send, when one was started
  bool ends_by_caller = false;
  // A background send goes on after the failing thread was let go; it keeps the exception.
  ~HandledException() {
    if (send_thread.joinable()) send_thread.detach();
  }
};

// AutoSave/AutoSend/AutoClip once the report is complete (a critical report callback; `data`
// is the HandledException).
void ReportCompleteCallback(void* data, bool complete, const std::string& report, TIQEException& e);
// Sends the report on a thread of its own, kept in `h` (a previous one is waited for first);
// the exception records whether it was sent. `write_screenshot` attaches the screenshot.
void StartBackgroundSend(HandledException& h, const std::string& report,
                         const ReportSendSettings& settings,
                         std::shared_ptr<ReportChannels> channels,
                         std::function<bool(const std::string&, int)> write_screenshot = {});
// The state of an exception the handler is busy with; null when it is none of those.
std::shared_ptr<HandledException> HandledExceptionOf(const TIQEException& e);
// Starts a new instance that takes over the exception times, and ends this one (exit code 2).
[[noreturn]] void RestartWithRememberedTimes();
// Waits for the background send when one was started.
void JoinBackgroundSend(HandledException& h);
// The exception object's Show: the box or an assistant through the presentation, else the
// console. True when a box or an assistant was shown.
bool PresentException(TIQEException& e);

// Marks the handler as alive (a step was taken) and as presenting (the user is in charge).
void HandlerBeat();
class PresentingScope {
 public:
  PresentingScope();
  ~PresentingScope();
};
// The handler has shown no sign of life for `limit_ms`, counted from `since_ms` at the earliest
// (monotonic clock), and is not presenting. Safe in a signal handler.
bool HandlerStalled(uint64_t since_ms, uint32_t limit_ms);
uint64_t MonotonicMs();

}  // namespace vt::crash
