/*
 * Carries one SMTP dialogue over a MailConnection, from connecting to closing. The constructor
 * connects, says hello, switches to TLS and logs in where needed, and leaves ready_ set if mail
 * may follow. The mail then has to go out in order: SendHeadAndText, SendAttachment for each file,
 * FinishMail. Commands pass through SendCommand, which pairs SendText with ReadReply, while mail
 * content passes through SendMailText for the doubling of dots. The flags data_started_,
 * mail_ended_ and quit_sent_ record how far the dialogue got, and the destructor chooses by them
 * between an orderly goodbye and an abrupt close.
 */
#include "crash/delivery/smtp_client.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "base/text.h"
#include "crash/core/base64.h"
#include "crash/core/qel_strings.h"
#include "crash/delivery/mail_address.h"
#include "crash/delivery/mail_mime.h"

namespace vt::crash {
namespace {

// A reply longer than this is not a mail server talking.
constexpr size_t kMaxReply = 64 * 1024;
// SendText starts a new step for each piece of this size, so a long mail is limited by stalls and
// not by its total length.
constexpr size_t kChunk = 1024;
constexpr size_t kBase64Line = 76;
// 57 is a multiple of 3, so a full chunk encodes without padding: 3420 bytes become 4560
// characters. Chunks encoded one by one therefore join into one valid stream, with padding
// possible only after the last.
constexpr size_t kFileChunk = 57 * 60;  // Base64 of it is 60 whole lines of 76 characters

std::string FirstLine(std::string_view reply) {
  const size_t lf = reply.find('\n');
  return StrippedA(reply.substr(0, lf));
}

size_t FindNoCase(std::string_view text, std::string_view sub) {
  const auto at = std::search(text.begin(), text.end(), sub.begin(), sub.end(),
                              [](char a, char b) { return FoldChar(a) == FoldChar(b); });
  return at == text.end() ? std::string_view::npos : static_cast<size_t>(at - text.begin());
}

bool ContainsNoCase(std::string_view text, std::string_view sub) {
  return FindNoCase(text, sub) != std::string_view::npos;
}

// The buffer starts zeroed and its last byte is withheld from gethostname, so even a truncated
// name ends in a zero. A failed call or an empty name falls back to localhost, because EHLO needs
// an argument.
std::string HelloName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
  return name;
}

// CR LF line ends throughout: a lone CR or LF becomes CR LF.
std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      // The LF of a CR LF pair is skipped here, or the pair would come out as two line ends.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Each line, the last one included, ends in CR LF, so a boundary can follow directly. 80
// characters of Base64 give a line of 76 and a line of 4.
std::string WrappedBase64(std::string_view bytes) {
  const std::string flat =
      Base64EncodeBuf(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  std::string out;
  for (size_t i = 0; i < flat.size(); i += kBase64Line) {
    out.append(flat, i, kBase64Line);
    out += "\r\n";
  }
  return out;
}

std::string EncodedWord(std::u16string_view text) {
  if (NeedsWideText(text)) return "=?UTF-8?B?" + Base64EncodeStr(base::ToUtf8(text)) + "?=";
  return "=?ISO-8859-1?Q?" + EscapeBytes(AnsiText(text), QWordEscapes(), '=') + "?=";
}

std::string AttachmentName(std::u16string_view name) {
  if (NeedsWideText(name)) return "=?UTF-8?B?" + Base64EncodeStr(base::ToUtf8(name)) + "?=";
  return AnsiText(name);
}

int64_t NowUnix100ns() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100;
}

}  // namespace

// The order of the tests decides: a given port beats everything, and ssl beats tls. With tls but
// no login the port stays 25.
uint16_t SmtpPortFor(uint16_t port, bool ssl, bool tls, bool has_login) {
  if (port) return port;
  if (ssl) return 465;
  if (tls && has_login) return 587;
  return 25;
}

// The lines "250-SIZE" and "250 HELP" together are complete, since the last has its blank at index
// 3; after "250-SIZE" alone ReadReply goes on receiving. The final CR LF is cut off first so that
// rfind finds the one before the last line.
bool IsReplyComplete(std::string_view reply) {
  if (reply.size() <= 2 || !reply.ends_with("\r\n")) return false;
  const std::string_view body = reply.substr(0, reply.size() - 2);
  const size_t crlf = body.rfind("\r\n");
  const std::string_view last = crlf == std::string_view::npos ? body : body.substr(crlf + 2);
  return last.size() >= 4 && last[3] == ' ';
}

