/*
 * Checks how a report is sent: which channels are tried, in what order, and what each is given.
 * Most tests call SendBugReportNow with a fake set of channels that returns preset answers and
 * records the calls. Others use the default channels against local HTTP and SMTP servers. The
 * fixture holds settings with the SMTP client switched on and a temporary folder; tests change
 * these before sending. The last test covers the mailto link by itself.
 */
#include "crash/delivery/report_send.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "base/text.h"
#include "crash/core/qe_attachments.h"
#include "crash/delivery/mail_client.h"
#include "crash/delivery/scripted_smtp_server.h"
#include "support/http_test_server.h"

namespace vt::crash {
namespace {

namespace fs = std::filesystem;

// Channels that answer from a table and record what was asked of them.
class FakeChannels : public ReportChannels {
 public:
  // The answers to give, set by the test before sending. The two numeric ones can express more
  // than success or failure: MAPI's 2 stands for a cancel.
  int http = 0, mapi = 0;
  bool smtp_server = false, smtp_client = false, mailto = false;
  std::vector<std::string> calls;
  MailMessage last_mail;
  // The contents are kept because the files may be deleted as soon as the send is over.
  std::vector<std::string> attachment_texts;

  int Http(const ReportSendSettings&, const HttpReport& r) override {
    http_fields = r.fields;
    return Call("http", http);
  }
  std::vector<std::pair<std::u16string, std::u16string>> http_fields;
  bool SmtpServerMode(const MailMessage& m) override { return Mail("smtp-server", m, smtp_server); }
  bool SmtpClient(const MailMessage& m, const SmtpAccount&) override {
    return Mail("smtp-client", m, smtp_client);
  }
  int Mapi(const MailMessage&, bool) override { return Call("mapi", mapi); }
  bool Mailto(const std::u16string&, const std::u16string&, const std::u16string&) override {
    return Call("mailto", mailto);
  }
  // Failure messages go into the same list as the channel calls, so a test can check that the
  // message came after them.
  void ShowFailure(const std::u16string& text) override {
    Call("failure " + base::ToUtf8(text), 0);
  }
  IProgressAlert& Progress() override { return progress_; }

