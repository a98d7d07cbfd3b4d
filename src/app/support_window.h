// The support centre as the program shows it: a window of its own, the browser helper that
// fills its client area with the feedback pages, and the desktop services the centre asks
// for (the file chooser of the helper, the screen-region picker, the message box). Without a
// desktop user to run the helper as (the program started as root directly) or without the
// helper, the page opens in the user's browser where that is possible, and the centre says
// that uploads are unavailable.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/action_fault.h"
#include "base/text.h"
#include "platform/shell/desktop_user.h"
#include "platform/web/helper_web_view.h"
#include "services/frm_catch.h"
#include "services/support_centre.h"

namespace vt::app {

class TFrmVellSupportForm;

// The message box of the main window: the note that the centre opens in the user's browser.
using SupportMessageBox =
    std::function<void(const base::String& caption, const base::String& text)>;

class TSupportWindow : public services::ISupportDesk {
 public:
  TSupportWindow();
  ~TSupportWindow() override;
  TSupportWindow(const TSupportWindow&) = delete;
  TSupportWindow& operator=(const TSupportWindow&) = delete;

  // Creates the (hidden) window, starts the helper and the unread poll; `unread_read` runs on
  // the main thread when the poll has handed over its list.
  void Create(const base::String& guid, int product, bool vip, const base::String& version,
              std::function<void()> unread_read);
  int UnreadCount() const;
  void Show();
  // The window, once created.
  TFrmVellSupportForm* Form() const { return form_; }
  SupportMessageBox MessageBox;

  void ShowWindow() override;
  void HideWindow() override;
  void Pause(int ms) override;
  int MessageDlg(const base::String& caption, const base::String& text, int kind,
                 int buttons) override;
  std::optional<services::ChosenFile> ChooseFile(const base::String& filter) override;
  std::optional<std::string> PickScreenRegion() override;
  void HandToUser(const std::string& path) override;

 private:
  void ShowInBrowser();

  TFrmVellSupportForm* form_ = nullptr;
  std::optional<shell::DesktopUser> user_;
  web::HelperWebView view_;
  std::unique_ptr<services::TFrmVellSupport> centre_;
  std::unique_ptr<services::TFrmCatch> picker_;
  bool browser_told_ = false;
  // Expires with the window: an open that fails later tells nothing once it has gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Where the helper program lies: beside the program.
std::string WebHelperPath();

}  // namespace vt::app
