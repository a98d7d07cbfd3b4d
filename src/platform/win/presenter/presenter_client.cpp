/*
 * Starts the presenter child, exchanges frames with it over one stream socket and turns its
 * answers into events. Start spawns the child and passes the socket to Adopt, which returns a
 * client only after the hello. Show then numbers a dialog and enters it in open_, and Next checks
 * incoming frames against that list. Every failure of the connection goes through Lose, which sets
 * fd_ to -1; from then on sends fail and Next reports the open dialogs as cancelled. The
 * destructor ends and reaps the child.
 */
#include "platform/win/presenter/presenter_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>

extern char** environ;

namespace vt::win {

namespace {

using Clock = std::chrono::steady_clock;

// The presenter's end becomes descriptor 3 in the child.
constexpr int kChildSocket = 3;

int RemainingMs(Clock::time_point end) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  // Never negative, because poll takes a negative timeout as a wait without end.
  return static_cast<int>(std::max<long long>(left, 0));
}

pid_t Spawn(const PresenterClient::Options& options, int child_end) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The socket pair is close-on-exec; the copy made here under the agreed number is the one that
  // survives into the new program.
  posix_spawn_file_actions_adddup2(&actions, child_end, kChildSocket);
  // The presenter holds nothing of the failing process: no volume, lock or socket of its
  // stays open (a held instance lock would keep a restarted program from starting).
  posix_spawn_file_actions_addclosefrom_np(&actions, kChildSocket + 1);
  // Whatever the calling thread blocks or ignores, the presenter starts with the defaults.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // The presenter is named as the program is (its windows' class comes from it), even when it
  // is started through /proc/self/exe.
  std::string name = options.executable;
  // Only the name in argv[0] is resolved; the spawn below still uses the given path. When the path
  // is not a link, readlink fails and the path itself stays the name. readlink writes no
  // terminating zero, hence the explicit length.
  char self[4096];
  const ssize_t length = readlink(options.executable.c_str(), self, sizeof self - 1);
  if (length > 0) name.assign(self, size_t(length));
  std::vector<std::string> args = {name,
                                   std::string(kPresenterArgument) + std::to_string(kChildSocket)};
  args.insert(args.end(), options.extra_arguments.begin(), options.extra_arguments.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must not change or go away before
  // posix_spawn returns.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc =
      posix_spawn(&pid, options.executable.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number directly, so zero is success and errno is not consulted.
  return rc == 0 ? pid : -1;
}

// Gives 0 for anything but a whole positive number that fits an int: "12" gives 12, while "12x",
// "-1" and an empty text give 0. Dialog numbers start at 1, so 0 never matches an open one.
int ParseDialog(const Fields& fields) {
  const std::string_view text = fields.GetOr("id");
  int id = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  return ec == std::errc() && end == text.data() + text.size() && id > 0 ? id : 0;
}

}  // namespace

std::unique_ptr<PresenterClient> PresenterClient::Start(const Options& options) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return nullptr;
  if (access(options.executable.c_str(), X_OK) != 0) return nullptr;
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return nullptr;
  const pid_t pid = Spawn(options, fds[1]);
  // With this copy left open, the death of the child would not end the stream, and Receive would
  // never learn of it.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return nullptr;
  }
  return Adopt(fds[0], pid, options.start_timeout_ms, options.send_timeout_ms);
}