 private:
  int Call(const std::string& what, int answer) {
    // A background send calls in from another thread. Tests read the list without the lock, so
    // they must join that thread first.
    std::lock_guard<std::mutex> lock(mutex_);
    calls.push_back(what);
    return answer;
  }
  // Reads the attachments at the moment of the call, while temporary ones such as the screenshot
  // still exist, and then records the call like any other channel.
  bool Mail(const std::string& what, const MailMessage& m, bool answer) {
    last_mail = m;
    for (const auto& f : m.files) {
      std::ifstream in(base::ToUtf8(f), std::ios::binary);
      attachment_texts.emplace_back((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    }
    return Call(what, answer) != 0;
  }
  std::mutex mutex_;
  NullProgressAlert progress_;
};

class ReportSendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("vt_send_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The temp subfolder receives files made for the send, apart from the report file, so a test
    // can see that they are cleaned up.
    fs::create_directories(folder_ / "temp");
    s_.mail_addr = u"bugs@example.org";
    // The part between percent signs is filled from the report's header; the report below has the
    // class EBoom, so the subject becomes "Crash: EBoom".
    s_.mail_subject = u"Crash: %exceptClass%";
    s_.mail_body = u"body";
    s_.smtp_client = true;
    s_.smtp.server = "127.0.0.1";
    s_.attach_bug_rep = true;
    s_.bug_rep_file = base::FromUtf8((folder_ / "bugreport.txt").string());
    s_.bug_rep_send_as = u"bugreport.txt";
    s_.send_fail_msg = u"not sent";
    s_.temp_folder = base::FromUtf8((folder_ / "temp").string() + "/");
  }
  void TearDown() override { fs::remove_all(folder_); }
  ReportSendRequest Request() const {
    ReportSendRequest r;
    // The first line has no line break in front, and the text ends without one; the stored form
    // gets its closing breaks on writing.
    r.report = "date/time          : now\r\nexception class    : EBoom\r\nversion            : 1";
    return r;
  }
  fs::path folder_;
  ReportSendSettings s_;
};

// Each row holds the switches, then the answers the channels give, then the expected result and
// calls. The result is 1 for sent, 0 for failed and 2 for cancelled. Rows let a later channel be
// able to succeed where it must not be asked: in the cancel row mailto would answer true, yet the
// calls end with MAPI.
TEST_F(ReportSendTest, ChannelsRunInOrderUntilOneSucceeds) {
  struct Case {
    const char* name;
    bool http, server_mode, client, mapi, mailto, hidden;
    int http_answer, mapi_answer;
    bool server_answer, client_answer, mailto_answer;
    int result;
    std::vector<std::string> calls;
  } cases[] = {
      {"client sends",
       false,
       false,
       true,
       true,
       true,
       false,
       0,
       0,
       false,
       true,
       false,
       1,
       {"smtp-client"}},
      {"http first", true, false, true, false, false, false, 1, 0, false, true, false, 1, {"http"}},
      {"server mode instead of client",
       false,
       true,
       true,
       false,
       false,
       false,
       0,
       0,
       false,
       true,
       false,
       0,
       {"smtp-server", "failure not sent"}},
      {"mapi cancel ends it",
       false,
       false,
       true,
       true,
       true,
       false,
       0,
       2,
       false,
       false,
       true,
       2,
       {"smtp-client", "mapi"}},
      {"mailto last",
       false,
       false,
       true,
       true,
       true,
       false,
       0,
       0,
       false,
       false,
       true,
       1,
       {"smtp-client", "mapi", "mailto"}},
      {"hidden: no mailto, no message",
       false,
       false,
       true,
       false,
       true,
       true,
       0,
       0,
       false,
       false,
       true,
       0,
       {"smtp-client"}},
  };
  for (const auto& c : cases) {
    // Each row changes a copy, so its switches do not carry over into the next.
    ReportSendSettings s = s_;
    s.http = c.http;
    s.http_server = u"http://127.0.0.1/";
    s.smtp_server_mode = c.server_mode;
    s.smtp_client = c.client;
    s.mapi = c.mapi;
    s.mailto = c.mailto;
    auto channels = std::make_shared<FakeChannels>();
    channels->http = c.http_answer;
    channels->mapi = c.mapi_answer;
    channels->smtp_server = c.server_answer;
    channels->smtp_client = c.client_answer;
    channels->mailto = c.mailto_answer;
    ReportSendRequest request = Request();
    request.hidden = c.hidden;
    EXPECT_EQ(SendBugReportNow(request, s, channels), c.result) << c.name;
    // Comparing the whole list also catches a channel asked too often or in the wrong order, and a
    // failure message that should not appear when hidden.
    EXPECT_EQ(channels->calls, c.calls) << c.name;
  }
}

TEST_F(ReportSendTest, TheMailCarriesTheReportTheScreenshotAndTheExtraFiles) {
  // The report file already holds an earlier report, so the attachment shows whether the whole
  // file was sent or just the new report.
  std::ofstream(folder_ / "bugreport.txt", std::ios::binary)
      << "date/time          : earlier\r\n\r\n";
  std::ofstream(folder_ / "extra.log") << "extra";
  s_.attach_bug_rep_file = true;
  s_.del_bug_rep_file = true;
  s_.scr_shot_depth = 102400;
  s_.scr_shot_send_as = u"screenShot.png";
  s_.add_attachs = std::make_shared<TIQEAttachments>();
  s_.add_attachs->Add(base::FromUtf8((folder_ / "extra.log").string()), u"extra.log");
  auto channels = std::make_shared<FakeChannels>();
  channels->smtp_client = true;
  ReportSendRequest request = Request();
  int png_mode = -1;
  // Stands in for the screen capture: it notes the mode and writes a small file at the path it is
  // given, which is then attached like a real image.
  request.write_screenshot = [&](const std::string& path, int mode) {
    png_mode = mode;
    std::ofstream(path) << "png";
    return true;
  };
  EXPECT_EQ(SendBugReportNow(request, s_, channels), 1);
  // The depth setting of 102400 has to reach the callback as mode 3.
  EXPECT_EQ(png_mode, 3);
  EXPECT_EQ(base::ToUtf8(channels->last_mail.subject), "Crash: EBoom");
  // No sender was set in the fixture, so the recipient's address is used with a program name in
  // front.
  EXPECT_EQ(channels->last_mail.sender, u"qelExcept <bugs@example.org>");
  // The order is fixed: report, screenshot, then the extra files. The texts checked below rely on
  // the same indexes.
  const std::vector<std::u16string> names = {u"bugreport.txt", u"screenShot.png", u"extra.log"};
  EXPECT_EQ(channels->last_mail.send_as, names);
  ASSERT_EQ(channels->attachment_texts.size(), 3u);
  // The new report was added to the file before the mail was built, so the attachment holds both,
  // each closed by two line breaks.
  EXPECT_EQ(channels->attachment_texts[0],
            "date/time          : earlier\r\n\r\n" + request.report + "\r\n\r\n");
  EXPECT_EQ(channels->attachment_texts[1], "png");
  EXPECT_FALSE(fs::exists(folder_ / "temp/screenShot.png"));  // gone once sent
  EXPECT_FALSE(fs::exists(folder_ / "bugreport.txt"));        // sent, so deleted
}

TEST_F(ReportSendTest, ThreadedSendRunsInTheBackground) {
  auto channels = std::make_shared<FakeChannels>();
  channels->smtp_client = true;
  ReportSendRequest request = Request();
  request.background = true;
  std::thread thread;
  // In the background, 1 says that the send was started, not that it succeeded. The caller gets
  // the thread and has to join it.
  EXPECT_EQ(SendBugReportNow(request, s_, channels, &thread), 1);
  ASSERT_TRUE(thread.joinable());
  thread.join();
  EXPECT_EQ(channels->calls, std::vector<std::string>{"smtp-client"});
  request.report.clear();
  // An empty report is turned down before a thread is started, so there is nothing to join.
  EXPECT_EQ(SendBugReportNow(request, s_, channels, &thread), 0);
  EXPECT_FALSE(thread.joinable());
}

// A send that fails is told in the failure box, also from the background; never when hidden.
TEST_F(ReportSendTest, AFailedSendIsToldInTheFailureBox) {
  struct Case {
    bool background, hidden;
    std::vector<std::u16string> told;
  };
  const Case cases[] = {{false, false, {u"The report could not be sent."}},
                        {true, false, {u"The report could not be sent."}},
                        {true, true, {}}};
  for (const auto& c : cases) {
    // The server greets with a 554 refusal, so the SMTP client fails at once and the other
    // channels are off.
    vt::test::ScriptedSmtpServer server([](const std::string&) { return std::string(); },
                                    "554 no service here\r\n");
    s_.smtp.port = server.port();
    s_.send_fail_msg = u"The report could not be sent.";
    std::vector<std::u16string> told;
    // The callback takes the place of the message box and may run on the background thread; the
    // list it fills must outlive that thread.
    auto channels = DefaultReportChannels(s_.texts, nullptr,
                                          [&](const std::u16string& text) { told.push_back(text); });
    ReportSendRequest request = Request();
    request.background = c.background;
    request.hidden = c.hidden;
    std::thread thread;
    // The same refusal gives 0 in the foreground but 1 in the background, where the failure
    // becomes known only after the call has returned.
    EXPECT_EQ(SendBugReportNow(request, s_, channels, &thread), c.background ? 1 : 0);
    if (thread.joinable()) thread.join();
    // Read after the join, when the background thread can no longer add to the list.
    EXPECT_EQ(told, c.told) << c.background << c.hidden;
  }
}

TEST_F(ReportSendTest, TheUploadCarriesTheFieldsAndTheReport) {
  vt::test::HttpTestServer server;
  server.Route("/upload.php", vt::test::TestReply::Text("ok"));
  s_.http = true;
  s_.http_upload = true;
  // With mail switched off, a result of 1 can come from the upload alone.
  s_.smtp_client = false;
  s_.http_server = u"http://127.0.0.1/upload.php";
  s_.http_port = static_cast<uint16_t>(server.Port());
  s_.add_fields = {{u"Product", u"Vell Tarvik"}};
  EXPECT_EQ(SendBugReportNow(Request(), s_, DefaultReportChannels(s_.texts)), 1);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string& body = requests[0].body;
  // The added field goes out beside the mail subject and sender, with the placeholder already
  // filled in, and the report travels as a file part under its send-as name.
  for (const std::string want :
       {"name=\"Product\"", "Vell Tarvik", "name=\"MailSubject\"", "Crash: EBoom",
        "name=\"MailFrom\"", "name=\"BugReport\"; filename=\"bugreport.txt\"",
        "exception class    : EBoom"}) {
    EXPECT_NE(body.find(want), std::string::npos) << want;
  }
  EXPECT_EQ(requests[0].Header("From"), "<bugs@example.org>");
}

TEST_F(ReportSendTest, TheTrackerSwitchedOnIsCalled) {
  struct Case {
    // A pointer to member lets the table name the switch itself, so one loop can turn on a
    // different tracker in each round.
    bool ReportSendSettings::*tracker;
    std::string target;
  };
  const Case cases[] = {{&ReportSendSettings::bugzilla, "/bugs/xmlrpc.cgi"},
                        {&ReportSendSettings::mantis, "/bugs/api/soap/mantisconnect.php"}};
  for (const auto& c : cases) {
    vt::test::HttpTestServer server;
    ReportSendSettings s = s_;
    s.http = true;
    s.smtp_client = false;
    s.*c.tracker = true;
    s.http_server = u"http://127.0.0.1/bugs";
    s.http_port = static_cast<uint16_t>(server.Port());
    // The tracker answers nothing it knows: the send fails after its first call.
    EXPECT_EQ(SendBugReportNow(Request(), s, DefaultReportChannels(s.texts)), 0);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Each tracker adds its own script to the configured address: "/bugs" becomes
    // "/bugs/xmlrpc.cgi" for Bugzilla. The single request shows that just the chosen tracker was
    // called.
    EXPECT_EQ(requests[0].target, c.target);
    EXPECT_EQ(requests[0].Header("Content-Type"), "text/xml");
  }
}

TEST(MailClient, LinkIsEscapedAndCutBetweenEscapes) {
  // The address list is normalised first, so "; " becomes a comma, escaped as %2C. The text is
  // escaped as UTF-8 bytes, which turns "Ä" into %C3%84.
  EXPECT_EQ(MailtoLink(u"a@x.org; b@y.org", u"Bug report", u"line 1\r\nÄ"),
            "mailto:a@x.org%2Cb@y.org?subject=Bug%20report&body=line%201%0D%0A%C3%84");
  // The link is exactly six characters long and the limit is six, so nothing is cut.
  EXPECT_EQ(CutMailtoLink("abc%20", 6), "abc%20");
  // Five characters would end in "%2", half an escape, so the cut moves back to before the percent
  // sign.
  EXPECT_EQ(CutMailtoLink("abc%20d", 5), "abc");
  EXPECT_EQ(CutMailtoLink("abc%20d", 4), "abc");
  // Here the fifth character is the percent sign itself, which must go as well, leaving four.
  EXPECT_EQ(CutMailtoLink("abcd%20", 5), "abcd");
  EXPECT_EQ(CutMailtoLink("abcdef", 4), "abcd");
}

}  // namespace
}  // namespace vt::crash