HelloOffers ReadHelloReply(std::string_view reply) {
  HelloOffers offers;
  offers.start_tls =
      ContainsNoCase(reply, "250-STARTTLS\r\n") || ContainsNoCase(reply, "250 STARTTLS\r\n");
  // The CR LF put in front lets the search for a line start match the first line too.
  // "250-AUTH=PLAIN LOGIN" turns into "250 AUTH PLAIN LOGIN", and the blank added later lets LOGIN
  // match as a whole word even at the end of its line.
  std::string mechanisms = "\r\n" + std::string(reply);
  std::replace(mechanisms.begin(), mechanisms.end(), '-', ' ');
  std::replace(mechanisms.begin(), mechanisms.end(), '=', ' ');
  const size_t at = FindNoCase(mechanisms, "\r\n250 AUTH");
  if (at == std::string::npos) return offers;
  const size_t start = at + 2;
  const size_t end = mechanisms.find("\r\n", start);
  offers.auth_login = ContainsNoCase(mechanisms.substr(start, end - start) + " ", " LOGIN ");
  return offers;
}

// The month table keeps the names English, where strftime would follow the locale. tm_mon counts
// from 0 and tm_year from 1900, so 0 seconds gives "1 Jan 1970 00:00:00 UT".
std::string MailDateText(int64_t unix_seconds) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const time_t t = static_cast<time_t>(unix_seconds);
  tm u{};
  gmtime_r(&t, &u);
  char out[64];
  std::snprintf(out, sizeof out, "%d %s %d %02d:%02d:%02d UT", u.tm_mday, kMonths[u.tm_mon],
                u.tm_year + 1900, u.tm_hour, u.tm_min, u.tm_sec);
  return out;
}

std::string MailMessageId(int64_t unix_100ns) {
  // 100-ns units since 1601, as the identifiers have always been counted.
  const uint64_t since_1601 = static_cast<uint64_t>(unix_100ns) + 116444736000000000ull;
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llX", static_cast<unsigned long long>(since_1601));
  // The bracket overwrites the first of 16 digits, which is zero for counts below 2^60. An input
  // of 0 gives 019DB1DED53E8000, so only the leading zero is lost.
  digits[0] = '<';
  return std::string(digits) + "@qelExcept>";
}

TSmtp::TSmtp(const std::string& server, uint16_t port, bool ssl, bool tls,
             std::u16string_view account, std::u16string_view password, const MailTrust& trust,
             std::chrono::milliseconds step_time)
    : server_(server), trust_(trust), conn_(step_time) {
  const bool has_login = !account.empty() || !password.empty();
  if (!Connect(port, ssl, tls, has_login)) return;
  std::string reply;
  if (!Hello(reply)) return;
  // STARTTLS is used when asked for, and always before a login when the server offers it: the
  // account and password never go out in clear text to a server that can protect them.
  const bool start_tls_offered = !ssl && ReadHelloReply(reply).start_tls;
  if (start_tls_offered && (tls || has_login)) {
    if (!SendCommand("STARTTLS", "220", reply) || !conn_.StartTls(server_, trust_)) {
      error_ = "TLS failed";
      return;
    }
    // The hello is repeated because offers made before TLS no longer count. reply now holds the
    // new offers, and the login below is decided by them.
    if (!SendCommand("EHLO " + HelloName(), "250", reply) &&
        !SendCommand("HELO " + HelloName(), "250", reply)) {
      error_ = "2nd HELO failed (" + FirstLine(reply) + ")";
      return;
    }
  }
  ready_ = true;
  if (has_login && ReadHelloReply(reply).auth_login) Login(account, password);
}

bool TSmtp::Connect(uint16_t port, bool ssl, bool tls, bool has_login) {
  if (!conn_.Connect(server_, SmtpPortFor(port, ssl, tls, has_login), error_)) return false;
  // Implicit TLS comes before the first byte of SMTP, so the handshake has to precede the greeting
  // that Hello waits for.
  if (ssl && !conn_.StartTls(server_, trust_)) {
    error_ = "SSL failed";
    return false;
  }
  return true;
}

