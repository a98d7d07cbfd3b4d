/*
 * Carries bytes to and from a mail server over a non-blocking IPv4 socket. Connect comes first,
 * StartTls may follow on the same socket, and Send and Receive then take the TLS path whenever
 * ssl_ is set. Every wait goes through WaitFor, which measures against the one deadline_ that
 * BeginStep sets, so a caller starts a step before each exchange. Close releases everything and
 * also runs from the destructor.
 */
#include "crash/delivery/mail_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vt::crash {
namespace {

// A dotted address is taken as it stands; only other names go to getaddrinfo, whose first IPv4
// result is used. This runs before BeginStep, so the lookup does not use up the time-out of
// connecting.
bool ResolveIpv4(const std::string& host, in_addr& out, std::string& error) {
  if (inet_pton(AF_INET, host.c_str(), &out) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &list);
  if (rc != 0 || !list) {
    error = "Server not found (" + std::string(gai_strerror(rc)) + ")";
    return false;
  }
  out = reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr;
  freeaddrinfo(list);
  return true;
}

}  // namespace

MailConnection::~MailConnection() {
  Close();
}

void MailConnection::BeginStep() {
  deadline_ = std::chrono::steady_clock::now() + timeout_;
}

// An error or hang-up on the socket also counts as ready, and the caller's next call on the socket
// then reports it. After a signal the remaining time is worked out anew, so interruptions do not
// stretch the step.
bool MailConnection::WaitFor(short events) {
  pollfd p{fd_, events, 0};
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline_ - std::chrono::steady_clock::now());
    // Less than a millisecond left rounds down to 0 and counts as expired. A negative time must
    // not reach poll, which would wait without end.
    if (left.count() <= 0) return false;
    const int rc = poll(&p, 1, static_cast<int>(left.count()));
    if (rc > 0) return true;
    if (rc == 0 || errno != EINTR) return false;
  }
}

// TLS may have to read in order to write and the other way round, so the wait follows what OpenSSL
// asks for and not the kind of call. The call is repeated with the same arguments, as OpenSSL
// requires.
template <class Call>
int MailConnection::SslRetry(Call call) {
  for (;;) {
    const int rc = call();
    if (rc > 0) return rc;
    const int err = SSL_get_error(ssl_, rc);
    if (err == SSL_ERROR_WANT_READ && WaitFor(POLLIN)) continue;
    if (err == SSL_ERROR_WANT_WRITE && WaitFor(POLLOUT)) continue;
    last_ssl_error_ = err;
    // SSL_get_error also looks at the thread's error queue, so entries left here could distort the
    // result of a later call.
    ERR_clear_error();
    return rc;
  }
}

bool MailConnection::Connect(const std::string& host, uint16_t port, std::string& error) {
  in_addr address{};
  if (!ResolveIpv4(host, address, error)) return false;
  BeginStep();
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) return false;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr = address;
  int rc = connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  int so_error = 0;
  socklen_t len = sizeof so_error;
  // A non-blocking connect normally reports EINPROGRESS. The socket turns writable on success and
  // on failure alike, so only SO_ERROR tells which it was.
  if ((rc != 0 && errno != EINPROGRESS) || (rc != 0 && !WaitFor(POLLOUT)) ||
      getsockopt(fd_, SOL_SOCKET, SO_ERROR, &so_error, &len) != 0 || so_error != 0) {
    error = "No connection to server";
    Close();
    return false;
  }
  return true;
}

bool MailConnection::StartTls(const std::string& host, const MailTrust& trust) {
  if (fd_ < 0 || ssl_) return false;
  ctx_ = SSL_CTX_new(TLS_client_method());
  if (!ctx_) return false;
  SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
  const bool loaded = trust.ca_file.empty() ? SSL_CTX_set_default_verify_paths(ctx_) == 1
                                            : SSL_CTX_load_verify_locations(
                                                  ctx_, trust.ca_file.c_str(), nullptr) == 1;
  ssl_ = SSL_new(ctx_);
  if (!loaded || !ssl_ || SSL_set_fd(ssl_, fd_) != 1) return false;
  in_addr ignored{};
  const bool is_address = inet_pton(AF_INET, host.c_str(), &ignored) == 1;
  // The server name extension carries host names only. An address is instead checked against the
  // IP entries of the certificate.
  if (!is_address) SSL_set_tlsext_host_name(ssl_, host.c_str());
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl_);
  if (is_address ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1
                 : SSL_set1_host(ssl_, host.c_str()) != 1) {
    return false;
  }
  BeginStep();
  if (SslRetry([&] { return SSL_connect(ssl_); }) != 1) {
    // With the session gone, Close sends no close notification after a failed handshake.
    SSL_free(ssl_);
    ssl_ = nullptr;
    return false;
  }
  return true;
}

bool MailConnection::Send(std::string_view bytes) {
  if (fd_ < 0) return false;
  while (!bytes.empty()) {
    long n;
    if (ssl_) {
      n = SslRetry([&] { return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())); });
    } else {
      // MSG_NOSIGNAL turns a connection closed by the server into an error return; otherwise
      // SIGPIPE could end the process.
      n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        if (!WaitFor(POLLOUT)) return false;
        continue;
      }
    }
    if (n < 1) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

MailConnection::Read MailConnection::Receive(std::string& out) {
  if (fd_ < 0) return Read::kFailed;
  char buf[16384];
  long n;
  if (ssl_) {
    n = SslRetry([&] { return SSL_read(ssl_, buf, sizeof buf); });
    // Only the server's TLS close notification counts as a regular end; a connection dropped
    // without it is kFailed.
    if (n <= 0) return last_ssl_error_ == SSL_ERROR_ZERO_RETURN ? Read::kClosed : Read::kFailed;
  } else {
    for (;;) {
      n = recv(fd_, buf, sizeof buf, 0);
      if (n >= 0 || (errno != EAGAIN && errno != EINTR)) break;
      if (!WaitFor(POLLIN)) return Read::kFailed;
    }
    if (n == 0) return Read::kClosed;
    if (n < 0) return Read::kFailed;
  }
  out.append(buf, static_cast<size_t>(n));
  return Read::kData;
}

// Each handle is reset once released, so a second call does nothing. The socket is closed
// separately because SSL_set_fd does not hand it over to OpenSSL.
void MailConnection::Close() {
  if (ssl_) {
    SSL_shutdown(ssl_);
    SSL_free(ssl_);
    ssl_ = nullptr;
  }
  if (ctx_) {
    SSL_CTX_free(ctx_);
    ctx_ = nullptr;
  }
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
}

}  // namespace vt::crash
