// A loopback TCP server for tests of what a client does with a server that talks too slowly or
// too much: each connection is handed to `talk` on the server's thread, which writes what it
// likes until the client goes away or the server is destroyed (`Stopped()` then turns true).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string_view>
#include <thread>

namespace vt::test {

class StreamServer {
 public:
  using Talk = std::function<void(StreamServer& server, int fd)>;

  explicit StreamServer(Talk talk) : talk_(std::move(talk)) {
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), len);
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    listen(listen_fd_, 4);
    thread_ = std::thread([this] { Serve(); });
  }
  ~StreamServer() {
    stopped_ = true;
    thread_.join();
    close(listen_fd_);
  }
  StreamServer(const StreamServer&) = delete;
  StreamServer& operator=(const StreamServer&) = delete;

  uint16_t port() const { return port_; }
  bool Stopped() const { return stopped_; }

  // Writes `bytes`; false when the client has gone or the server stops.
  bool Write(int fd, std::string_view bytes) {
    while (!bytes.empty() && !stopped_) {
      const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        bytes.remove_prefix(static_cast<size_t>(n));
      } else if (n < 0 && errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 20);
      } else {
        return false;
      }
    }
    return bytes.empty();
  }
  // Writes `bytes` one at a time with a pause between them, until done or the client has gone.
  bool Trickle(int fd, std::string_view bytes, std::chrono::milliseconds pause) {
    for (char c : bytes) {
      if (!Write(fd, std::string_view(&c, 1))) return false;
      std::this_thread::sleep_for(pause);
    }
    return true;
  }

 private:
  void Serve() {
    while (!stopped_) {
      pollfd p{listen_fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      talk_(*this, fd);
      close(fd);
    }
  }

  Talk talk_;
  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopped_{false};
  std::thread thread_;
};

}  // namespace vt::test