bool TSmtp::Hello(std::string& reply) {
  const std::string name = HelloName();
  // The greeting answers no command, so no SendText has started a step for it.
  conn_.BeginStep();
  if (!ReadReply("220", reply) ||
      (!SendCommand("EHLO " + name, "250", reply) && !SendCommand("HELO " + name, "250", reply))) {
    error_ = "HELO failed (" + FirstLine(reply) + ")";
    return false;
  }
  hello_done_ = true;
  return true;
}

void TSmtp::Login(std::u16string_view account, std::u16string_view password) {
  std::string reply;
  // The chain stops at the first unexpected answer and so leaves it in reply for the error text.
  // ready_ is overwritten, which makes a refused login block SendHeadAndText.
  ready_ = SendCommand("AUTH LOGIN", "334", reply) &&
           SendCommand(Base64EncodeStr(base::ToUtf8(account)), "334", reply) &&
           SendCommand(Base64EncodeStr(base::ToUtf8(password)), "235", reply);
  logged_in_ = ready_;
  if (!ready_) error_ = "Authentication failed (" + FirstLine(reply) + ")";
}

bool TSmtp::SendText(std::string_view text) {
  for (size_t i = 0; i < text.size(); i += kChunk) {
    conn_.BeginStep();  // a command's reply belongs to the step of its last chunk
    if (!conn_.Send(text.substr(i, kChunk))) return false;
  }
  return true;
}

// at_line_start_ outlives the call, so a dot is doubled even when the line end before it closed
// the previous piece. The lone dot that ends the mail must go through SendCommand, since this
// method would double it.
bool TSmtp::SendMailText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (at_line_start_ && c == '.') out.push_back('.');
    out.push_back(c);
    at_line_start_ = c == '\n';
  }
  return SendText(out);
}

// Receives until the reply is complete, as a multi-line answer may arrive in pieces. A complete
// reply with another code gives false but stays in reply, so callers can quote it.
bool TSmtp::ReadReply(std::string_view code, std::string& reply) {
  reply.clear();
  for (;;) {
    switch (conn_.Receive(reply)) {
      case MailConnection::Read::kData:
        if (reply.size() > kMaxReply) return false;
        if (IsReplyComplete(reply)) return reply.starts_with(code);
        break;
      case MailConnection::Read::kClosed:
        // Only the answer to QUIT may be the end of the connection.
        return quit_sent_ && reply.empty();
      case MailConnection::Read::kFailed:
        return false;
    }
  }
}

bool TSmtp::SendCommand(std::string_view command, std::string_view code, std::string& reply) {
  reply.clear();
  return SendText(std::string(command) + "\r\n") && ReadReply(code, reply);
}

// SMTP requires the order MAIL, RCPT, DATA. A refused recipient is passed over and the mail goes
// on if at least one was accepted: three addresses with one refusal leave accepted at 2.
bool TSmtp::SendHeadAndText(std::u16string_view sender, std::u16string_view recipients,
                            std::u16string_view subject, std::u16string_view body) {
  if (!ready_) return false;
  std::string reply;
  if (!SendCommand("MAIL FROM:" + EncodeMailAddress(sender, false), "250", reply)) return false;
  std::u16string list(recipients);
  const int count = CountMailAddresses(list);
  int accepted = 0;
  for (int i = 0; i < count; ++i) {
    const std::string to = EncodeMailAddress(MailAddressAt(list, i), false);
    accepted += SendCommand("RCPT TO:" + to, "250", reply);
  }
  if (!accepted || !SendCommand("DATA", "354", reply)) return false;
  // From here on the server takes what it receives as mail text, so no command may be sent until
  // FinishMail has ended the mail.
  data_started_ = true;
  at_line_start_ = true;
  const bool wide = NeedsWideText(body);
  const std::string text = wide ? WrappedBase64(base::ToUtf8(body)) : WithCrLf(AnsiText(body));
  int64_t now = NowUnix100ns();
  std::string head;
  head += "To: " + EncodeMailAddress(MailAddressAt(list, 0), true) + "\r\n";
  head += "From: " + EncodeMailAddress(sender, true) + "\r\n";
  head += "Subject: " + EncodedWord(subject) + "\r\n";
  head += "Date: " + MailDateText(now / 10000000) + "\r\n";
  head += "Message-ID: " + MailMessageId(now) + "\r\n";
  head += "MIME-Version: 1.0\r\n";
  head += "Content-Type: multipart/mixed; boundary=\"" + std::string(kMailBoundary) + "\"\r\n";
  head += "\r\nThis is a multi-part message in MIME format.\r\n\r\n";
  head += "--" + std::string(kMailBoundary) + "\r\n";
  head += std::string("Content-Type: text/plain; charset=\"") + (wide ? "utf-8" : "iso-8859-1") +
          "\"\r\n";
  head += std::string("Content-Transfer-Encoding: ") + (wide ? "base64" : "8bit") + "\r\n\r\n";
  head += text;
  // The next boundary has to begin a line, so a body without a final line end, an empty one
  // included, gets one here.
  if (!text.ends_with("\r\n")) head += "\r\n";
  return SendMailText(head);
}

