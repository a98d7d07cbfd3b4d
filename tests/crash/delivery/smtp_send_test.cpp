/*
 * Checks the sending of a whole mail through SendMailViaSmtp, and in one test a whole bug report
 * through SendBugReportNow. Two tests deliver to a Python mail server in a child process, which
 * leaves each mail as a JSON file that Receiver waits for and parses. The other two use a lookup
 * function that finds nothing and the scripted server. RecordingProgress stands in for the
 * progress window and logs the calls it gets, so two tests can compare the areas, their weights
 * and their order.
 */
#include "crash/delivery/smtp_send.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "base/text.h"
#include "crash/core/base64.h"
#include "crash/delivery/report_send.h"
#include "crash/delivery/scripted_smtp_server.h"
#include "crash/delivery/test_certificate.h"

namespace vt::crash {
namespace {

namespace fs = std::filesystem;

// Records what the send does with its progress window.
class RecordingProgress : public IProgressAlert {
 public:
  void RemoveAllAreas() override { events.push_back("clear"); }
  void AppendArea(const std::u16string& text, int weight) override {
    events.push_back("area " + base::ToUtf8(text) + " " + std::to_string(weight));
  }
  void NextArea() override { events.push_back("next"); }
  void SelectArea(int index) override { events.push_back("select " + std::to_string(index)); }
  // Positions are kept out of events and just the last one is stored, so the expected lists do not
  // depend on how many steps a transfer takes.
  void MoveTo(int position) override { last_position = position; }
  void Dismiss() override { events.push_back("dismiss"); }
  std::vector<std::string> events;
  int last_position = -1;
};

// Each text is different, so an "area" event shows which phase added it.
const SendProgressTexts kTexts{u"prep", u"mx", u"conn", u"mail", u"att", u"final"};

// The real mail server of the tests (aiosmtpd), running until the object goes.
class Receiver {
 public:
  Receiver() {
    char pattern[] = "/tmp/vt_mail_XXXXXX";
    out_ = mkdtemp(pattern);
    const auto& cert = vt::test::LocalCertificate();
    // Without the variable the script is looked up from the current directory, so the test then
    // has to run in the source root.
    const char* source = std::getenv("VT_SOURCE_DIR");
    const std::string script =
        std::string(source ? source : ".") + "/tests/crash/delivery/smtp_receiver.py";
    int in[2], out[2];
    // The flag closes the original pipe ends in the child at exec, while the copies made by dup2
    // stay open. Otherwise the child would hold the writing end of its own input and not see that
    // input end. If a pipe fails, port_ stays 0, which the tests check.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      execl("/usr/bin/python3", "python3", script.c_str(), out_.c_str(), cert.cert.c_str(),
            cert.key.c_str(), static_cast<char*>(nullptr));
      // Reached when python3 could not be started. _exit leaves without running the parent's exit
      // handlers or flushing its buffers a second time.
      _exit(127);
    }
    close(in[0]);
    // With this end still open here, the read below would hang if the child died before printing
    // its port.
    close(out[1]);
    input_ = in[1];
    FILE* from = fdopen(out[0], "r");
    int port = 0;
    // Blocks until the server has printed its port, so the constructor returns with the port known
    // or, if the child failed, still 0.
    if (from && std::fscanf(from, "port %d", &port) == 1) port_ = static_cast<uint16_t>(port);
    if (from) std::fclose(from);
  }
  ~Receiver() {
    // Has to come before waitpid, which would otherwise wait for a server that is itself waiting
    // for input. The folder goes last, when the child can no longer write to it.
    if (input_ >= 0) close(input_);  // the server stops at the end of its input
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    fs::remove_all(out_);
  }
  uint16_t port() const { return port_; }
  nlohmann::json Mail(int n) const {
    const fs::path path = fs::path(out_) / ("mail-" + std::to_string(n) + ".json");
    // The file may appear after the send has returned, so this waits up to 500 times 10 ms, or 5
    // seconds. If it does not come the result is a null value, which the is_object checks catch.
    for (int i = 0; i < 500 && !fs::exists(path); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(path);
    return in ? nlohmann::json::parse(in) : nlohmann::json();
  }

 private:
  std::string out_;
  pid_t pid_ = -1;
  int input_ = -1;
  uint16_t port_ = 0;
};

std::string WriteFile(const fs::path& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // its path is handed out.
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

TEST(SmtpSend, ARealServerReceivesTheReportAndItsAttachments) {
  const auto& cert = vt::test::LocalCertificate();
  ASSERT_FALSE(cert.cert.empty());
  Receiver receiver;
  ASSERT_NE(receiver.port(), 0);
  // The process id keeps test runs at the same time out of each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("vt_send_" + std::to_string(getpid()));
  fs::create_directories(folder);
  // Holds a character outside ASCII, a line that starts with a dot, a line that is just a dot and
  // one of 5000 characters. All must arrive byte for byte.
  const std::string report =
      "date/time          : 2026-12-12\r\nexception message  : Zugriff verweigert – 0x0\r\n"
      ".hidden line\r\n.\r\n" +
      std::string(5000, 'r') + "\r\n";
  std::string png(100000, '\0');
  // The fixed seed gives the same bytes on each run. They are not a real picture, so the type
  // image/png expected below has to come from the file name.
  std::mt19937 random(7);
  for (char& c : png) c = static_cast<char>(random());
  MailMessage mail;
  mail.sender = u"qelExcept <reporter@example.org>";
  mail.recipients = u"Bugs <bugs@example.org>; second@example.org";
  mail.subject = u"Crash in Vell Tarvik ✓";
  mail.body = u"See the attached report.\r\n.\r\nEnd.";
  // The third file is not created. It must be left out without failing the mail, which makes three
  // parts below: the body and two files.
  mail.files = {base::FromUtf8(WriteFile(folder / "bugreport.txt", report)),
                base::FromUtf8(WriteFile(folder / "shot.png", png)),
                base::FromUtf8((folder / "missing.zip").string())};
  mail.send_as = {u"bugreport.txt", u"screenShot.png", u"missing.zip"};
  SmtpAccount smtp{"127.0.0.1", u"reporter", u"s3cret", receiver.port(), false, true, {cert.cert}};
  RecordingProgress progress;
  EXPECT_TRUE(SendMailViaSmtp(mail, smtp, progress, kTexts));
  fs::remove_all(folder);

  const auto got = receiver.Mail(1);
  ASSERT_TRUE(got.is_object());
  EXPECT_TRUE(got["tls"].get<bool>());
  EXPECT_TRUE(got["auth"].get<bool>());
  EXPECT_EQ(got["mail_from"], "reporter@example.org");
  EXPECT_EQ(got["rcpt_tos"], nlohmann::json({"bugs@example.org", "second@example.org"}));
  EXPECT_EQ(got["subject"], "Crash in Vell Tarvik ✓");
  // Both recipients are in the envelope above, but the header shows the first alone.
  EXPECT_EQ(got["to"], "Bugs <bugs@example.org>");
  EXPECT_TRUE(got["defects"].empty()) << got["defects"];
  const auto& parts = got["parts"];
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0]["content_type"], "text/plain");
  EXPECT_EQ(*Base64DecodeStr(parts[0]["base64"].get<std::string>()),
            "See the attached report.\r\n.\r\nEnd.");
  EXPECT_EQ(parts[1]["filename"], "bugreport.txt");
  EXPECT_EQ(parts[1]["content_type"], "text/plain");
  EXPECT_EQ(*Base64DecodeStr(parts[1]["base64"].get<std::string>()), report);
  EXPECT_EQ(parts[2]["filename"], "screenShot.png");
  EXPECT_EQ(parts[2]["content_type"], "image/png");
  EXPECT_EQ(*Base64DecodeStr(parts[2]["base64"].get<std::string>()), png);

