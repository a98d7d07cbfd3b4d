#include "crash/capture/box_presentation.h"

#include <unistd.h>

#include <memory>
#include <mutex>

#include "base/text.h"
#include "crash/capture/dispatch.h"
#include "crash/capture/exception_actions.h"
#include "crash/capture/exception_handling.h"
#include "crash/capture/presentation.h"
#include "crash/core/qe_exception.h"
#include "crash/core/temp_folder.h"
#include "crash/ui/assistant_client.h"
#include "crash/ui/exception_box_client.h"
#include "crash/ui/message_box_client.h"
#include "crash/ui/progress_alert_client.h"
#include "crash/ui/shared_presenter.h"

namespace vt::crash {
namespace {

// The title of the reporter's own messages, as a message box without one of its own has it.
constexpr char16_t kMessageTitle[] = u"Error";

class BoxPresentation final : public Presentation {
 public:
  bool ShowBox(TIQEException& e, int mode) override {
    TakeScreenshotOnce(e);
    SharedPresenter* presenter = Presenter();
    if (presenter == nullptr) return false;
    const ActionWindow from{this, nullptr};
    BoxClientOptions options;
    options.history = RememberedExceptionTimes();
    const BoxEnd end = ShowExceptionBox(
        *presenter, e, mode, [&](std::string_view choice) { RunChoice(e, from, choice); }, options);
    switch (end) {
      case BoxEnd::kContinue:
        ContinueApp(e, from);
        return true;
      case BoxEnd::kRestart:
        RestartApp(e, from);
        return true;
      case BoxEnd::kClose:
        CloseApp(e, from);
        return true;
      case BoxEnd::kNotShown:
        // No answer came (the presenter went away with the session): saved as the answer
        // would have saved it, before the end of the session ends this process too.
        if (std::shared_ptr<HandledException> h = HandledExceptionOf(e))
          SaveForTheEnd(EndPath::kSessionEnds, *h);
        return false;
    }
    return false;
  }

  std::optional<bool> RunAssistant(const std::u16string& name, TIQEException& e) override {
    TakeScreenshotOnce(e);
    SharedPresenter* presenter = Presenter();
    if (presenter == nullptr) return std::nullopt;
    const std::string bmp = WriteScreenshotBmp();
    std::optional<bool> completed = presenter->With(
        [&](win::PresenterClient& client) { return crash::RunAssistant(client, name, e, bmp); });
    if (!bmp.empty()) {
      if (INVBitmap edited = LoadBitmapFile(base::FromUtf8(bmp))) shot_ = edited;
      unlink(bmp.c_str());
    }
    return completed;
  }

  // What a send adds: the screenshot (when the exception appends it) and the progress window.
  SendExtras ExtrasFor(TIQEException& e) {
    SendExtras extras;
    if (shot_ && shot_of_ == &e && e.AppendScreenshot())
      extras.write_screenshot = ScreenshotWriter(shot_);
    if (SharedPresenter* presenter = Presenter()) {
      extras.progress = std::make_shared<PresenterProgressAlert>(*presenter, u"", "QEIPLWAIT");
      extras.failure_box = [presenter, ok = e.OkBtnTxt()](const std::u16string& text) {
        ShowPresenterMessage(*presenter, kMessageTitle, text, ok);
      };
    }
    return extras;
  }

 private:
  void RunChoice(TIQEException& e, const ActionWindow& from, std::string_view choice) {
    if (choice == "send") {
      SendReport(e, from);
    } else if (choice == "save") {
      SaveReport(e, from);
    } else if (choice == "print") {
      // Print is offered in the box, so the box's user hears why nothing was printed.
      std::u16string message;
      if (!PrintReport(e, from, message) && !message.empty()) {
        if (SharedPresenter* presenter = Presenter())
          ShowPresenterMessage(*presenter, kMessageTitle, message, e.OkBtnTxt());
      }
    } else if (choice == "help") {
      HelpAction(e, from);
    }
  }

  void TakeScreenshotOnce(TIQEException& e) {
    if (shot_of_ == &e) return;
    shot_of_ = &e;
    shot_ = TakeFailureScreenshot(e);
  }

  // The screenshot as a .bmp in the reporter's temp folder for the screenshot form; empty
  // without a screenshot or a folder.
  std::string WriteScreenshotBmp() const {
    if (!shot_) return {};
    const std::u16string folder = GetQelTempFolder();
    if (folder.empty()) return {};
    const std::u16string path = folder + u"/screenShot.bmp";
    return shot_->WriteBmpFile(path) ? base::ToUtf8(path) : std::string();
  }

  SharedPresenter* Presenter() {
    std::lock_guard guard(lock_);
    if (!shared_ && !start_failed_) {
      client_ = StartPresenter();
      if (client_)
        shared_ = std::make_unique<SharedPresenter>(*client_);
      else
        start_failed_ = true;
    }
    return shared_.get();
  }

  std::mutex lock_;
  std::unique_ptr<win::PresenterClient> client_;
  std::unique_ptr<SharedPresenter> shared_;
  bool start_failed_ = false;
  INVBitmap shot_;
  const TIQEException* shot_of_ = nullptr;
};

BoxPresentation* installed = nullptr;

}  // namespace

void InstallBoxPresentation() {
  if (installed) return;
  installed = new BoxPresentation();  // lives until the reporter is taken away
  SetPresentation(installed);
  SetSendExtrasSource([](TIQEException& e) { return installed->ExtrasFor(e); });
}

void UninstallBoxPresentation() {
  if (!installed) return;
  SetSendExtrasSource(nullptr);
  SetPresentation(nullptr);
  delete installed;
  installed = nullptr;
}

}  // namespace vt::crash
