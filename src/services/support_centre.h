// TFrmVellSupport: the feedback and support centre. A web view shows the feedback server's
// pages; the window adds the program's identity to the pages that need it, carries out the
// pages' three command links (a screenshot of a screen region, add an image, add a file),
// uploads the chosen file and tells the page when the upload begins and ends by running its
// script functions. At creation it asks the server once for the user's unread messages; the
// first showing opens the page that fits their number.
//
// Everything but the poll and the upload threads runs on the main thread. What the window
// needs of the desktop (showing itself, the message box, the file chooser, the region picker)
// comes through ISupportDesk, so the rules are tested without a window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/dispatcher.h"
#include "base/fd.h"
#include "base/text.h"
#include "platform/web/web_view.h"
#include "services/support_text.h"

namespace vt::services {

class TUploadThread;

// A file the user chose: its path, and the file opened by the user it was chosen as, when the
// chooser opened it (then that open file is what is uploaded, never the path opened again).
struct ChosenFile {
  base::String path;
  std::shared_ptr<base::Fd> file;
};

// The message the upload events post to the support centre. wParam: 0 the upload has begun,
// 1 it has ended, 2 take a screenshot; lParam: the upload's tag.
inline constexpr uint32_t WM_UPLOAD_NOTIFY = 0x956;

// The message box's kinds and buttons as the centre uses them.
inline constexpr int kMsgError = 1;
inline constexpr int kMbOk = 4;

inline constexpr char16_t kImageFilter[] = u"|*.png;*.jpg;*.jpeg;*.gif|";
inline constexpr char16_t kArchiveFilter[] = u"|*.zip;*.rar;*.7z|";

class ISupportDesk {
 public:
  virtual ~ISupportDesk() = default;
  // Shows the centre's window and gives it the foreground; hides it.
  virtual void ShowWindow() = 0;
  virtual void HideWindow() = 0;
  // Runs the window system's messages for `ms` milliseconds.
  virtual void Pause(int ms) = 0;
  // The skinned modal message box; returns its modal result.
  virtual int MessageDlg(const base::String& caption, const base::String& text, int kind,
                         int buttons) = 0;
  // The open-file dialog over the centre, run as the desktop user, with a filter like
  // "|*.zip;*.rar|". The chosen file, or none when the user cancelled or that user may not
  // read it.
  virtual std::optional<ChosenFile> ChooseFile(const base::String& filter) = 0;
  // The screen-region picker: the picked region as PNG bytes, none when it was cancelled.
  virtual std::optional<std::string> PickScreenRegion() = 0;
  // Makes a file this process wrote readable by the desktop user (and nobody else).
  virtual void HandToUser(const std::string& path) = 0;
};

class TFrmVellSupport : public base::MessageReceiver {
 public:
  TFrmVellSupport(web::IWebView& view, ISupportDesk& desk,
                  base::Dispatcher& dispatcher = base::Dispatcher::Main());
  ~TFrmVellSupport() override;
  TFrmVellSupport(const TFrmVellSupport&) = delete;
  TFrmVellSupport& operator=(const TFrmVellSupport&) = delete;

  // Creates the centre with the program's identity and starts the unread poll; `unread_read`
  // runs on the main thread once the poll has handed over its list (the main window's 0xD94).
  static std::unique_ptr<TFrmVellSupport> CreateSupportForm(
      web::IWebView& view, ISupportDesk& desk, const base::String& guid, int32_t product_id,
      const base::String& version, bool vip, std::function<void()> unread_read,
      base::Dispatcher& dispatcher = base::Dispatcher::Main());

  void ShowSupportCenter();
  int GetUnreadCount() const { return static_cast<int>(UnreadIds.size()); }
  // Fills UnreadIds from the server's reply (main thread).
  void ParseUnreadMessages(std::string_view utf8_reply);
  // Runs `code` in the page; a script that fails is written to the debug output.
  void ExecScript(const base::String& code);

  void TakeScreenshot();
  void AddImage();
  void AddFile();
  void UploadFile(const base::String& path);
  // Uploads a chosen file: from its open file when it has one.
  void UploadFile(const ChosenFile& chosen);

  intptr_t HandleMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam) override;
  // Waits until the unread poll has ended and its list has been handed over (tests).
  void WaitForPoll();

  base::String CurrentUpload;
  base::String UploadReply;
  base::String Guid = u"TFrmSupport";
  int32_t ProductId = 1;
  base::String Version;
  bool Vip = false;
  bool Shown = false;
  base::String SystemInfo;
  std::vector<int32_t> UnreadIds;

 private:
  struct Mailbox;
  class PollThread;

  void FormCreate();
  void ReadSystemInfo();
  void StartPoll(std::function<void()> unread_read);
  void BeforeNavigate(const base::String& url, bool& cancel);
  void NavigateComplete();
  bool RunCommand(const base::String& url);
  void UploadBegun(int64_t tag);
  void UploadEnded(int64_t tag);
  void ChooseAndUpload(const base::String& filter);
  // Starts the upload of `path`; `temp_file` is deleted when it ends. False when none started.
  bool StartUpload(const base::String& path, const std::string& temp_file,
                   const std::shared_ptr<base::Fd>& file);
  void EndUpload(int64_t tag);

  web::IWebView& view_;
  ISupportDesk& desk_;
  base::Dispatcher& dispatcher_;
  std::shared_ptr<Mailbox> mailbox_;
  std::unique_ptr<PollThread> poll_;
  int64_t next_tag_ = 0;
  int64_t running_tag_ = 0;  // the upload in progress; 0 when none
  std::string running_temp_file_;
};

}  // namespace vt::services
