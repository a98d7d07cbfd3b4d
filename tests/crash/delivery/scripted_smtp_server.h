// A mail server on 127.0.0.1 that answers each command line from a script function, for one
// connection. The answer "" closes the connection, "<silent>" leaves it unanswered. After a 354
// answer the mail text is read up to the line "." and the script is asked about ".". A 220
// answer to STARTTLS starts TLS with the given certificate.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vt::test {

// The constructor starts one thread that runs Serve, and fd_, ssl_ and in_ belong to that thread,
// so they need no lock. What a test reads while the thread runs (lines_, data_, tls_used_, ended_)
// is guarded by mutex_. The script runs on the server's thread too, without the lock held.
class ScriptedSmtpServer {
 public:
  using Script = std::function<std::string(const std::string& line)>;

  explicit ScriptedSmtpServer(Script script, std::string greeting = "220 test ready\r\n",
                              std::string cert = {}, std::string key = {},
                              bool implicit_tls = false)
      : script_(std::move(script)), greeting_(std::move(greeting)) {
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zeroed address leaves the port at 0, so the kernel picks a free one, which getsockname
    // reads back for port().
    bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    listen(listen_fd_, 4);
    if (!cert.empty()) {
      ctx_ = SSL_CTX_new(TLS_server_method());
      SSL_CTX_use_certificate_chain_file(ctx_, cert.c_str());
      SSL_CTX_use_PrivateKey_file(ctx_, key.c_str(), SSL_FILETYPE_PEM);
    }
    implicit_tls_ = implicit_tls;
    // Started last, because Serve reads the listening socket, ctx_ and implicit_tls_ without a
    // lock.
    thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedSmtpServer() {
    // On Linux this wakes the poll in Serve, so a server that no client reached does not hold join
    // for the full 30 seconds. It does not end an accepted connection: there join waits for the
    // client to close or for a read to time out.
    shutdown(listen_fd_, SHUT_RDWR);
    thread_.join();
    close(listen_fd_);
    if (ctx_) SSL_CTX_free(ctx_);
  }

  uint16_t port() const { return port_; }
  // The command lines received, without CR LF.
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  // The mail text as it arrived, before the final ".".
  std::string Data() {
    std::lock_guard<std::mutex> lock(mutex_);
    return data_;
  }
  bool TlsUsed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return tls_used_;
  }
  // Waits until the client has closed or been dropped.
  void WaitForEnd() {
    // The lock is let go during each sleep, otherwise End could not set ended_.
    std::unique_lock<std::mutex> lock(mutex_);
    while (!ended_) {
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      lock.lock();
    }
  }

 private:
  void Serve() {
    pollfd p{listen_fd_, POLLIN, 0};
    if (poll(&p, 1, 30000) <= 0 || !(p.revents & POLLIN)) return End();
    fd_ = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd_ < 0) return End();
    if (implicit_tls_ && !StartTls()) return Finish();
    Write(greeting_);
    std::string line;
    while (ReadLine(line)) {
      Record(line);
      std::string answer = script_(line);
      if (answer.empty()) break;
      if (answer == "<silent>") {
        // These lines are read and dropped without Record, so the connection stays open but they
        // do not show up in Lines().
        std::string ignored;
        while (ReadLine(ignored)) {
        }
        break;
      }
      Write(answer);
      // The 220 goes out in plain text first, since the client starts its handshake on reading it.
      if (line == "STARTTLS" && answer.starts_with("220") && !StartTls()) break;
      if (answer.starts_with("354")) {
        if (!ReadData()) break;
        // The "." is put to the script directly and not recorded, so Lines() does not show it.
        answer = script_(".");
        if (answer.empty()) break;
        Write(answer);
      }
    }
    Finish();
  }
  void Finish() {
    if (ssl_) {
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
    // SSL_set_fd leaves the socket with the caller, so it is closed here in both cases. End comes
    // last: after WaitForEnd the record is complete.
    close(fd_);
    End();
  }
  void End() {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
  }
  void Record(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(line);
  }
  bool StartTls() {
    ssl_ = SSL_new(ctx_);
    SSL_set_fd(ssl_, fd_);
    if (SSL_accept(ssl_) != 1) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    tls_used_ = true;
    return true;
  }
  void Write(const std::string& s) {
    if (ssl_) {
      SSL_write(ssl_, s.data(), static_cast<int>(s.size()));
    } else {
      // MSG_NOSIGNAL turns a write to a client that has gone into an error instead of a SIGPIPE
      // that would kill the test process.
      send(fd_, s.data(), s.size(), MSG_NOSIGNAL);
    }
  }
  bool Fill() {
    char buf[4096];
    pollfd p{fd_, POLLIN, 0};
    // Bytes that TLS has already decrypted are invisible to poll, so with some pending the wait is
    // skipped.
    if (!(ssl_ && SSL_pending(ssl_)) && poll(&p, 1, 20000) <= 0) return false;
    const long n = ssl_ ? SSL_read(ssl_, buf, sizeof buf) : recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return false;
    in_.append(buf, static_cast<size_t>(n));
    return true;
  }
  bool ReadLine(std::string& line) {
    size_t at;
    while ((at = in_.find("\r\n")) == std::string::npos) {
      if (!Fill()) return false;
    }
    // Bytes behind the line stay in in_ for the next call: "a\r\nb" yields "a" with at = 1, erases
    // three characters and leaves "b".
    line = in_.substr(0, at);
    in_.erase(0, at + 2);
    return true;
  }
  bool ReadData() {
    std::string data;
    std::string line;
    while (ReadLine(line)) {
      if (line == ".") {
        std::lock_guard<std::mutex> lock(mutex_);
        data_ = data;
        return true;
      }
      data += line + "\r\n";
    }
    // A text broken off is kept as well, so a test can look at a mail that was cut short.
    std::lock_guard<std::mutex> lock(mutex_);
    data_ = data;
    return false;
  }

  Script script_;
  std::string greeting_;
  int listen_fd_ = -1;
  int fd_ = -1;
  uint16_t port_ = 0;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  bool implicit_tls_ = false;
  std::string in_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::string data_;
  bool tls_used_ = false;
  bool ended_ = false;
};

}  // namespace vt::test
