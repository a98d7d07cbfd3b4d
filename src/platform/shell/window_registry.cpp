#include "platform/shell/window_registry.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "base/fd.h"
#include "base/file_uri.h"
#include "base/thread.h"
#include "platform/shell/error.h"
#include "platform/shell/local_socket.h"
#include "platform/shell/marker_lock.h"
#include "platform/shell/runtime_folder.h"

namespace vt::shell {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRequestTime = std::chrono::seconds(2);
constexpr auto kAnswerTime = std::chrono::seconds(5);

// The name's bytes with everything but letters, digits, '.' and '_' as "%" and two hex digits,
// so that class and title never run into each other or leave the folder.
std::string Escaped(base::StringView text) {
  return base::PercentEncoded(base::ToUtf8(text), "._");
}

std::string PathOf(const WindowName& name, const char* extension) {
  return PrivateRuntimeFolder() + "/" + Escaped(name.class_name) + "-" + Escaped(name.title) +
         extension;
}

}  // namespace

// Named, not unnamed: WindowRegistration::Impl, a type every unit may name, holds a Listener.
namespace registration {

// Serves the registered socket: one connection at a time, each bounded in time and size.
class Listener : public base::TThread {
 public:
  Listener(base::Fd socket, WindowRegistration::Handler handler, PeerCheck check)
      : socket_(std::move(socket)), handler_(std::move(handler)), check_(std::move(check)) {
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
      throw Error(base::WithOsError("Cannot make the registry's wake-up pipe", errno));
  }
  ~Listener() override {
    if (Started()) {
      Terminate();
      WaitFor();
    }
    ::close(wake_[0]);
    ::close(wake_[1]);
  }

 protected:
  void Execute() override {
    while (!Terminated()) {
      pollfd fds[2] = {{socket_.get(), POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if (fds[1].revents) return;
      int conn = ::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC);
      if (conn >= 0) Serve(base::Fd(conn));
    }
  }
  void TerminatedSet() override { (void)!::write(wake_[1], "x", 1); }

 private:
  void Serve(base::Fd conn) {
    Deadline deadline = Clock::now() + kRequestTime;
    std::optional<PeerCredentials> peer = PeerOf(conn.get());
    if (!peer || !check_(*peer)) return Answer(conn, false);
    std::string header(kRequestHeaderSize, '\0');
    if (!ReadFully(conn.get(), header.data(), header.size(), deadline, wake_[0])) return;
    std::optional<RequestHeader> h = DecodeRequestHeader(header);
    if (!h) return Answer(conn, false);
    WindowRequest request{h->kind, h->data, std::string(h->length, '\0')};
    if (!ReadFully(conn.get(), request.bytes.data(), request.bytes.size(), deadline, wake_[0]))
      return;  // cut short: nothing of it is handed on
    Queue([handler = handler_, request = std::move(request)] { handler(request); });
    Answer(conn, true);
  }
  static void Answer(const base::Fd& conn, bool taken) {
    WriteFully(conn.get(), std::string_view(taken ? "\1" : "\0", 1), Clock::now() + kRequestTime);
  }

  base::Fd socket_;
  WindowRegistration::Handler handler_;
  PeerCheck check_;
  int wake_[2] = {-1, -1};
};

}  // namespace registration

struct WindowRegistration::Impl {
  base::Fd lock;
  std::string socket_path;
  std::unique_ptr<registration::Listener> listener;
};

bool SameEffectiveUser(const PeerCredentials& peer) {
  return peer.uid == ::geteuid();
}

WindowRegistration::WindowRegistration(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WindowRegistration::~WindowRegistration() {
  impl_->listener.reset();
  // The socket is still ours while the lock is held; it goes before the name is given up.
  ::unlink(impl_->socket_path.c_str());
}

std::unique_ptr<WindowRegistration> WindowRegistration::Claim(const WindowName& name,
                                                              Handler handler, PeerCheck check) {
  std::string lock_path = PathOf(name, ".lock");
  std::string socket_path = PathOf(name, ".sock");
  sockaddr_un addr = SocketAddress(socket_path);
  base::Fd lock = OpenLockFile(lock_path);
  if (lock.get() < 0)
    throw Error(base::WithOsError("Cannot open the registry lock " + lock_path, errno));
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return nullptr;
    throw Error(base::WithOsError("Cannot lock " + lock_path, errno));
  }
  ::unlink(socket_path.c_str());  // left by a program that died
  base::Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // The socket is the user's alone (bind leaves it to the umask), as everything else the program
  // keeps in its folders; it is private before anyone can connect.
  if (socket.get() < 0 || ::bind(socket.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) ||
      ::chmod(socket_path.c_str(), 0600) != 0 || ::listen(socket.get(), 16) != 0)
    throw Error(base::WithOsError("Cannot register the window at " + socket_path, errno));
  auto impl = std::unique_ptr<Impl>(new Impl{std::move(lock), socket_path, nullptr});
  impl->listener = std::make_unique<registration::Listener>(std::move(socket), std::move(handler),
                                                            std::move(check));
  impl->listener->Start();
  return std::unique_ptr<WindowRegistration>(new WindowRegistration(std::move(impl)));
}

namespace {

// A connection to the registered socket; waits while the name is claimed but not yet served.
base::Fd Connect(const std::string& path, Deadline deadline) {
  sockaddr_un addr = SocketAddress(path);
  for (;;) {
    base::Fd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (s.get() < 0) return s;
    if (::connect(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return s;
    bool not_yet = errno == ENOENT || errno == ECONNREFUSED || errno == EAGAIN;
    if (!not_yet || Clock::now() >= deadline) return base::Fd(-1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

bool SendWindowRequest(const WindowName& name, const WindowRequest& request, PeerCheck check,
                       int wait_ms) {
  if (request.bytes.size() > kMaxRequestBytes) return false;
  base::Fd conn = [&] {
    try {
      return Connect(PathOf(name, ".sock"), Clock::now() + std::chrono::milliseconds(wait_ms));
    } catch (const Error&) {  // no private folder, or a path too long for a socket
      return base::Fd(-1);
    }
  }();
  if (conn.get() < 0) return false;
  std::optional<PeerCredentials> peer = PeerOf(conn.get());
  if (!peer || !check(*peer)) return false;
  if (!WriteFully(conn.get(), EncodeRequest(request), Clock::now() + kAnswerTime)) return false;
  char answer = 0;
  return ReadFully(conn.get(), &answer, 1, Clock::now() + kAnswerTime) && answer == 1;
}

}  // namespace vt::shell
