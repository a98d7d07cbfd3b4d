/*
 * Runs TSmtp against local scripted servers and checks both ends: what the client reports and what
 * the server received. Polite supplies the answers of a willing server, and a test overrides
 * single command lines to bring in the refusal or the dropped connection it is about. Tests that
 * read the server's record keep the client in an inner block, so that its destructor has ended the
 * connection, and then call WaitForEnd before looking at Lines or Data. The helper functions come
 * first and are checked from tables, without a connection.
 */
#include "crash/delivery/smtp_client.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "crash/delivery/scripted_smtp_server.h"
#include "crash/delivery/stream_server.h"
#include "crash/delivery/test_certificate.h"

namespace vt::crash {
namespace {

using vt::test::ScriptedSmtpServer;

// Offers a login but no STARTTLS, so the tests that use it run in plain text.
constexpr const char* kEhloLogin = "250-test.example\r\n250-SIZE 1000\r\n250 AUTH LOGIN PLAIN\r\n";

// A well-behaved server whose EHLO answer is `ehlo`; `overrides` answer whole command lines.
ScriptedSmtpServer::Script Polite(std::string ehlo,
                                  std::map<std::string, std::string> overrides = {}) {
  // The overrides are looked up first and must equal the whole line, address included. Both
  // strings are captured by copy because the script outlives this call and runs on the server's
  // thread. Lines without a case of their own, such as MAIL FROM, RCPT TO, RSET and the "." after
  // the text, get "250 ok".
  return [ehlo, overrides](const std::string& line) -> std::string {
    if (auto it = overrides.find(line); it != overrides.end()) return it->second;
    if (line.starts_with("EHLO")) return ehlo;
    if (line.starts_with("HELO")) return "250 hello\r\n";
    if (line == "AUTH LOGIN") return "334 VXNlcm5hbWU6\r\n";
    if (line == "cmVwb3J0ZXI=") return "334 UGFzc3dvcmQ6\r\n";
    if (line == "czNjcmV0") return "235 ok\r\n";
    if (line == "DATA") return "354 go on\r\n";
    if (line == "QUIT") return "221 bye\r\n";
    return "250 ok\r\n";
  };
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

int TempFileWith(const std::string& bytes) {
  char name[] = "/tmp/vt_attach_XXXXXX";
  const int fd = mkstemp(name);
  // The name goes at once while the open descriptor keeps the file alive, so nothing is left
  // behind even when a test fails. After the write the file position stands at the end, and the
  // descriptor is handed to SendAttachment in that state.
  unlink(name);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  return fd;
}

TEST(SmtpHelpers, PortFollowsTheTransport) {
  // Port 0 means that none was given. Then ssl gives 465, tls together with a login gives 587, and
  // tls or a login alone gives 25. A given port such as 2525 wins over all three flags.
  struct Case {
    uint16_t port;
    bool ssl, tls, login;
    uint16_t want;
  } cases[] = {{0, true, false, false, 465},
               {0, false, true, true, 587},
               {0, false, true, false, 25},
               {0, false, false, true, 25},
               {2525, true, true, true, 2525}};
  for (const auto& c : cases) EXPECT_EQ(SmtpPortFor(c.port, c.ssl, c.tls, c.login), c.want);
}

TEST(SmtpHelpers, ReplyIsCompleteAtItsLastLine) {
  // A reply is complete once a line has a space after its three digits and ends in CR LF. "250-a"
  // announces more lines, "250 ok" still lacks its line end, and "25" is too short for a code.
  struct Case {
    const char* reply;
    bool complete;
  } cases[] = {{"250 ok\r\n", true}, {"250-a\r\n250 b\r\n", true},
               {"250-a\r\n", false}, {"250 ok", false},
               {"25\r\n", false},    {"250-a\r\n250-b\r\n250 c\r\n", true}};
  for (const auto& c : cases) EXPECT_EQ(IsReplyComplete(c.reply), c.complete) << c.reply;
}

TEST(SmtpHelpers, HelloReplyOffers) {
  // Keywords count as whole words in either case: "starttls" is an offer, "STARTTLSX" and "LOGINX"
  // are not. "AUTH=LOGIN" counts like "AUTH LOGIN", and a last line without CR LF is still read.
  struct Case {
    const char* reply;
    bool start_tls, auth_login;
  } cases[] = {{"250-x\r\n250-STARTTLS\r\n250 AUTH LOGIN PLAIN\r\n", true, true},
               {"250-x\r\n250-AUTH=LOGIN\r\n250 starttls\r\n", true, true},
               {"250-x\r\n250-AUTH PLAIN LOGINX\r\n250 SIZE 10\r\n", false, false},
               {"250-STARTTLSX\r\n250 AUTH\r\n", false, false},
               {"250 AUTH LOGIN", false, true},
               {"", false, false}};
  for (const auto& c : cases) {
    const HelloOffers got = ReadHelloReply(c.reply);
    EXPECT_EQ(got.start_tls, c.start_tls) << c.reply;
    EXPECT_EQ(got.auth_login, c.auth_login) << c.reply;
  }
}

TEST(SmtpHelpers, DateAndMessageId) {
  // The argument is in seconds since 1970. 1796697907 is 20795 full days and 9907 seconds, which
  // is 2 h 45 min 7 s into the day. The day of the month has no leading zero.
  EXPECT_EQ(MailDateText(1796697907), "8 Dec 2026 02:45:07 UT");
  const std::string id = MailMessageId(17966979070000000);
  // One character for "<", 15 for the part made from the argument, and 11 for "@qelExcept>".
  EXPECT_EQ(id.size(), 1u + 15 + 11);
  EXPECT_EQ(id.front(), '<');
  EXPECT_TRUE(id.ends_with("@qelExcept>"));
}

// A greeting that never ends, a byte at a time or in bulk: the step ends by its deadline, or
// once the reply passes its cap.
TEST(SmtpClient, EndlessGreetingsFailTheirStep) {
  struct Case {
    const char* name;
    vt::test::StreamServer::Talk talk;
    const char* error;
  };
  const Case cases[] = {
      {"a byte at a time",
       [](vt::test::StreamServer& s, int fd) {
         while (s.Trickle(fd, "220-slow\r\n", std::chrono::milliseconds(20))) {
         }
       },
       "HELO failed (220-slow)"},
      {"in bulk",
       [](vt::test::StreamServer& s, int fd) {
         // Each line has 21 bytes, so the block stops growing at 3121 lines or 65541 bytes. The
         // hyphen after 220 keeps the reply open however many lines arrive.
         std::string lines;
         while (lines.size() < (1 << 16)) lines += "220-too much to say\r\n";
         while (s.Write(fd, lines)) {
         }
       },
       "HELO failed (220-too much to say)"},
  };
  for (const auto& c : cases) {
    vt::test::StreamServer server(c.talk);
    // The pauses of 20 ms are far below the limit of 300 ms, so a time-out that began anew with
    // each byte would not end the slow greeting. The limit has to cover the whole step.
    TSmtp client("127.0.0.1", server.port(), false, false, u"", u"", {},
                 std::chrono::milliseconds(300));
    EXPECT_FALSE(client.Ready()) << c.name;
    // The text quotes one line of the reply without its CR LF, even when thousands of lines came
    // in.
    EXPECT_EQ(client.ErrorText(), c.error) << c.name;
  }
}

TEST(SmtpClient, SendsAWholeMailWithLoginRecipientsAndAttachment) {
  // One refused recipient out of three must not stop the mail, which goes on to the other two.
  ScriptedSmtpServer server(Polite(kEhloLogin, {{"RCPT TO:<b@y.org>", "550 no such user\r\n"}}));
  const std::string file(256, 'x');
  const int fd = TempFileWith(file);
  {
    // No account is given, so the client stays logged out although the server offers a login.
    TSmtp smtp("127.0.0.1", server.port(), false, false, u"", u"", {});
    ASSERT_TRUE(smtp.Ready()) << smtp.ErrorText();
    EXPECT_FALSE(smtp.LoggedIn());
    // The recipient list mixes ";" and "," and has empty entries at its start, middle and end.
    // They are dropped, three addresses remain, and the display name does not reach the RCPT TO
    // line. The body has dots at line starts to exercise the doubling.
    ASSERT_TRUE(smtp.SendHeadAndText(u"qelExcept <me@x.org>",
                                     u"; a@x.org ;b@y.org, , Cé <c@z.org>;", u"Bug report",
                                     u".first\r\nmiddle\r\n.\r\nlast"));
    ASSERT_TRUE(smtp.SendAttachment(fd, 256, nullptr, u"report.TXT"));
    EXPECT_TRUE(smtp.FinishMail());
  }
  close(fd);
  // The client may be gone before the server has recorded its last line, so the lookup of QUIT
  // below has to wait for the server.
  server.WaitForEnd();
  const auto lines = server.Lines();
  for (const char* want : {"MAIL FROM:<me@x.org>", "RCPT TO:<a@x.org>", "RCPT TO:<b@y.org>",
                           "RCPT TO:<c@z.org>", "DATA", "QUIT"}) {
    EXPECT_TRUE(Has(lines, want)) << want;
  }
  EXPECT_FALSE(Has(lines, "AUTH LOGIN"));
  const std::string data = server.Data();
  // The header names the first recipient alone, although three were given.
  EXPECT_TRUE(data.starts_with("To: <a@x.org>\r\n")) << data;
  EXPECT_NE(data.find("Subject: =?ISO-8859-1?Q?Bug=20report?=\r\n"), std::string::npos);
  // Every line that begins with a dot carries a second one on the wire.
  EXPECT_NE(data.find("\r\n\r\n..first\r\nmiddle\r\n..\r\nlast\r\n"), std::string::npos) << data;
  EXPECT_NE(data.find("Content-Type: text/plain; name=\"report.TXT\"\r\n"), std::string::npos);
  size_t lines_of_76 = 0;
  // Starts at the blank line before the encoded file. The first round measures that empty line,
  // with a length of 0. Each later round begins at the CR LF that ended the line before, until a
  // line starting with "-" shows the next boundary.
  for (size_t at = data.find("\r\n\r\neHh4"); at != std::string::npos && at < data.size();) {
    const size_t start = data.find("\r\n", at) + 2;
    const size_t end = data.find("\r\n", start);
    if (end == std::string::npos || data[start] == '-') break;
    EXPECT_LE(end - start, 76u);
    lines_of_76 += end - start == 76;
    at = end;
  }
  EXPECT_EQ(lines_of_76, 4u);  // 256 bytes: 344 characters in lines of 76, 76, 76, 76, 40
  EXPECT_TRUE(data.ends_with("--reportmail_multipart_boundary--\r\n"));
}

TEST(SmtpClient, AnEmptyFileIsAPartWithoutLinesAndAShortFileFailsThePart) {
  ScriptedSmtpServer server(Polite(kEhloLogin));
  const int empty = TempFileWith("");
  const int shorter = TempFileWith("abc");
  {
    TSmtp smtp("127.0.0.1", server.port(), false, false, u"", u"");
    ASSERT_TRUE(smtp.SendHeadAndText(u"me@x.org", u"a@x.org", u"s", u"b"));
    EXPECT_TRUE(smtp.SendAttachment(empty, 0, nullptr, u"empty.bin"));
    // The caller promises 10 bytes but the file holds 3, so the part cannot be completed and the
    // call has to fail.
    EXPECT_FALSE(smtp.SendAttachment(shorter, 10, nullptr, u"short.bin"));
  }
  close(empty);
  close(shorter);
  server.WaitForEnd();
  const std::string data = server.Data();
  // An empty file still gets its part headers and the blank line after them, with the next
  // boundary following directly.
  EXPECT_NE(data.find("filename=\"empty.bin\"\r\n\r\n--reportmail"), std::string::npos) << data;
  EXPECT_EQ(server.Lines().back(), "DATA");  // the cut mail was never ended
}

TEST(SmtpClient, LogsInWhenLoginIsOfferedInEitherSpelling) {
  for (std::string ehlo :
       {std::string(kEhloLogin), std::string("250-x\r\n250-AUTH=LOGIN\r\n250 OK\r\n")}) {
    // A server takes a single connection, so each pass needs a new one.
    ScriptedSmtpServer server(Polite(ehlo));
    TSmtp smtp("127.0.0.1", server.port(), false, false, u"reporter", u"s3cret");
    EXPECT_TRUE(smtp.Ready()) << smtp.ErrorText();
    EXPECT_TRUE(smtp.LoggedIn()) << ehlo;
  }
}

TEST(SmtpClient, NoLoginWithoutTheLoginMechanism) {
  // The second reply offers authentication, but not by LOGIN. Neither case is an error: the client
  // is ready without a login, and the server's record shows that it did not even try.
  for (std::string ehlo : {"250-x\r\n250 SIZE 1\r\n", "250-x\r\n250 AUTH PLAIN CRAM-MD5\r\n"}) {
    ScriptedSmtpServer server(Polite(ehlo));
    {
      TSmtp smtp("127.0.0.1", server.port(), false, false, u"reporter", u"s3cret");
      EXPECT_TRUE(smtp.Ready());
      EXPECT_FALSE(smtp.LoggedIn());
    }
    server.WaitForEnd();
    EXPECT_FALSE(Has(server.Lines(), "AUTH LOGIN"));
  }
}

TEST(SmtpClient, RefusedLoginIsNotReady) {
  // Replaces the 235 that Polite gives at the end of the login with a refusal. A refused login
  // makes the client unusable, unlike a login that was not offered.
  ScriptedSmtpServer server(Polite(kEhloLogin, {{"czNjcmV0", "535 bad\r\n"}}));
  TSmtp smtp("127.0.0.1", server.port(), false, false, u"reporter", u"s3cret");
  EXPECT_FALSE(smtp.Ready());
  EXPECT_EQ(smtp.ErrorText(), "Authentication failed (535 bad)");
}

TEST(SmtpClient, FallsBackToHeloAndReportsARefusedGreeting) {
  // Refuses EHLO but accepts HELO through the general "250 ok", so the client becomes ready only
  // if it tries the second command.
  auto helo_only = [](const std::string& line) -> std::string {
    if (line.starts_with("EHLO")) return "502 what\r\n";
    if (line == "QUIT") return "221 bye\r\n";
    return "250 ok\r\n";
  };
  ScriptedSmtpServer helo(helo_only);
  TSmtp a("127.0.0.1", helo.port(), false, false, u"", u"");
  EXPECT_TRUE(a.Ready());

  // Here the greeting itself is the refusal. The client reports it under the same "HELO failed"
  // text, with the server's line in brackets.
  ScriptedSmtpServer busy(Polite(kEhloLogin), "554 busy, go away\r\n");
  TSmtp b("127.0.0.1", busy.port(), false, false, u"", u"");
  EXPECT_FALSE(b.Ready());
  EXPECT_EQ(b.ErrorText(), "HELO failed (554 busy, go away)");
}

TEST(SmtpClient, AllRecipientsRefusedEndsWithResetAndQuit) {
  // The only recipient is refused, so nobody is left to receive the mail and DATA must not be
  // sent.
  ScriptedSmtpServer server(Polite(kEhloLogin, {{"RCPT TO:<a@x.org>", "550 no\r\n"}}));
  {
    TSmtp smtp("127.0.0.1", server.port(), false, false, u"", u"");
    EXPECT_FALSE(smtp.SendHeadAndText(u"me@x.org", u"a@x.org", u"s", u"b"));
  }
  server.WaitForEnd();
  const auto lines = server.Lines();
  EXPECT_FALSE(Has(lines, "DATA"));
  // Without this check a shorter list would make size() - 2 wrap around and index far outside the
  // vector.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "RSET");
  EXPECT_EQ(lines.back(), "QUIT");
}

TEST(SmtpClient, ServerDroppingAfterTheTextIsAFailure) {
  // The override for "." closes the connection after the whole text has arrived but before any
  // answer to it. Without that answer the client cannot know that the mail was accepted, so
  // FinishMail has to return false.
  ScriptedSmtpServer server(Polite(kEhloLogin, {{".", ""}}));
  TSmtp smtp("127.0.0.1", server.port(), false, false, u"", u"");
  ASSERT_TRUE(smtp.SendHeadAndText(u"me@x.org", u"a@x.org", u"s", u"b"));
  EXPECT_FALSE(smtp.FinishMail());
}

TEST(SmtpClient, ServerDroppingAtAnyCommandIsAFailure) {
  // The empty answer closes the connection at exactly this line, while the commands before it
  // still succeed.
  for (const char* drop : {"MAIL FROM:<me@x.org>", "RCPT TO:<a@x.org>", "DATA"}) {
    ScriptedSmtpServer server(Polite(kEhloLogin, {{drop, ""}}));
    TSmtp smtp("127.0.0.1", server.port(), false, false, u"", u"");
    EXPECT_FALSE(smtp.SendHeadAndText(u"me@x.org", u"a@x.org", u"s", u"b")) << drop;
  }
  // The default 220 greeting is still sent here. The connection closes at the first command line
  // the client sends.
  ScriptedSmtpServer greeting_drop([](const std::string&) { return std::string(); });
  TSmtp smtp("127.0.0.1", greeting_drop.port(), false, false, u"", u"");
  EXPECT_FALSE(smtp.Ready());
}

TEST(SmtpClient, AMailCutShortIsNeverEnded) {
  ScriptedSmtpServer server(Polite(kEhloLogin));
  {
    TSmtp smtp("127.0.0.1", server.port(), false, false, u"", u"");
    // The client goes out of scope without FinishMail. Its destructor must not send the closing
    // ".", or the server would take half a mail for a whole one.
    ASSERT_TRUE(smtp.SendHeadAndText(u"me@x.org", u"a@x.org", u"s", u"b"));
  }
  server.WaitForEnd();
  const auto lines = server.Lines();
  EXPECT_EQ(lines.back(), "DATA");  // no ".", no RSET: the server sees the text broken off
  EXPECT_NE(server.Data().find("Subject:"), std::string::npos);
}

TEST(SmtpClient, ASilentServerFailsWithinTheTimeOut) {
  // The empty greeting sends no bytes, so the client waits for a first line that does not come.
  // That is also why the brackets in the error text are empty.
  ScriptedSmtpServer server([](const std::string&) { return std::string("<silent>"); }, "");
  const auto start = std::chrono::steady_clock::now();
  TSmtp smtp("127.0.0.1", server.port(), false, false, u"", u"");
  EXPECT_FALSE(smtp.Ready());
  EXPECT_EQ(smtp.ErrorText(), "HELO failed ()");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

TEST(SmtpClient, NoConnectionAndUnknownServer) {
  // This server does run. It lends its port to the lookup test further down and is released by the
  // last client.
  ScriptedSmtpServer closed(Polite(kEhloLogin));
  const uint16_t port = closed.port();
  // Holding the port bound keeps other programs from taking it, and since nothing listens there
  // the connection is refused. It is closed after the attempt for that reason.
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr);  // bound, never listening
  socklen_t len = sizeof addr;
  getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len);
  TSmtp refused("127.0.0.1", ntohs(addr.sin_port), false, false, u"", u"");
  close(probe);
  EXPECT_EQ(refused.ErrorText(), "No connection to server");
  // The ending .invalid is reserved, so no real host can have this name.
  TSmtp unknown("no-such-host.invalid", port, false, false, u"", u"");
  EXPECT_TRUE(unknown.ErrorText().starts_with("Server not found (")) << unknown.ErrorText();
  TSmtp wake("127.0.0.1", port, false, false, u"", u"");  // lets the server's thread end
}

// STARTTLS: what the server offers, and what the client does with tls on or off.
constexpr const char* kEhloStartTls = "250-x\r\n250-STARTTLS\r\n250-AUTH LOGIN PLAIN\r\n250 OK\r\n";

TEST(SmtpClient, StartTlsIsUsedWhenAskedAndBeforeEveryLogin) {
  const auto& cert = vt::test::LocalCertificate();
  ASSERT_FALSE(cert.cert.empty());
  // The server offers STARTTLS in all three cases. The client takes it when asked to, and also
  // unasked when a login would follow. With neither it stays in plain text.
  struct Case {
    bool tls;
    std::u16string account;
    bool want_tls;
  } cases[] = {{true, u"", true}, {false, u"reporter", true}, {false, u"", false}};
  for (const auto& c : cases) {
    ScriptedSmtpServer server(Polite(kEhloStartTls, {{"STARTTLS", "220 go ahead\r\n"}}),
                              "220 hi\r\n", cert.cert, cert.key);
    {
      // The last argument passes the server's own certificate as a trusted one. The next test
      // leaves it out, and there the handshake fails.
      TSmtp smtp("127.0.0.1", server.port(), false, c.tls, c.account,
                 c.account.empty() ? u"" : u"s3cret", {cert.cert});
      EXPECT_TRUE(smtp.Ready()) << smtp.ErrorText();
      EXPECT_EQ(smtp.TlsActive(), c.want_tls);
      smtp.FinishMail();
    }
    server.WaitForEnd();
    EXPECT_EQ(server.TlsUsed(), c.want_tls);
    const auto lines = server.Lines();
    const auto auth = std::find(lines.begin(), lines.end(), "AUTH LOGIN");
    const auto starttls = std::find(lines.begin(), lines.end(), "STARTTLS");
    if (auth != lines.end()) {
      // If STARTTLS were missing, starttls would be end() and not less than auth, so the check
      // fails in that case as well.
      EXPECT_LT(starttls, auth);
    }
  }
}

TEST(SmtpClient, AnUntrustedCertificateStopsBeforeTheLogin) {
  const auto& cert = vt::test::LocalCertificate();
  ASSERT_FALSE(cert.cert.empty());
  ScriptedSmtpServer server(Polite(kEhloStartTls, {{"STARTTLS", "220 go ahead\r\n"}}), "220 hi\r\n",
                            cert.cert, cert.key);
  {
    // STARTTLS is accepted, but no trusted certificate is given. The client must give up there
    // instead of sending the account.
    TSmtp smtp("127.0.0.1", server.port(), false, true, u"reporter", u"s3cret");
    EXPECT_FALSE(smtp.Ready());
    EXPECT_EQ(smtp.ErrorText(), "TLS failed");
  }
  server.WaitForEnd();
  EXPECT_FALSE(Has(server.Lines(), "AUTH LOGIN"));
}

TEST(SmtpClient, ImplicitTls) {
  const auto& cert = vt::test::LocalCertificate();
  ASSERT_FALSE(cert.cert.empty());
  // The last argument makes the server start TLS before its greeting. Its EHLO answer still offers
  // STARTTLS, which the client must leave alone because the connection is already encrypted.
  ScriptedSmtpServer server(Polite(kEhloStartTls), "220 hi\r\n", cert.cert, cert.key, true);
  {
    TSmtp smtp("127.0.0.1", server.port(), true, false, u"reporter", u"s3cret", {cert.cert});
    EXPECT_TRUE(smtp.Ready()) << smtp.ErrorText();
    EXPECT_TRUE(smtp.LoggedIn());
    EXPECT_TRUE(smtp.TlsActive());
    // No mail was begun, so there is nothing to end, and this counts as success.
    EXPECT_TRUE(smtp.FinishMail());
  }
  server.WaitForEnd();
  EXPECT_FALSE(Has(server.Lines(), "STARTTLS"));
}

}  // namespace
}  // namespace vt::crash
