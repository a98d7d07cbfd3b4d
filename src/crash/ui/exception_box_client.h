// The failing process's side of the exception box: it describes the failure to the presenter's
// "exception-box" dialog (exception_box_dialog.h), keeps the report in it up to date while the
// sections are completed, runs the user's choices while the box stays, and tells how the box
// ended. It uses no window of the failing process, so it may run on the handler thread while
// the main thread is stuck.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "crash/core/auto_action.h"
#include "crash/ui/nv_bitmap.h"
#include "crash/ui/shared_presenter.h"
#include "platform/win/presenter/presenter_client.h"

namespace vt::crash {

class TIQEException;

// kNotShown: no box came up, or the presenter went away before the user chose how to go on;
// the caller then presents on the console as when no display is there. A lost presenter is
// never taken for a choice: neither ending the program nor going on with a failure is done
// on the user's behalf when the user said nothing.
enum class BoxEnd { kContinue, kRestart, kClose, kNotShown };

// "send", "save", "print" or "help"; the box stays while it runs.
using BoxActionHandler = std::function<void(std::string_view choice)>;

struct BoxClientOptions {
  ExceptionTimes history{};  // the remembered exception times, for AutoClose and AutoRestart
  std::string link_url;      // the web page the box's link opens; empty: none
  std::u16string program_name;  // a message box's title; empty: the executable's name
};

// The dialog's request: settings, captions, message and title as shown, the report.
win::Fields ExceptionBoxFields(TIQEException& e, int mode, const BoxClientOptions& options);
// The report's part of the request, also sent as the dialog's update: "header.N",
// "section.N.title", "section.N.text" and "bug_report".
void AddReportFields(TIQEException& e, win::Fields& fields);

BoxEnd ShowExceptionBox(SharedPresenter& presenter, TIQEException& e, int mode,
                        const BoxActionHandler& on_action, const BoxClientOptions& options = {});
BoxEnd ShowExceptionBox(win::PresenterClient& client, TIQEException& e, int mode,
                        const BoxActionHandler& on_action, const BoxClientOptions& options = {});

// A presenter of this program for the failing process; null without a display.
std::unique_ptr<win::PresenterClient> StartPresenter();

// The screenshot the exception asks for (CreateScreenshot): the whole screen, or with
// ScrShotAppOnly the program's own windows; null when none is wanted or none can be taken. It
// opens a display connection of its own, so it works while the main thread is stuck. Taken
// before the box appears, so that it shows the program as it was.
INVBitmap TakeFailureScreenshot(const TIQEException& e);
// The report send's screenshot writer (ReportSendRequest::write_screenshot) for `shot`, as a
// PNG of that mode; none (an empty function) without a screenshot. The caller hands in null
// when the exception does not append its screenshot (AppendScreenshot).
std::function<bool(const std::string& path, int png_mode)> ScreenshotWriter(INVBitmap shot);

}  // namespace vt::crash