  // There is no mx area because the server is given by name, and none for the missing file. An
  // attachment weighs its size in bytes shifted right by 4, so 100000 gives 6250. Six areas need
  // five "next" steps.
  const std::vector<std::string> areas = {"clear",
                                          "area prep 500",
                                          "area conn 500",
                                          "area mail 100",
                                          "area att " + std::to_string(report.size() >> 4),
                                          "area att 6250",
                                          "area final 1000",
                                          "next",
                                          "next",
                                          "next",
                                          "next",
                                          "next",
                                          "dismiss"};
  EXPECT_EQ(progress.events, areas);
  EXPECT_EQ(progress.last_position, 1000);
}

TEST(SmtpSend, AReportSentThroughTheRealChannelsArrivesWithItsFiles) {
  const auto& cert = vt::test::LocalCertificate();
  ASSERT_FALSE(cert.cert.empty());
  Receiver receiver;
  ASSERT_NE(receiver.port(), 0);
  const fs::path folder =
      fs::temp_directory_path() / ("vt_report_send_" + std::to_string(getpid()));
  fs::create_directories(folder / "temp");
  ReportSendSettings s;
  s.mail_addr = u"bugs@example.org";
  // Both placeholders are filled from the report text: the line "exception class" yields the
  // subject, and "exception message" the body.
  s.mail_subject = u"Crash: %exceptClass%";
  s.mail_body = u"%exceptMsg%";
  s.smtp_client = true;
  s.smtp = {"127.0.0.1", u"reporter", u"s3cret", receiver.port(), false, true, {cert.cert}};
  s.attach_bug_rep = true;
  s.bug_rep_file = base::FromUtf8((folder / "bugreport.txt").string());
  s.bug_rep_send_as = u"bugreport.txt";
  s.scr_shot_send_as = u"screenShot.png";
  s.temp_folder = base::FromUtf8((folder / "temp").string() + "/");
  ReportSendRequest request;
  request.report =
      "date/time          : now\r\nexception class    : EAccessViolation\r\n"
      "exception message  : Access violation\r\n";
  // Stands in for the screen capture, so the test needs no display. It writes four bytes to the
  // path it is given and reports success.
  request.write_screenshot = [](const std::string& path, int) {
    std::ofstream(path, std::ios::binary) << "\x89PNG";
    return true;
  };
  EXPECT_EQ(SendBugReportNow(request, s, DefaultReportChannels(s.texts)), 1);
  fs::remove_all(folder);
  const auto got = receiver.Mail(1);
  ASSERT_TRUE(got.is_object());
  EXPECT_EQ(got["subject"], "Crash: EAccessViolation");
  const auto& parts = got["parts"];
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(*Base64DecodeStr(parts[0]["base64"].get<std::string>()), "Access violation");
  EXPECT_EQ(parts[1]["filename"], "bugreport.txt");
  // The test does not write bugreport.txt itself. The attached text comes from request.report,
  // with two line ends added behind it.
  EXPECT_EQ(*Base64DecodeStr(parts[1]["base64"].get<std::string>()), request.report + "\r\n\r\n");
  EXPECT_EQ(parts[2]["filename"], "screenShot.png");
}

