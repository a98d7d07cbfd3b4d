#include "services/support_centre.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "base/debug_output.h"
#include "base/thread.h"
#include "platform/net/error.h"
#include "platform/sys/file_facts.h"
#include "platform/sys/os_version.h"
#include "services/download_text.h"
#include "services/upload.h"

namespace vt::services {

namespace {

constexpr char16_t kUploadFailure[] = u"{\"err\":\"upload failure\"}";
constexpr char16_t kScreenshotLink[] = u"javascript:screenshot;";
constexpr char16_t kAddImageLink[] = u"javascript:add-image;";
constexpr char16_t kAddFileLink[] = u"javascript:add-file;";

bool StartsWith(base::StringView text, base::StringView prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Only pages of the web are shown: "http:" and "https:" addresses (the scheme in any case).
bool HasWebScheme(base::StringView url) {
  auto scheme = [&](base::StringView s) {
    return url.size() >= s.size() && base::SameText(url.substr(0, s.size()), s);
  };
  return scheme(u"http://") || scheme(u"https://");
}

std::string TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && tmp[0] == '/' ? std::string(tmp) : std::string("/tmp");
}

}  // namespace

// What the upload threads hand to the main thread: each upload's reply under its tag, and the
// centre to post to while it exists.
struct TFrmVellSupport::Mailbox {
  std::mutex mutex;
  TFrmVellSupport* form = nullptr;
  base::Dispatcher* dispatcher = nullptr;
  std::map<int64_t, base::String> replies;

  void Post(uintptr_t what, int64_t tag) {
    std::lock_guard lock(mutex);
    if (form) dispatcher->PostMessage(form, WM_UPLOAD_NOTIFY, what, static_cast<intptr_t>(tag));
  }
};

// Fetches the unread list once and hands it to the main thread.
class TFrmVellSupport::PollThread : public base::TThread {
 public:
  PollThread(base::Dispatcher& dispatcher, base::String url, std::function<void(std::vector<int32_t>)> done)
      : base::TThread(dispatcher), url_(std::move(url)), done_(std::move(done)) {}

 protected:
  void Execute() override {
    std::vector<int32_t> ids;
    try {
      ids = ParseUnreadIds(base::ToUtf8(DownloadText(url_)));
    } catch (const std::exception& e) {
      base::DebugOutput(std::string("The unread messages could not be read: ") + e.what());
    }
    done_(std::move(ids));
  }

