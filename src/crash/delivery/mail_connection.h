// One TCP connection to a mail server, plain or through TLS (OpenSSL). Its user works in steps
// (connecting, the TLS handshake, one command and its reply, one chunk of mail text); every
// step has one deadline, the time-out from its start, however the server paces its bytes.
// The socket never blocks, so no single read or write can outlast the step. Nothing raises.
#pragma once

#include <openssl/ssl.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace vt::crash {

// How the server's certificate is checked: against the system's store, or against the
// certificates of `ca_file` when it is given.
struct MailTrust {
  std::string ca_file;
};

class MailConnection {
 public:
  enum class Read { kData, kClosed, kFailed };

  explicit MailConnection(std::chrono::milliseconds timeout) : timeout_(timeout) {}
  ~MailConnection();
  MailConnection(const MailConnection&) = delete;
  MailConnection& operator=(const MailConnection&) = delete;

  // The next step's deadline starts now; Connect and StartTls start their own.
  void BeginStep();

  // Resolves `host` (dotted address or name) and connects; the error text tells why not.
  bool Connect(const std::string& host, uint16_t port, std::string& error);
  // The TLS handshake over the open connection, with `host` as the server name sent and as
  // the name the certificate must carry.
  bool StartTls(const std::string& host, const MailTrust& trust);
  bool TlsActive() const { return ssl_ != nullptr; }

  bool Send(std::string_view bytes);
  // Appends what arrives to `out`.
  Read Receive(std::string& out);
  // Sends the TLS close notification (when TLS is on) and closes the socket.
  void Close();

 private:
  // Waits until the socket is ready for `events` or the step's deadline has passed.
  bool WaitFor(short events);
  // Runs an OpenSSL call until it gets through, waiting for what it wants; its last result.
  template <class Call>
  int SslRetry(Call call);

  std::chrono::milliseconds timeout_;
  std::chrono::steady_clock::time_point deadline_{};
  int last_ssl_error_ = 0;
  int fd_ = -1;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
};

}  // namespace vt::crash