bool TSmtp::SendAttachment(int fd, uint32_t size, IProgressAlert* progress,
                           std::u16string_view send_as) {
  if (!data_started_ || mail_ended_) return false;
  const std::string name = AttachmentName(send_as);
  std::string head = "--" + std::string(kMailBoundary) + "\r\n";
  head += "Content-Type: " + base::ToUtf8(MimeTypeOfFile(send_as)) + "; name=\"" + name + "\"\r\n";
  head += "Content-Transfer-Encoding: base64\r\n";
  head += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n\r\n";
  // Rewound because in server mode the same descriptor is sent again for each recipient.
  bool ok = lseek(fd, 0, SEEK_SET) == 0 && SendMailText(head);
  std::string chunk(kFileChunk, '\0');
  uint32_t left = size;
  while (ok && left > 0) {
    const size_t want = std::min<size_t>(left, kFileChunk);
    size_t got = 0;
    // read may return less than asked, and a chunk cut short would put padding in the middle of
    // the Base64. A file that ends before size bytes fails the part; bytes beyond size are not
    // sent.
    while (got < want) {
      const ssize_t n = read(fd, chunk.data() + got, want - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (got < want) {
      SendMailText("\r\n");
      ok = false;
      break;
    }
    ok = SendMailText(WrappedBase64(std::string_view(chunk.data(), got)));
    left -= static_cast<uint32_t>(got);
    // Widened to 64 bits because the product with 1000 leaves 32 bits from about 4.3 million bytes
    // on. With 3420 of 13680 bytes sent the position is 250.
    if (progress) progress->MoveTo(static_cast<int>((uint64_t(size - left) * 1000) / size));
  }
  if (progress) progress->NextArea();
  return ok;
}

bool TSmtp::FinishMail() {
  bool ok = true;
  std::string reply;
  if (data_started_ && !mail_ended_) {
    mail_ended_ = true;
    ok = SendMailText("--" + std::string(kMailBoundary) + "--\r\n") &&
         SendCommand(".", "250", reply);
  }
  if (hello_done_ && !quit_sent_) {
    // Set before the command, because ReadReply accepts a closed connection as an answer only once
    // this flag is set. QUIT stands left of the && so that it is sent even when ending the mail
    // failed.
    quit_sent_ = true;
    ok = SendCommand("QUIT", "221", reply) && ok;
  }
  return ok;
}

TSmtp::~TSmtp() {
  // A mail cut short is never ended with ".": closing the connection in the middle of the text
  // makes the server drop it, so a mail with parts missing is never delivered.
  if (data_started_ && !mail_ended_) {
    conn_.Close();
    return;
  }
  std::string reply;
  // Applies when no mail text was begun. RSET drops a sender or recipients already taken, and QUIT
  // follows only if the server confirmed that; after FinishMail only the closing is left.
  if (hello_done_ && !quit_sent_) {
    if (SendCommand("RSET", "250", reply)) {
      quit_sent_ = true;
      SendCommand("QUIT", "221", reply);
    }
  }
  conn_.Close();
}

}  // namespace vt::crash
