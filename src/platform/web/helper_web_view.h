// The real web view: the browser helper program (velltarvik-web), started as the desktop user
// with one end of a socket pair, shows the page; this side sends it addresses and scripts and
// hears about navigations over the pair (web_protocol.h). A reader thread takes the helper's
// messages and hands each to the main thread, where the view's events run. Nothing from the
// page is parsed here beyond the checked message frames.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/dispatcher.h"
#include "base/fd.h"
#include "platform/shell/desktop_user.h"
#include "platform/web/web_protocol.h"
#include "platform/web/web_view.h"

namespace vt::web {

// The helper program's name; it is installed beside the program.
inline constexpr char kWebHelperName[] = "velltarvik-web";

class HelperWebView : public IWebView {
 public:
  explicit HelperWebView(base::Dispatcher& dispatcher = base::Dispatcher::Main());
  ~HelperWebView() override;
  HelperWebView(const HelperWebView&) = delete;
  HelperWebView& operator=(const HelperWebView&) = delete;

  // Starts the helper at `helper_path` as `user`. False when it could not be started; the view
  // then shows nothing and ExecScript throws.
  bool Start(const std::string& helper_path, const shell::DesktopUser& user);
  // True from a successful Start until the helper is gone.
  bool Running() const { return running_.load(); }
  // The helper's process id once it has reported ready, else 0.
  pid_t HelperPid() const { return helper_pid_.load(); }

  void Navigate(const base::String& url) override;
  void ExecScript(const base::String& code) override;
  void SetUISettings(const TEnhancedWebBrowserUI& ui) override;
  void Place(uintptr_t owner_window, int left, int top, int width, int height) override;
  void SetVisible(bool visible) override;

  // Shows the helper's open-file dialog (as the desktop user) and runs `done` on the main
  // thread with the chosen path and the file as that user opened it; an empty path and no file
  // when the user cancelled or the file cannot be read by that user.
  using FileChosen = std::function<void(const std::string& path, std::shared_ptr<base::Fd> file)>;
  void ChooseFile(const base::String& filter, FileChosen done);

 private:
  void Send(WebMessage kind, uint32_t id, const std::string& text);
  void ReadLoop(int fd);
  void Handle(const WebFrame& frame, const std::shared_ptr<base::Fd>& file);

  base::Dispatcher& dispatcher_;
  int fd_ = -1;
  std::thread reader_;
  std::atomic<bool> running_{false};
  std::atomic<pid_t> helper_pid_{0};
  std::mutex send_mutex_;
  uint32_t next_request_ = 0;
  std::map<uint32_t, FileChosen> choosers_;
};

}  // namespace vt::web