TEST(SmtpSend, ServerModeLooksUpEachRecipientWithItsOwnAreas) {
  // Static because the lookup function below captures nothing. It is cleared for the case that the
  // test is repeated in the same process.
  static std::vector<std::string> asked;
  asked.clear();
  MailMessage mail{u"", u"a@x.org; b@y.org", u"s", u"b", {}, {}};
  // With the server name empty, the send asks the lookup function for a server for each recipient
  // in turn.
  SmtpAccount smtp{"", u"", u"", 0, false, false, {}};
  RecordingProgress progress;
  EXPECT_FALSE(SendMailViaSmtp(mail, smtp, progress, kTexts, [](const std::string& to) {
    asked.push_back(to);
    return std::string();  // no mail exchanger found
  }));
  EXPECT_EQ(asked, (std::vector<std::string>{"a@x.org", "b@y.org"}));
  // The prep area appears once, while mx, conn, mail and final are added for each of the two
  // recipients. Even with both lookups failing, the window is dismissed at the end.
  const std::vector<std::string> want = {
      "clear",           "area prep 500", "area mx 500", "area conn 500",  "area mail 100",
      "area final 1000", "next",          "area mx 500", "area conn 5000", "area mail 100",
      "area final 1000", "next",          "select 6",    "next",           "select 11",
      "dismiss"};
  EXPECT_EQ(progress.events, want);
}

TEST(SmtpSend, NothingIsSentWhenNoNamedFileOpens) {
  vt::test::ScriptedSmtpServer server([](const std::string& line) {
    return std::string(line == "DATA"   ? "354 go\r\n"
                       : line == "QUIT" ? "221 bye\r\n"
                                        : "250 ok\r\n");
  });
  // The only named file cannot be opened. In the first test one missing file of three was passed
  // over, but with none left the send must fail.
  MailMessage mail{u"a@x.org", u"b@x.org", u"s", u"b", {u"/nonexistent/file.txt"}, {u"f.txt"}};
  SmtpAccount smtp{"127.0.0.1", u"", u"", server.port(), false, false, {}};
  RecordingProgress progress;
  // This has to return before connecting, or it would use up the one connection that the second
  // mail needs.
  EXPECT_FALSE(SendMailViaSmtp(mail, smtp, progress, kTexts));
  EXPECT_EQ(progress.events.back(), "dismiss");
  // The server serves one connection: it is still free for a mail without attachments.
  MailMessage empty{u"a@x.org", u"b@x.org", u"s", u"b", {}, {}};
  RecordingProgress ignored;
  EXPECT_TRUE(SendMailViaSmtp(empty, smtp, ignored, kTexts));
}

}  // namespace
}  // namespace vt::crash
