/*
 * Joins the support centre's logic to its window, the web helper and the desktop user. Create
 * makes the form, starts the helper if it can, and then builds the centre, which gets this object
 * to show, hide and ask through. Show goes to the centre while the helper runs and to the user's
 * browser otherwise. ShowWindow, HideWindow and MessageDlg use the form untested, so Create must
 * come first.
 */
#include "app/support_window.h"

#include <unistd.h>

#include "app/general_routines.h"
#include "app/support_form.h"
#include "app/version.h"
#include "base/debug_output.h"
#include "classlib/application.h"
#include "classlib/form.h"
#include "platform/win/backend.h"
#include "platform/win/window.h"

namespace vt::app {

std::string WebHelperPath() {
  base::String folder = ProgramFolder();
  if (!folder.empty() && folder.back() != u'/') folder += u'/';
  return base::ToUtf8(folder) + web::kWebHelperName;
}

TSupportWindow::TSupportWindow() = default;

// The centre was given view_ and this object, so it is freed while both are still whole.
TSupportWindow::~TSupportWindow() {
  centre_.reset();
}

void TSupportWindow::Create(const base::String& guid, int product, bool vip,
                            const base::String& version, std::function<void()> unread_read) {
  RegisterSupportFormClasses();
  form_ = new TFrmVellSupportForm(classlib::Application, view_);
  user_ = shell::FindDesktopUser();
  std::string helper = WebHelperPath();
  // Without a desktop user or an executable helper the view is not started, and Show then takes
  // the browser.
  if (user_ && ::access(helper.c_str(), X_OK) == 0) view_.Start(helper, *user_);
  centre_ = services::TFrmVellSupport::CreateSupportForm(view_, *this, guid, product, version, vip,
                                                         std::move(unread_read));
}

int TSupportWindow::UnreadCount() const {
  return centre_ ? centre_->GetUnreadCount() : 0;
}

void TSupportWindow::Show() {
  if (!centre_) return;
  // Asked at each showing, so a helper that has ended since Create also leads to the browser.
  if (!view_.Running()) {
    ShowInBrowser();
    return;
  }
  centre_->ShowSupportCenter();
}

// No helper: the home page goes to the user's browser (as the desktop user; never as root),
// and the user hears once that nothing can be uploaded from there.
void TSupportWindow::ShowInBrowser() {
  // The fault may be reported after OpenURL has returned, when this window may be gone. The weak
  // pointer is tested before MessageBox because that is a member too.
  const TLaterFault tell = [this, alive = std::weak_ptr<int>(alive_)](const TActionResult& r) {
    if (!alive.expired() && MessageBox) MessageBox(u"Support Center", ActionFaultText(r));
  };
  const TActionResult result =
      OpenURL(form_ ? form_->Handle() : nullptr, services::FeedbackPage(u"home"), tell);
  // An immediate fault returns before browser_told_ is set, so the note below still comes with the
  // first opening that succeeds.
  if (result.Fault != TActionFault::kNone) return tell(result);
  if (browser_told_) return;
  browser_told_ = true;
  if (MessageBox) {
    MessageBox(u"Support Center",
               u"The support centre opens in your web browser. Screenshots and files cannot be "
               u"uploaded from there.");
  }
}

// The form is shown before PlaceView, which measures where the window lies now.
void TSupportWindow::ShowWindow() {
  form_->ApplyLanguage();
  form_->Show();
  form_->PlaceView();
  win::SetForegroundWindow(form_->Handle());
}

void TSupportWindow::HideWindow() {
  form_->Hide();
}

void TSupportWindow::Pause(int ms) {
  const win::DWORD end = win::GetTickCount() + static_cast<win::DWORD>(ms);
  // The signed difference stays right when the tick count wraps: from 0xFFFFFFF0, 100 ms end at
  // 0x54, and the subtraction still gives 100. Messages run during the wait, so other handlers may
  // be called before this returns.
  while (static_cast<int32_t>(end - win::GetTickCount()) > 0) {
    win::ProcessPendingMessages();
    ::usleep(5000);
  }
}

int TSupportWindow::MessageDlg(const base::String& caption, const base::String& text, int kind,
                               int buttons) {
  return form_->MessageDlg(caption, text, kind, buttons);
}

// The helper's chooser runs as the desktop user and hands over the file as that user opened
// it; the window waits for its answer with the program's messages running.
std::optional<services::ChosenFile> TSupportWindow::ChooseFile(const base::String& filter) {
  bool answered = false;
  services::ChosenFile chosen;
  view_.ChooseFile(filter, [&](const std::string& path, std::shared_ptr<base::Fd> file) {
    answered = true;
    chosen = {base::FromUtf8(path), std::move(file)};
  });
  // The helper's end also ends the wait, since no answer would come then. An answer without an
  // open file counts as no choice.
  while (!answered && view_.Running()) {
    win::PumpMessages(true);
  }
  if (!answered || !chosen.file) return std::nullopt;
  return chosen;
}

std::optional<std::string> TSupportWindow::PickScreenRegion() {
  // Made at the first use and kept for later picks.
  if (!picker_) picker_ = std::make_unique<services::TFrmCatch>();
  if (picker_->ShowModal() != services::kCatchOk) return std::nullopt;
  return picker_->Png();
}

void TSupportWindow::HandToUser(const std::string& path) {
  // Only root may give a file to another user; without root the file is left as it is. A failed
  // change is only noted in the debug output.
  if (!user_ || ::geteuid() != 0) return;
  if (::chown(path.c_str(), user_->uid, user_->gid) != 0) {
    base::DebugOutput("The screenshot could not be given to the desktop user: " + path);
  }
}

}  // namespace vt::app