 private:
  base::String url_;
  std::function<void(std::vector<int32_t>)> done_;
};

TFrmVellSupport::TFrmVellSupport(web::IWebView& view, ISupportDesk& desk,
                                 base::Dispatcher& dispatcher)
    : view_(view), desk_(desk), dispatcher_(dispatcher), mailbox_(std::make_shared<Mailbox>()) {
  mailbox_->form = this;
  mailbox_->dispatcher = &dispatcher_;
  FormCreate();
}

TFrmVellSupport::~TFrmVellSupport() {
  {
    std::lock_guard lock(mailbox_->mutex);
    mailbox_->form = nullptr;
  }
  if (poll_ && poll_->Started()) poll_->WaitFor();
  dispatcher_.ForgetCalls(this);
  dispatcher_.Forget(this);
  view_.OnBeforeNavigate = nullptr;
  view_.OnNavigateComplete = nullptr;
}

void TFrmVellSupport::FormCreate() {
  web::TEnhancedWebBrowserUI ui;
  ui.EnableScrollBars = true;
  ui.EnableFlatScrollBars = false;
  ui.EnableContextMenu = false;
  ui.Enable3DBorder = false;
  view_.SetUISettings(ui);
  view_.OnBeforeNavigate = [this](const base::String& url, bool& cancel) {
    BeforeNavigate(url, cancel);
  };
  view_.OnNavigateComplete = [this](const base::String&) { NavigateComplete(); };
  ReadSystemInfo();
}

void TFrmVellSupport::ReadSystemInfo() {
  sys::OsVersionInfoEx info{};
  if (!sys::GetOSVersionEx(info)) return;
  SystemInfo = base::IntToStr(info.dwMajorVersion) + u"." + base::IntToStr(info.dwMinorVersion) +
               u"." + base::IntToStr(info.dwBuildNumber);
}

std::unique_ptr<TFrmVellSupport> TFrmVellSupport::CreateSupportForm(
    web::IWebView& view, ISupportDesk& desk, const base::String& guid, int32_t product_id,
    const base::String& version, bool vip, std::function<void()> unread_read,
    base::Dispatcher& dispatcher) {
  auto form = std::make_unique<TFrmVellSupport>(view, desk, dispatcher);
  form->Guid = guid;
  form->ProductId = product_id;
  form->Version = version;
  form->Vip = vip;
  form->StartPoll(std::move(unread_read));
  return form;
}

void TFrmVellSupport::StartPoll(std::function<void()> unread_read) {
  base::String url = FeedbackPage(u"fetch-unread-message") + u"&guid=" + Guid;
  poll_ = std::make_unique<PollThread>(
      dispatcher_, url, [this, unread_read = std::move(unread_read)](std::vector<int32_t> ids) {
        dispatcher_.Post(
            [this, ids = std::move(ids), unread_read]() {
              UnreadIds = ids;
              if (unread_read) unread_read();
            },
            this);
      });
  poll_->Start();
}

void TFrmVellSupport::WaitForPoll() {
  if (poll_ && poll_->Started()) poll_->WaitFor();
  dispatcher_.ProcessMessages();
}

void TFrmVellSupport::ParseUnreadMessages(std::string_view utf8_reply) {
  UnreadIds = ParseUnreadIds(utf8_reply);
}

void TFrmVellSupport::ShowSupportCenter() {
  if (!Shown) {
    if (UnreadIds.empty()) {
      view_.Navigate(FeedbackPage(u"home"));
    } else if (UnreadIds.size() == 1) {
      view_.Navigate(FeedbackPage(u"question") + u"&id=" + base::IntToStr(UnreadIds[0]));
    } else {
      view_.Navigate(FeedbackPage(u"my-feedback"));
    }
    UnreadIds.clear();
  }
  desk_.ShowWindow();
  view_.SetVisible(true);
  Shown = true;
}

void TFrmVellSupport::BeforeNavigate(const base::String& url, bool& cancel) {
  bool command = url == kScreenshotLink || url == kAddImageLink || url == kAddFileLink;
  if (!command && !HasWebScheme(url)) {
    base::DebugOutput(u"The support centre does not open " + url);
    cancel = true;
    return;
  }
  if (url.find(u"guid") == base::String::npos &&
      (StartsWith(url, FeedbackPage(u"write-question")) ||
       StartsWith(url, FeedbackPage(u"question")) ||
       base::SameText(url, FeedbackPage(u"my-feedback")))) {
    cancel = true;
    view_.Navigate(url + PageParameters({Guid, ProductId, Version, SystemInfo, Vip}));
    return;
  }
  if (command) {
    cancel = true;
    RunCommand(url);
  }
}

bool TFrmVellSupport::RunCommand(const base::String& url) {
  if (url == kScreenshotLink) {
    TakeScreenshot();
  } else if (url == kAddImageLink) {
    AddImage();
  } else {
    AddFile();
  }
  return true;
}

// The new page knows nothing of an upload the old one started: its end is no longer reported.
// The upload itself still runs, and no other starts until it has ended.
void TFrmVellSupport::NavigateComplete() {
  CurrentUpload.clear();
}

void TFrmVellSupport::TakeScreenshot() {
  std::optional<std::string> png;
  desk_.HideWindow();
  try {
    desk_.Pause(100);
    png = desk_.PickScreenRegion();
  } catch (...) {
    desk_.ShowWindow();
    throw;
  }
  desk_.ShowWindow();
  if (!png) return;
  std::string path = TempFolder() + "/vellXXXXXX.png";
  int fd = ::mkstemps(path.data(), 4);
  if (fd < 0) {
    base::DebugOutput("The screenshot could not be written to " + TempFolder());
    return;
  }
  bool written = ::write(fd, png->data(), png->size()) == static_cast<ssize_t>(png->size());
  ::close(fd);
  if (!written) {
    base::DebugOutput("The screenshot could not be written to " + path);
    ::unlink(path.c_str());
    return;
  }
  desk_.HandToUser(path);
  if (!StartUpload(base::FromUtf8(path), path, nullptr)) ::unlink(path.c_str());
}

void TFrmVellSupport::AddImage() {
  ChooseAndUpload(kImageFilter);
}

void TFrmVellSupport::AddFile() {
  ChooseAndUpload(kArchiveFilter);
}

void TFrmVellSupport::ChooseAndUpload(const base::String& filter) {
  std::optional<ChosenFile> chosen = desk_.ChooseFile(filter);
  if (chosen) UploadFile(*chosen);
}

void TFrmVellSupport::UploadFile(const base::String& path) {
  StartUpload(path, {}, nullptr);
}

void TFrmVellSupport::UploadFile(const ChosenFile& chosen) {
  StartUpload(chosen.path, {}, chosen.file);
}

bool TFrmVellSupport::StartUpload(const base::String& path, const std::string& temp_file,
                                  const std::shared_ptr<base::Fd>& file) {
  if (!CurrentUpload.empty() || running_tag_ != 0) return false;
  struct stat st;
  int64_t size = !file                                ? sys::GetFileSizeByName(path)
                 : ::fstat(file->get(), &st) == 0 ? static_cast<int64_t>(st.st_size)
                                                      : -1;
  if (size > kMaxUploadBytes) {
    desk_.MessageDlg(u"Confirm", u"The file can't be larger than 5M", kMsgError, kMbOk);
    return false;
  }
  auto upload = std::make_unique<TUploadThread>(dispatcher_);
  try {
    if (file) {
      int copy = ::fcntl(file->get(), F_DUPFD_CLOEXEC, 0);
      if (copy < 0) throw std::runtime_error("the chosen file is not open");
      upload->AddFile(u"file", base::Fd(copy), path);
    } else {
      upload->AddFile(u"file", path);
    }
  } catch (const std::exception& e) {
    base::DebugOutput(std::string("The file cannot be uploaded: ") + e.what());
    return false;
  }
  int64_t tag = ++next_tag_;
  std::shared_ptr<Mailbox> mailbox = mailbox_;
  upload->OnBegin = [mailbox, tag](TUploadThread*) { mailbox->Post(0, tag); };
  upload->OnEnd = [mailbox, tag](TUploadThread* sender) {
    base::String reply = sender->GetResponseText();
    {
      std::lock_guard lock(mailbox->mutex);
      mailbox->replies[tag] = reply.empty() ? base::String(kUploadFailure) : reply;
    }
    mailbox->Post(1, tag);
  };
  CurrentUpload = path;
  running_tag_ = tag;
  running_temp_file_ = temp_file;
  upload.release()->StartUpload(FeedbackPage(u"upload-file"));
  return true;
}

intptr_t TFrmVellSupport::HandleMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  if (msg != WM_UPLOAD_NOTIFY) return 0;
  try {
    switch (wparam) {
      case 0: UploadBegun(lparam); break;
      case 1: UploadEnded(lparam); break;
      case 2: TakeScreenshot(); break;
      default: break;
    }
  } catch (const std::exception& e) {
    base::DebugOutput(std::string("The support centre's upload report failed: ") + e.what());
  }
  return 0;
}

