/*
 * Runs the browser in a separate process and talks to it in frames over a socket pair. Outgoing
 * calls are written by the calling thread through Send; incoming bytes are read by one thread in
 * ReadLoop, which posts each whole frame to the dispatcher, where Handle runs the host's
 * callbacks. Start must succeed before anything can be sent; after the stream ends, running_ is
 * false and Send throws. choosers_ links a file request to its answer by id and has no lock, so
 * ChooseFile belongs on the dispatcher's thread.
 */
#include "platform/web/helper_web_view.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>

#include "base/debug_output.h"
#include "base/thread_start.h"
#include "platform/shell/spawn.h"

namespace vt::web {

HelperWebView::HelperWebView(base::Dispatcher& dispatcher) : dispatcher_(dispatcher) {}

HelperWebView::~HelperWebView() {
  // Shutdown wakes the reader from recvmsg so that the join can finish. Posted calls are forgotten
  // after the join, when the reader can add no more, and the descriptor is closed last so its
  // number cannot be reused while the reader still holds it.
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
  if (reader_.joinable()) reader_.join();
  dispatcher_.ForgetCalls(this);
  if (fd_ >= 0) ::close(fd_);
}

bool HelperWebView::Start(const std::string& helper_path, const shell::DesktopUser& user) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
  shell::SpawnCommand command = shell::DesktopCommand(user, {helper_path});
  command.pass_fd = pair[1];
  // This side's copy of the helper's end is closed whatever the outcome; while it stayed open, the
  // helper's exit would not end the stream for the reader.
  bool started = shell::CurrentLauncher().Launch(command);
  ::close(pair[1]);
  if (!started) {
    ::close(pair[0]);
    base::DebugOutput("The browser helper " + helper_path + " could not be started");
    return false;
  }
  fd_ = pair[0];
  // Set before the thread starts: a reader that ended at once would otherwise have its false
  // overwritten.
  running_.store(true);
  reader_ = base::StartThread("browser helper reader", [this, fd = fd_] { ReadLoop(fd); });
  return true;
}

// The helper sends a chosen file's descriptor with the message that names it; descriptors
// come with no other message, so they are matched in order.
void HelperWebView::ReadLoop(int fd) {
  WebFrameReader reader;
  std::deque<std::shared_ptr<base::Fd>> files;
  char buffer[65536];
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
  for (;;) {
    iovec io{buffer, sizeof buffer};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n = ::recvmsg(fd, &msg, MSG_CMSG_CLOEXEC);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Descriptors are queued before the bytes are parsed, so a file is at hand when its frame
    // comes out below.
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
      size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (size_t i = 0; i < count; ++i) {
        int received;
        std::memcpy(&received, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
        files.push_back(std::make_shared<base::Fd>(received));
      }
    }
    reader.Append(std::string_view(buffer, static_cast<size_t>(n)));
    while (auto frame = reader.Next()) {
      std::shared_ptr<base::Fd> file;
      // An empty path means a cancelled choice and takes no file, which keeps the queue in step
      // with later answers.
      if (frame->kind == WebMessage::FileChosen && !frame->text.empty() && !files.empty()) {
        file = std::move(files.front());
        files.pop_front();
      }
      dispatcher_.Post([this, f = std::move(*frame), file] { Handle(f, file); }, this);
    }
    if (reader.Broken()) {
      base::DebugOutput("The browser helper sent a message that does not fit; it is dropped");
      ::shutdown(fd, SHUT_RDWR);
      break;
    }
  }
  running_.store(false);
}

void HelperWebView::Send(WebMessage kind, uint32_t id, const std::string& text) {
  if (!running_.load()) throw ScriptError(std::string("The browser helper is not running"));
  // WriteAll may need several sends; the lock keeps two threads' frames from mixing.
  std::lock_guard lock(send_mutex_);
  if (!WriteAll(fd_, EncodeWebFrame({kind, id, text}))) {
    throw ScriptError(std::string("The browser helper is gone"));
  }
}

void HelperWebView::Handle(const WebFrame& frame, const std::shared_ptr<base::Fd>& file) {
  switch (frame.kind) {
    case WebMessage::Ready:
      helper_pid_.store(static_cast<pid_t>(frame.id));
      break;
    case WebMessage::BeforeNavigate: {
      bool cancel = false;
      if (OnBeforeNavigate) OnBeforeNavigate(base::FromUtf8(frame.text), cancel);
      try {
        Send(WebMessage::Decision, frame.id, cancel ? "cancel" : "go");
      } catch (const ScriptError&) {
      }
      break;
    }
    case WebMessage::Command: {
      // The page's command links never load: the host only hears of them.
      bool cancel = false;
      if (OnBeforeNavigate) OnBeforeNavigate(base::FromUtf8(frame.text), cancel);
      break;
    }
    case WebMessage::NavigateComplete:
      if (OnNavigateComplete) OnNavigateComplete(base::FromUtf8(frame.text));
      break;
    case WebMessage::ScriptFailed:
      base::DebugOutput("A script in the page failed: " + frame.text);
      break;
    case WebMessage::FileChosen: {
      auto it = choosers_.find(frame.id);
      if (it == choosers_.end()) break;
      // Taken out of the map before it runs, so the callback may start another request.
      auto done = std::move(it->second);
      choosers_.erase(it);
      if (file) {
        done(frame.text, file);
      } else {
        done(std::string(), nullptr);
      }
      break;
    }
    default:
      break;
  }
}

void HelperWebView::Navigate(const base::String& url) {
  try {
    Send(WebMessage::Navigate, 0, base::ToUtf8(url));
  } catch (const ScriptError& e) {
    base::DebugOutput(std::string("Navigation not sent: ") + e.what());
  }
}

void HelperWebView::ExecScript(const base::String& code) {
  // Returning means only that the script was sent; a failure in the page comes back later as
  // ScriptFailed and is just logged.
  Send(WebMessage::ExecScript, 0, base::ToUtf8(code));
}

void HelperWebView::SetUISettings(const TEnhancedWebBrowserUI& ui) {
  DocHostUIInfo info;
  GetHostInfo(ui, info);
  try {
    Send(WebMessage::SetUI, info.dwFlags, ShowsContextMenu(ui) ? "menu" : "");
  } catch (const ScriptError&) {
  }
}

void HelperWebView::Place(uintptr_t owner_window, int left, int top, int width, int height) {
  try {
    Send(WebMessage::Place, 0,
         std::to_string(owner_window) + " " + std::to_string(left) + " " + std::to_string(top) +
             " " + std::to_string(width) + " " + std::to_string(height));
  } catch (const ScriptError&) {
  }
}

void HelperWebView::SetVisible(bool visible) {
  try {
    Send(WebMessage::Show, visible ? 1 : 0, "");
  } catch (const ScriptError&) {
  }
}

void HelperWebView::ChooseFile(const base::String& filter, FileChosen done) {
  uint32_t id = ++next_request_;
  // Registered before sending, so the answer finds it. If sending fails, the callback runs inside
  // this call with no file.
  choosers_[id] = std::move(done);
  try {
    Send(WebMessage::ChooseFile, id, base::ToUtf8(filter));
  } catch (const ScriptError&) {
    auto callback = std::move(choosers_[id]);
    choosers_.erase(id);
    callback(std::string(), nullptr);
  }
}

}  // namespace vt::web