std::unique_ptr<PresenterClient> PresenterClient::Adopt(int fd, pid_t pid, int timeout_ms,
                                                        int send_timeout_ms) {
  // From here the client owns the socket and the child, so the null return below also closes the
  // one and reaps the other.
  std::unique_ptr<PresenterClient> client(new PresenterClient(fd, pid));
  // Split into seconds and microseconds: 10500 ms becomes 10 s and 500000 us. Once it runs out,
  // send fails and Send gives the presenter up.
  const timeval send_timeout{send_timeout_ms / 1000, (send_timeout_ms % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send_timeout, sizeof send_timeout);
  Frame hello;
  hello.kind = FrameKind::kEnd;
  // The hello must come first; anything else is a broken presenter.
  if (!client->Receive(&hello, timeout_ms) || hello.kind != FrameKind::kHello) return nullptr;
  return client;
}

PresenterClient::~PresenterClient() {
  if (fd_ >= 0) {
    // The end frame comes before the close, while there is still a socket to carry it. After a
    // loss both are skipped, but the child is still waited for.
    Send(Frame{FrameKind::kEnd, {}});
    close(fd_);
  }
  if (pid_ <= 0) return;
  // A presenter asked to end goes at once; one that does not is not left behind.
  const Clock::time_point end = Clock::now() + std::chrono::seconds(3);
  while (Clock::now() < end) {
    const pid_t done = waitpid(pid_, nullptr, WNOHANG);
    // Any waitpid error except an interruption means there is no child left to wait for.
    if (done == pid_ || (done < 0 && errno != EINTR)) return;
    usleep(10000);
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

// Writes the whole frame or loses the connection: a frame cut off halfway would leave the reader
// unable to find the next one. MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE
// that could end the process.
bool PresenterClient::Send(const Frame& frame) {
  if (fd_ < 0) return false;
  const std::string bytes = EncodeFrame(frame);
  if (bytes.empty()) return false;
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Lose("the presenter stopped reading");
      return false;
    }
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool PresenterClient::Receive(Frame* frame, int timeout_ms) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (fd_ >= 0) {
    // Buffered bytes come first, since one recv may bring several frames and poll would not wake
    // for those already read. After a timeout a partial frame stays in reader_ for the next call.
    switch (reader_.Next(frame)) {
      case FrameReader::Result::kFrame:
        return true;
      case FrameReader::Result::kBad:
        Lose(reader_.error());
        return false;
      case FrameReader::Result::kNeedMore:
        break;
    }
    pollfd p{fd_, POLLIN, 0};
    const int rc = poll(&p, 1, timeout_ms < 0 ? -1 : RemainingMs(end));
    if (rc < 0 && errno == EINTR) continue;
    if (rc == 0) return false;
    char buffer[65536];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Lose("the presenter is gone");
      return false;
    }
    reader_.Append(std::string_view(buffer, static_cast<size_t>(n)));
  }
  return false;
}

void PresenterClient::Lose(std::string why) {
  // The first reason is kept; later calls change nothing. The child is left for the destructor to
  // reap.
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
  error_ = std::move(why);
}

int PresenterClient::Show(std::string_view dialog, const Fields& fields) {
  Frame frame{FrameKind::kShow, fields};
  const int id = next_dialog_++;
  frame.fields.Set("dialog", std::string(dialog));
  frame.fields.Set("id", std::to_string(id));
  if (!Send(frame)) return 0;
  // Entered only after the send succeeded, so a dialog that was never requested is not reported as
  // cancelled. Its answer can't be missed, as frames are matched in Next. A failed send still uses
  // up the number.
  open_.push_back(id);
  return id;
}

bool PresenterClient::Update(int dialog, const Fields& fields) {
  Frame frame{FrameKind::kUpdate, fields};
  frame.fields.Set("id", std::to_string(dialog));
  return Send(frame);
}

// The dialog stays in open_ until the presenter's closed frame arrives through Next.
bool PresenterClient::Dismiss(int dialog) {
  return Send(Frame{FrameKind::kDismiss, Fields{{"id", std::to_string(dialog)}}});
}

PresenterClient::Event PresenterClient::CancelNext() {
  Event e;
  e.kind = Event::Kind::kClosed;
  e.choice = "cancel";
  // Oldest first: with 1 and 2 open, successive calls report 1, 2 and then 0 each time.
  if (!open_.empty()) {
    e.dialog = open_.front();
    open_.erase(open_.begin());
  }
  return e;
}

PresenterClient::Event PresenterClient::Next(int timeout_ms) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    if (fd_ < 0) return CancelNext();
    Frame frame;
    frame.kind = FrameKind::kHello;
    if (!Receive(&frame, timeout_ms < 0 ? -1 : RemainingMs(end))) {
      // Receive fails both on a timeout and on a loss; fd_ tells them apart. A default Event means
      // timeout.
      if (fd_ < 0) return CancelNext();
      return Event{};
    }
    const int dialog = ParseDialog(frame.fields);
    const bool known = std::find(open_.begin(), open_.end(), dialog) != open_.end();
    if ((frame.kind != FrameKind::kChoice && frame.kind != FrameKind::kClosed) || !known) {
      Lose("the presenter sent a frame out of turn");
      // Goes round again, where the lost socket leads to CancelNext.
      continue;
    }
    Event e;
    e.kind = frame.kind == FrameKind::kChoice ? Event::Kind::kChoice : Event::Kind::kClosed;
    e.dialog = dialog;
    // Copied out before the fields are moved away in the next step.
    e.choice = std::string(frame.fields.GetOr("choice"));
    e.fields = std::move(frame.fields);
    // A choice leaves the dialog open, so several may come before its close.
    if (e.kind == Event::Kind::kClosed) std::erase(open_, dialog);
    return e;
  }
}

}  // namespace vt::win