void TFrmVellSupport::UploadBegun(int64_t tag) {
  if (tag != running_tag_ || CurrentUpload.empty()) return;
  ExecScript(u"uploadBegain(\"" + JsStringText(FileNameOf(CurrentUpload)) + u"\", \"" +
             JsStringText(FileExtOf(CurrentUpload)) + u"\")");
}

void TFrmVellSupport::UploadEnded(int64_t tag) {
  base::String reply;
  {
    std::lock_guard lock(mailbox_->mutex);
    auto it = mailbox_->replies.find(tag);
    if (it == mailbox_->replies.end()) return;
    reply = std::move(it->second);
    mailbox_->replies.erase(it);
  }
  if (tag != running_tag_) return;
  UploadReply = reply;
  base::String name = FileNameOf(CurrentUpload);
  bool report = !CurrentUpload.empty() && !UploadReply.empty();
  EndUpload(tag);
  CurrentUpload.clear();
  if (!report) return;
  ExecScript(u"uploadCallback(\"" + JsStringText(name) + u"\", \"" +
             JsStringText(base::FromUtf8(FormEscape(base::ToUtf8(UploadReply)))) + u"\")");
}

void TFrmVellSupport::EndUpload(int64_t tag) {
  if (tag != running_tag_) return;
  running_tag_ = 0;
  if (!running_temp_file_.empty()) ::unlink(running_temp_file_.c_str());
  running_temp_file_.clear();
}

void TFrmVellSupport::ExecScript(const base::String& code) {
  try {
    view_.ExecScript(code);
  } catch (const std::exception& e) {
    base::DebugOutput(std::string("A script in the support centre's page failed: ") + e.what());
  }
}

}  // namespace vt::services
