// A small HTTP/1.1 server on the loopback interface for tests: it listens on a port the system
// picks, records every request (method, target, headers, body) and answers each from a table
// of replies by target, "404 Not Found" with an HTML page for any other. One connection at a
// time, each closed after its reply. A reply may also stay silent (the connection is held open
// and never answered), close the connection without a word, or be cut (its head announces the
// whole body, half of it is sent). Replies may also be chosen by the request as a whole
// (a remote call's method is in the body).
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/text.h"

namespace vt::test {

struct RecordedRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // values as sent, leading blanks cut
  std::string body;

  // The first header of that name (ASCII case ignored); empty when there is none.
  std::string Header(std::string_view name) const {
    for (const auto& [n, v] : headers) {
      if (base::SameText(std::string_view(n), name)) return v;
    }
    return {};
  }
  bool HasHeader(std::string_view name) const {
    for (const auto& h : headers) {
      if (base::SameText(std::string_view(h.first), name)) return true;
    }
    return false;
  }
};

struct TestReply {
  enum class Kind { Answer, Silent, Close, Cut };
  Kind kind = Kind::Answer;
  int status = 200;
  std::string body;
  std::vector<std::string> headers;  // extra "Name: value" lines

  static TestReply Text(std::string body, int status = 200) {
    return TestReply{Kind::Answer, status, std::move(body), {}};
  }
  static TestReply Redirect(std::string location) {
    return TestReply{Kind::Answer, 302, {}, {"Location: " + location}};
  }
  static TestReply Silent() { return TestReply{Kind::Silent, 0, {}, {}}; }
  static TestReply Close() { return TestReply{Kind::Close, 0, {}, {}}; }
  static TestReply Cut(std::string body) { return TestReply{Kind::Cut, 200, std::move(body), {}}; }
};

class HttpTestServer {
 public:
  // On `port` of the loopback interface, or on one the system picks.
  explicit HttpTestServer(uint16_t port = 0) {
    // Requests to the loopback interface must not go through a proxy the environment names.
    // Set once: a later write could race with a reader in a request still running.
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
      const char* value = std::getenv(name);
      if (!value || std::string(value) != kNoProxy) ::setenv(name, kNoProxy, 1);
    }
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    socklen_t len = sizeof addr;
    if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::listen(listen_fd_, 16) != 0 ||
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        ::pipe2(stop_pipe_, O_CLOEXEC) != 0) {
      throw std::runtime_error("cannot start the test HTTP server");
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }

  ~HttpTestServer() {
    char c = 0;
    (void)!::write(stop_pipe_[1], &c, 1);
    thread_.join();
    for (int fd : held_) ::close(fd);
    ::close(listen_fd_);
    ::close(stop_pipe_[0]);
    ::close(stop_pipe_[1]);
  }
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  int Port() const { return port_; }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string Url(const std::string& target) const { return Base() + target; }

  // Answers requests for `target` (path and query as sent) with `reply`.
  void Route(const std::string& target, TestReply reply) {
    std::lock_guard g(m_);
    routes_[target] = std::move(reply);
  }

  // Answers the requests for which `choose` gives a reply; the table answers the others.
  void RouteBy(std::function<std::optional<TestReply>(const RecordedRequest&)> choose) {
    std::lock_guard g(m_);
    choose_ = std::move(choose);
  }

  std::vector<RecordedRequest> Requests() const {
    std::lock_guard g(m_);
    return requests_;
  }
  // Waits until `count` requests have been recorded; false after `timeout`.
  bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock g(m_);
    return recorded_.wait_for(g, timeout, [&] { return requests_.size() >= count; });
  }

 private:
  static constexpr int kReadTimeoutMs = 5000;
  static constexpr char kNoProxy[] = "127.0.0.1,localhost";

  void Serve() {
    for (;;) {
      pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents) return;
      int conn = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn >= 0) Handle(conn);
    }
  }

  void Handle(int conn) {
    RecordedRequest request;
    if (!ReadRequest(conn, request)) {
      ::close(conn);
      return;
    }
    TestReply reply = Record(std::move(request));
    if (reply.kind == TestReply::Kind::Silent) {
      held_.push_back(conn);
      return;
    }
    if (reply.kind == TestReply::Kind::Answer) SendAll(conn, Format(reply));
    if (reply.kind == TestReply::Kind::Cut) {
      const std::string whole = Format(reply);
      SendAll(conn, whole.substr(0, whole.size() - reply.body.size() / 2));
    }
    ::close(conn);
  }

  TestReply Record(RecordedRequest request) {
    std::lock_guard g(m_);
    auto it = routes_.find(request.target);
    std::optional<TestReply> chosen = choose_ ? choose_(request) : std::nullopt;
    TestReply reply = chosen                  ? *chosen
                      : it != routes_.end() ? it->second
                                            : TestReply::Text("<html><body>Not Found</body></html>", 404);
    requests_.push_back(std::move(request));
    recorded_.notify_all();
    return reply;
  }

  static std::string Format(const TestReply& reply) {
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Status\r\n";
    out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n";
    for (const std::string& h : reply.headers) out += h + "\r\n";
    return out + "\r\n" + reply.body;
  }

  // Appends what has arrived to `data`; false on end, error, time-out or stop.
  bool ReadMore(int conn, std::string& data) {
    pollfd fds[2] = {{conn, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, kReadTimeoutMs) <= 0 || fds[1].revents) return false;
    char buffer[65536];
    ssize_t got = ::read(conn, buffer, sizeof buffer);
    if (got <= 0) return false;
    data.append(buffer, static_cast<size_t>(got));
    return true;
  }

  bool ReadRequest(int conn, RecordedRequest& request) {
    std::string data;
    size_t end;
    while ((end = data.find("\r\n\r\n")) == std::string::npos) {
      if (!ReadMore(conn, data)) return false;
    }
    ParseHead(data.substr(0, end), request);
    size_t length = std::strtoul(request.Header("Content-Length").c_str(), nullptr, 10);
    request.body = data.substr(end + 4);
    while (request.body.size() < length) {
      if (!ReadMore(conn, request.body)) return false;
    }
    return true;
  }

  static void ParseHead(const std::string& head, RecordedRequest& request) {
    size_t line_end = head.find("\r\n");
    std::string first = head.substr(0, line_end);
    size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
    request.method = first.substr(0, sp1);
    request.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    while (line_end != std::string::npos) {
      size_t start = line_end + 2;
      line_end = head.find("\r\n", start);
      std::string line = head.substr(start, line_end - start);
      size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      size_t value = line.find_first_not_of(' ', colon + 1);
      request.headers.emplace_back(line.substr(0, colon),
                                   value == std::string::npos ? "" : line.substr(value));
    }
  }

  static void SendAll(int conn, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
      ssize_t n = ::send(conn, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
  }

  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  int port_ = 0;
  std::vector<int> held_;  // silent connections, closed when the server stops
  std::thread thread_;

  mutable std::mutex m_;
  mutable std::condition_variable recorded_;
  std::map<std::string, TestReply> routes_;
  std::function<std::optional<TestReply>(const RecordedRequest&)> choose_;
  std::vector<RecordedRequest> requests_;
};

// A loopback address on which nothing listens, so that a connection is refused.
inline std::string RefusingUrl(const std::string& target) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + target;
}

}  // namespace vt::test
