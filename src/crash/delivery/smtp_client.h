// A small SMTP client: one object is one connection carrying one mail. The constructor connects
// and runs the dialogue up to the login; the mail goes out as head and text, one part per
// attachment, and the end. Nothing raises: the results and ErrorText tell what went wrong.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "crash/delivery/mail_connection.h"
#include "crash/delivery/send_progress.h"

namespace vt::crash {

// How long one step of the dialogue may take in all: connecting, the TLS handshake, the
// greeting, one command with its reply, one chunk of the mail text.
inline constexpr std::chrono::milliseconds kSmtpTimeout{7000};
inline constexpr std::string_view kMailBoundary = "reportmail_multipart_boundary";

// 0 selects the port: 465 for implicit TLS, 587 for STARTTLS with a login, else 25.
uint16_t SmtpPortFor(uint16_t port, bool ssl, bool tls, bool has_login);
// A reply is complete when its last line has a blank after the three-digit code.
bool IsReplyComplete(std::string_view reply);

// What an EHLO reply offers: STARTTLS, and LOGIN on its first AUTH line ("-" and "=" read as
// blanks, so "250-AUTH=LOGIN" counts).
struct HelloOffers {
  bool start_tls = false;
  bool auth_login = false;
};
HelloOffers ReadHelloReply(std::string_view reply);
// "8 Dec 2026 02:45:07 UT" and "<" + 15 hexadecimal digits + "@qelExcept>" for a time given in
// seconds and 100-ns units since 1970.
std::string MailDateText(int64_t unix_seconds);
std::string MailMessageId(int64_t unix_100ns);

class TSmtp {
 public:
  TSmtp(const std::string& server, uint16_t port, bool ssl, bool tls, std::u16string_view account,
        std::u16string_view password, const MailTrust& trust = {},
        std::chrono::milliseconds step_time = kSmtpTimeout);
  ~TSmtp();
  TSmtp(const TSmtp&) = delete;
  TSmtp& operator=(const TSmtp&) = delete;

  bool Ready() const { return ready_; }
  bool TlsActive() const { return conn_.TlsActive(); }
  bool LoggedIn() const { return logged_in_; }
  const std::string& ErrorText() const { return error_; }

  bool SendHeadAndText(std::u16string_view sender, std::u16string_view recipients,
                       std::u16string_view subject, std::u16string_view body);
  // One Base64 part from the open file `fd` of `size` bytes.
  bool SendAttachment(int fd, uint32_t size, IProgressAlert* progress, std::u16string_view send_as);
  bool FinishMail();

 private:
  bool Connect(uint16_t port, bool ssl, bool tls, bool has_login);
  bool Hello(std::string& reply);
  void Login(std::u16string_view account, std::u16string_view password);
  bool SendText(std::string_view text);
  // Mail text, with every line that begins with "." given a second one.
  bool SendMailText(std::string_view text);
  bool ReadReply(std::string_view code, std::string& reply);
  bool SendCommand(std::string_view command, std::string_view code, std::string& reply);

  std::string server_;
  MailTrust trust_;
  MailConnection conn_;
  bool hello_done_ = false;
  bool ready_ = false;
  bool logged_in_ = false;
  bool data_started_ = false;
  bool mail_ended_ = false;
  bool quit_sent_ = false;
  bool at_line_start_ = true;
  std::string error_;
};

}  // namespace vt::crash
