#include "platform/win/presenter/presenter_host.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <memory>
#include <string_view>
#include <thread>

#include "base/dispatcher.h"
#include "base/thread_start.h"
#include "platform/win/controls/dialog.h"
#include "platform/win/gtk/gtk_backend.h"

namespace vt::win {

namespace {

int ParseId(std::string_view text) {
  int id = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  return ec == std::errc() && end == text.data() + text.size() && id > 0 ? id : 0;
}

}  // namespace

// Everything of one presenter run; main thread, except the reader.
class PresenterHost {
 public:
  PresenterHost(int fd, const DialogTable& dialogs) : fd_(fd), dialogs_(dialogs) {}

  int Run() {
    if (!Send(Frame{FrameKind::kHello,
                    Fields{{"version", std::to_string(kPresenterVersion)},
                           {"pid", std::to_string(getpid())}}}))
      return 1;
    SetPreDispatchHook([this](MSG& msg) { return DialogKeys(msg); });
    reader_ = base::StartThread("presenter reader", [this] { Read(); });
    RunMessageLoop();
    SetPreDispatchHook(nullptr);
    ::shutdown(fd_, SHUT_RDWR);
    reader_.join();
    base::Dispatcher::Main().ForgetCalls(this);
    gone_ = true;  // the caller has ended or left: nothing more is told
    CloseAll();
    // A dialog may keep more windows than the one it named (a box it replaced): they go with
    // the dialog, and their procedures still look for it, in a table no longer being torn down.
    std::map<int, std::unique_ptr<DialogSession>> ending;
    ending.swap(sessions_);
    ending.clear();
    return 0;
  }

  bool Send(const Frame& frame) {
    if (gone_) return false;
    const std::string bytes = EncodeFrame(frame);
    size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        CallerGone();
        return false;
      }
      sent += static_cast<size_t>(n);
    }
    return !bytes.empty();
  }

 private:
  // The reader thread: whole frames go to the main thread in order; the end of the stream or
  // a broken frame ends the presenter.
  void Read() {
    FrameReader reader;
    char buffer[65536];
    while (true) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      reader.Append(std::string_view(buffer, static_cast<size_t>(n)));
      Frame frame;
      FrameReader::Result r;
      while ((r = reader.Next(&frame)) == FrameReader::Result::kFrame)
        base::Dispatcher::Main().Post([this, f = std::move(frame)] { Handle(f); }, this);
      if (r == FrameReader::Result::kBad) break;
    }
    base::Dispatcher::Main().Post([this] { CallerGone(); }, this);
  }

  void Handle(const Frame& frame) {
    const int id = ParseId(frame.fields.GetOr("id"));
    switch (frame.kind) {
      case FrameKind::kShow:
        return ShowDialog(id, frame.fields);
      case FrameKind::kUpdate:
        if (DialogSession* s = Find(id); s && !s->closed() && s->on_update)
          s->on_update(frame.fields);
        return;
      case FrameKind::kDismiss:
        return Dismiss(id);
      case FrameKind::kEnd:
        return PostQuitMessage(0);
      default:
        // Frames only a presenter sends have no business coming here.
        return CallerGone();
    }
  }

  void ShowDialog(int id, const Fields& request) {
    if (!id || Find(id)) return CallerGone();
    auto it = dialogs_.find(request.GetOr("dialog"));
    auto session = std::make_unique<DialogSession>(*this, id, request);
    DialogSession& s = *session;
    sessions_[id] = std::move(session);
    if (it == dialogs_.end()) {
      s.Close("cancel", Fields{{"error", "no such dialog"}});
      return;
    }
    it->second(s);
    if (!s.closed() && !IsWindow(s.window)) s.Close("cancel");
    if (s.closed() || !s.window) return;
    // The window's end closes the dialog, with "cancel" unless it chose before.
    WNDPROC inner = SetWindowProc(s.window, nullptr);
    SetWindowProc(s.window, [this, id, inner](HWND h, UINT m, WPARAM w, LPARAM l) {
      if (m == WM_NCDESTROY)
        if (DialogSession* d = Find(id); d && !d->closed()) d->Close("cancel");
      return CallWindowProc(inner, h, m, w, l);
    });
  }

  void Dismiss(int id) {
    DialogSession* s = Find(id);
    if (!s) return;
    if (s->on_dismiss)
      s->on_dismiss();
    else if (IsWindow(s->window))
      DestroyWindow(s->window);
    if ((s = Find(id)) && !s->closed()) s->Close("cancel");
  }

  // A dialog's keys go through the dialog manager before its controls see them. Windows the
  // dialog's window owns (the pages of a dialog that shows one window after another) are the
  // dialog's own business.
  bool DialogKeys(MSG& msg) {
    for (auto& [id, s] : sessions_) {
      HWND w = s->window;
      if (s->closed() || !IsWindow(w)) continue;
      const bool inside = msg.hwnd == w || IsChild(w, msg.hwnd);
      if (!inside && GetWindowOwner(GetAncestor(msg.hwnd, GA_ROOT)) != w) continue;
      if (s->on_message && s->on_message(msg)) return true;
      return inside && IsDialogMessage(w, &msg) != FALSE;
    }
    return false;
  }

  DialogSession* Find(int id) {
    auto it = sessions_.find(id);
    return it == sessions_.end() ? nullptr : it->second.get();
  }

  void CallerGone() {
    if (gone_) return;
    gone_ = true;
    PostQuitMessage(0);
  }

  void CloseAll() {
    for (auto& [id, s] : sessions_)
      if (IsWindow(s->window)) DestroyWindow(s->window);
  }

  int fd_;
  const DialogTable& dialogs_;
  std::map<int, std::unique_ptr<DialogSession>> sessions_;
  std::thread reader_;
  bool gone_ = false;
};

void DialogSession::Choose(std::string_view choice, Fields fields) {
  if (closed_) return;
  fields.Set("id", std::to_string(id_));
  fields.Set("choice", std::string(choice));
  host_.Send(Frame{FrameKind::kChoice, std::move(fields)});
}

void DialogSession::Close(std::string_view choice, Fields fields) {
  if (closed_) return;
  closed_ = true;
  fields.Set("id", std::to_string(id_));
  fields.Set("choice", std::string(choice));
  host_.Send(Frame{FrameKind::kClosed, std::move(fields)});
}

std::optional<int> PresenterSocketArgument(int argc, char** argv) {
  if (argc < 2 || !argv[1]) return std::nullopt;
  const std::string_view arg = argv[1];
  if (!arg.starts_with(kPresenterArgument)) return std::nullopt;
  const std::string_view number = arg.substr(kPresenterArgument.size());
  int fd = -1;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), fd);
  if (ec != std::errc() || end != number.data() + number.size() || fd <= 2) return std::nullopt;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return std::nullopt;
  return fd;
}

int ServePresenter(int fd, const DialogTable& dialogs) {
  PresenterHost host(fd, dialogs);
  return host.Run();
}

int RunPresenter(int fd, const DialogTable& dialogs) {
  if (!InstallGtkBackend()) return 1;
  const int code = ServePresenter(fd, dialogs);
  ShutdownWindowSystem();
  close(fd);
  return code;
}

}  // namespace vt::win
