// The failing process's side of the exception box and of the progress alert, against a
// scripted presenter on the other end of a socket pair: the frames it is sent are read back,
// and its answers are queued before the client reads them, so everything runs on one thread.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <chrono>
#include <map>
#include <stdexcept>
#include <thread>
#include <utility>

#include "crash/core/fake_system_facts.h"
#include "crash/core/fake_thread_source.h"
#include "crash/core/qe_exception.h"
#include "crash/ui/exception_box_client.h"
#include "crash/ui/exception_box_dialog.h"
#include "crash/ui/message_box_client.h"
#include "crash/ui/progress_alert_client.h"

namespace vt::crash {
namespace {

using win::Fields;
using win::Frame;
using win::FrameKind;

// The presenter's end: says hello, answers what the test queues, hands back what it was sent.
class ScriptedPresenter {
 public:
  ScriptedPresenter() {
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd_);
    Send(FrameKind::kHello, Fields{{"version", "1"}, {"pid", "1"}});
    client_ = win::PresenterClient::Adopt(std::exchange(fd_[0], -1), 0, 2000);
  }
  ~ScriptedPresenter() {
    client_.reset();
    if (fd_[1] >= 0) close(fd_[1]);
  }
  win::PresenterClient& client() { return *client_; }

  void Send(FrameKind kind, Fields fields) {
    const std::string bytes = win::EncodeFrame(Frame{kind, std::move(fields)});
    ASSERT_EQ(write(fd_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void Choose(int dialog, const char* choice) {
    Send(FrameKind::kChoice, Fields{{"id", std::to_string(dialog)}, {"choice", choice}});
  }
  void Close(int dialog, const char* choice) {
    Send(FrameKind::kClosed, Fields{{"id", std::to_string(dialog)}, {"choice", choice}});
  }
  // The presenter stops talking; it still reads.
  void GoQuiet() { shutdown(fd_[1], SHUT_WR); }

  // Every frame the client sent so far.
  std::vector<Frame> Received() {
    std::vector<Frame> out;
    char buffer[65536];
    pollfd p{fd_[1], POLLIN, 0};
    while (poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
      const ssize_t n = read(fd_[1], buffer, sizeof buffer);
      if (n <= 0) break;
      reader_.Append(std::string_view(buffer, static_cast<size_t>(n)));
    }
    Frame f;
    while (reader_.Next(&f) == win::FrameReader::Result::kFrame) out.push_back(std::move(f));
    return out;
  }

 private:
  int fd_[2] = {-1, -1};
  std::unique_ptr<win::PresenterClient> client_;
  win::FrameReader reader_;
};

class BoxClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    threads.threads = {test::Info(1)};
    creation.object = DescribeException(std::make_exception_ptr(std::runtime_error("disk full")));
    creation.thread_id = 1;
    creation.dont_complete_yet = true;  // the sections keep their placeholders
  }
  std::shared_ptr<TIQEException> Make() {
    auto e = TIQEException::Create(creation, ReportSources{&facts, &threads, nullptr});
    e->SetTitleBar(u"Vell Tarvik: %exceptClass%");
    return e;
  }
  static std::map<std::string, std::string> Settings(const Fields& f) {
    std::map<std::string, std::string> out;
    for (const auto& [name, value] : f.items())
      if (!name.starts_with("header.") && !name.starts_with("section.") && name != "bug_report")
        out[name] = value;
    return out;
  }

  test::FakeSystemFacts facts;
  test::FakeThreadSource threads;
  ExceptionCreation creation;
};

// The settings' defaults in each shape of the box, and the message as shown.
TEST_F(BoxClientTest, DescribesTheFailureInTheRequest) {
  const std::map<std::string, std::string> common = {
      {"SendBtnVis", "1"}, {"SaveBtnVis", "0"}, {"PrintBtnVis", "0"}, {"ShowBtnVis", "1"},
      {"ContinueBtnVis", "1"}, {"RestartBtnVis", "1"}, {"CloseBtnVis", "1"},
      {"SendBtnTxt", "send bug report"}, {"SaveBtnTxt", "save bug report"},
      {"PrintBtnTxt", "print bug report"}, {"ShowBtnTxt", "show bug report"},
      {"ContinueBtnTxt", "continue application"}, {"RestartBtnTxt", "restart application"},
      {"CloseBtnTxt", "close application"}, {"OkBtnTxt", "&OK"}, {"DetailsBtnTxt", "&Details"},
      {"AutoShowBugRep", "0"}, {"AutoContinue", "0"}, {"UglyBtns", "0"}, {"FocusedBtn", "0"},
      {"AutoDelay", "60"}, {"auto_close", "0"}, {"auto_restart", "0"}, {"can_continue", "1"}};
  struct Case {
    int mode;
    const char* shown_mode;
    const char* title;
    const char* message;
  } cases[] = {
      {0, "0", "Vell Tarvik: std::runtime_error", "An error occurred in the application."},
      {1, "0", "Vell Tarvik: std::runtime_error", "An error occurred in the application."},
      {2, "2", "velltarvik", "disk full."},
      {3, "3", "velltarvik", "disk full."},
  };
  for (const Case& c : cases) {
    BoxClientOptions options;
    options.program_name = u"velltarvik";
    const Fields f = ExceptionBoxFields(*Make(), c.mode, options);
    auto expected = common;
    expected["mode"] = c.shown_mode;
    expected["title"] = c.title;
    expected["message"] = c.message;
    expected["exception_message"] = "disk full.";  // what Ctrl+C copies
    EXPECT_EQ(Settings(f), expected) << "mode " << c.mode;
  }
}

// The exception's own values go in once: a message that holds a placeholder keeps it as text.
TEST_F(BoxClientTest, PutsTheExceptionsValuesIntoTheMessageOnce) {
  creation.object = DescribeException(std::make_exception_ptr(std::runtime_error("bad %exceptClass% name")));
  auto e = Make();
  e->SetExceptMsg(u"%exceptClass%: %exceptMsg%");
  EXPECT_EQ(ExceptionBoxFields(*e, 0, {}).GetOr("message"), "std::runtime_error: bad %exceptClass% name.");
  creation.kind = 1;  // a freeze shows the frozen text in every shape
  creation.object.reset();
  auto frozen = Make();
  frozen->SetFrozenMsg(u"Frozen since %exceptMsg%");
  EXPECT_EQ(ExceptionBoxFields(*frozen, 3, {}).GetOr("message"), "Frozen since The application seems to be frozen.");
}

// The automatic close and restart follow the remembered exception times; a failure that cannot
// go on says so; the link's address is passed on.
TEST_F(BoxClientTest, AsksTheAutomaticActionRule) {
  creation.may_continue = false;
  auto e = Make();
  e->SetAutoClose(5);
  e->SetAutoRestart(1);
  BoxClientOptions options;
  options.link_url = "https://example.org/crash";
  Fields f = ExceptionBoxFields(*e, 0, options);
  EXPECT_EQ(f.GetOr("auto_close"), "0");  // fewer than ten exceptions
  EXPECT_EQ(f.GetOr("auto_restart"), "1");
  EXPECT_EQ(f.GetOr("can_continue"), "0");
  EXPECT_EQ(f.GetOr("link_url"), "https://example.org/crash");
  const uint64_t now = SecondsSince1601();
  options.history.fill(now);
  EXPECT_EQ(ExceptionBoxFields(*e, 0, options).GetOr("auto_close"), "1");
}

// The report in the request is the exception's: each header field as "name TAB value", each
// section, and the whole text.
TEST_F(BoxClientTest, CarriesTheReport) {
  auto e = Make();
  const Fields f = ExceptionBoxFields(*e, 0, {});
  TIQEFields& header = e->GetBugReportHeaderFields();
  ASSERT_GT(header.ItemCount(), 3);
  for (int i = 0; i < header.ItemCount(); ++i)
    EXPECT_EQ(f.GetOr("header." + std::to_string(i)),
              base::ToUtf8(header.Items(i)) + "\t" + base::ToUtf8(header.Contents(header.Items(i))));
  EXPECT_FALSE(f.Get("header." + std::to_string(header.ItemCount())));
  TIQEFields& sections = e->BuildReportSections();
  ASSERT_GT(sections.ItemCount(), 0);
  EXPECT_EQ(f.GetOr("section.0.title"), base::ToUtf8(sections.Items(0)));
  EXPECT_EQ(f.GetOr("section.0.text"), base::ToUtf8(sections.Contents(sections.Items(0))));
  EXPECT_EQ(f.GetOr("bug_report"), e->ComposeBugReport(false));
  EXPECT_NE(f.GetOr("bug_report").find("disk full."), std::string::npos);
}

// A report of more sections than one frame may carry is cut after a whole section, so that the
// request can still be sent.
TEST_F(BoxClientTest, CutsAReportTooLargeForOneFrame) {
  auto e = Make();
  TIQEFields& sections = e->BuildReportSections();
  sections.Lock();
  for (int i = 0; i < 2000; ++i) sections.SetContents(u"plug-in " + base::FromUtf8(std::to_string(i)), u"text");
  sections.Unlock();
  const Fields f = ExceptionBoxFields(*e, 0, {});
  EXPECT_LE(f.size(), win::kMaxFields);
  EXPECT_FALSE(win::EncodeFrame(Frame{FrameKind::kShow, f}).empty());
  int last = -1;
  while (f.Get("section." + std::to_string(last + 1) + ".title")) ++last;
  EXPECT_GT(last, 1800);
  EXPECT_LT(last, 1999);
  EXPECT_TRUE(f.Get("section." + std::to_string(last) + ".text"));
}

// How the dialog ended becomes how the box ended; a presenter that goes away is no choice.
TEST_F(BoxClientTest, EndsAsTheDialogEnded) {
  const struct {
    const char* choice;
    BoxEnd end;
  } cases[] = {{"continue", BoxEnd::kContinue}, {"restart", BoxEnd::kRestart},
               {"close", BoxEnd::kClose}, {"cancel", BoxEnd::kNotShown}};
  for (const auto& c : cases) {
    ScriptedPresenter presenter;
    presenter.Close(1, c.choice);
    EXPECT_EQ(ShowExceptionBox(presenter.client(), *Make(), 0, nullptr), c.end) << c.choice;
    const std::vector<Frame> sent = presenter.Received();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].kind, FrameKind::kShow);
    EXPECT_EQ(sent[0].fields.GetOr("dialog"), "exception-box");
  }
  ScriptedPresenter gone;
  gone.GoQuiet();
  EXPECT_EQ(ShowExceptionBox(gone.client(), *Make(), 0, nullptr), BoxEnd::kNotShown);
}

// Send runs while the box stays; Show is handled inside (the box comes back in full, with
// nothing left to do by itself); a change of the report reaches the box as an update.
TEST_F(BoxClientTest, RunsChoicesAndFollowsTheReport) {
  ScriptedPresenter presenter;
  auto e = Make();
  e->SetAutoContinue(true);
  presenter.Choose(1, "show");
  presenter.Choose(1, "send");
  presenter.Close(1, "close");
  std::vector<std::string> chosen;
  const BoxEnd end = ShowExceptionBox(presenter.client(), *e, 0, [&](std::string_view choice) {
    chosen.emplace_back(choice);
    e->GetBugReportHeaderFields().SetContents(u"exception message", u"sent once.");
  });
  EXPECT_EQ(end, BoxEnd::kClose);
  EXPECT_EQ(chosen, std::vector<std::string>{"send"});
  EXPECT_TRUE(e->AutoShowBugRep());
  EXPECT_FALSE(e->AutoContinue());
  const std::vector<Frame> sent = presenter.Received();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].kind, FrameKind::kUpdate);
  EXPECT_EQ(sent[1].fields.GetOr("id"), "1");
  EXPECT_NE(sent[1].fields.GetOr("bug_report").find("sent once."), std::string::npos);
  bool header_seen = false;
  for (const auto& [name, value] : sent[1].fields.items())
    header_seen = header_seen || (name.starts_with("header.") && value == "exception message\tsent once.");
  EXPECT_TRUE(header_seen);
  EXPECT_FALSE(sent[1].fields.Get("mode"));  // an update carries the report only
}

// The progress alert shows itself at the first move with its areas, sends the current area and
// position, sends a new list of areas before the position that belongs to it, and is dismissed.
TEST_F(BoxClientTest, ProgressAlertDrivesItsDialog) {
  ScriptedPresenter presenter;
  SharedPresenter shared(presenter.client());
  {
    PresenterProgressAlert alert(shared, u"Sending the bug report", "QEIPLWAIT");
    alert.AppendArea(u"Preparing the attachments...", 1000);
    alert.AppendArea(u"Sending the mail...", 3000);
    EXPECT_EQ(alert.Dialog(), 0);  // nothing on screen before the work moves
    alert.SelectArea(1);
    alert.MoveTo(500);
    EXPECT_EQ(alert.Dialog(), 1);
    alert.RemoveAllAreas();
    alert.AppendArea(u"Connecting...", 100);
    alert.MoveTo(250);
  }
  const std::vector<Frame> sent = presenter.Received();
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[0].kind, FrameKind::kShow);
  EXPECT_EQ(sent[0].fields.GetOr("dialog"), "progress-alert");
  EXPECT_EQ(sent[0].fields.GetOr("title"), "Sending the bug report");
  EXPECT_EQ(sent[0].fields.GetOr("picture"), "QEIPLWAIT");
  EXPECT_EQ(sent[0].fields.GetOr("area.1.text"), "Sending the mail...");
  EXPECT_EQ(sent[0].fields.GetOr("area.1.weight"), "3000");
  EXPECT_EQ(sent[1].fields.GetOr("area"), "1");
  EXPECT_EQ(sent[1].fields.GetOr("position"), "0");
  EXPECT_FALSE(sent[1].fields.Get("areas"));
  EXPECT_EQ(sent[2].fields.GetOr("position"), "500");
  EXPECT_EQ(sent[3].fields.GetOr("areas"), "1");
  EXPECT_EQ(sent[3].fields.GetOr("area.0.text"), "Connecting...");
  EXPECT_EQ(sent[3].fields.GetOr("area"), "0");
  EXPECT_EQ(sent[3].fields.GetOr("position"), "250");
  EXPECT_EQ(sent[4].kind, FrameKind::kDismiss);
}

// A send on a thread of its own moves its progress alert while the box's loop waits on the same
// connection: every frame arrives whole and in order, and the box still ends as chosen.
class BoxClientThreaded : public BoxClientTest {};

TEST_F(BoxClientThreaded, SharesThePresenterWithASendThread) {
  ScriptedPresenter presenter;
  SharedPresenter shared(presenter.client());
  auto e = Make();
  presenter.Choose(1, "send");
  std::thread send;
  const BoxEnd end = ShowExceptionBox(shared, *e, 0, [&](std::string_view) {
    send = std::thread([&] {
      PresenterProgressAlert alert(shared, u"Sending the bug report", "QEIPLWAIT");
      alert.AppendArea(u"Sending the mail...", 1000);
      for (int i = 1; i <= 200; ++i) alert.MoveTo(i * 5);
      alert.Dismiss();
      presenter.Close(1, "continue");
    });
  });
  send.join();
  EXPECT_EQ(end, BoxEnd::kContinue);
  const std::vector<Frame> sent = presenter.Received();
  ASSERT_EQ(sent.size(), 203u);  // the box, the alert, 200 moves, its dismissal
  EXPECT_EQ(sent[1].fields.GetOr("dialog"), "progress-alert");
  for (int i = 1; i <= 200; ++i) EXPECT_EQ(sent[1 + i].fields.GetOr("position"), std::to_string(i * 5));
  EXPECT_EQ(sent[202].kind, FrameKind::kDismiss);
}

// A message shown from another thread while the box waits (a background send that failed): the
// end of each dialog reaches the one that waits for it, whichever reads it first.
TEST_F(BoxClientThreaded, AMessageBesideTheBoxEndsOnItsOwn) {
  ScriptedPresenter presenter;
  SharedPresenter shared(presenter.client());
  auto e = Make();
  presenter.Choose(1, "send");
  std::thread send;
  std::vector<Frame> sent;
  const BoxEnd end = ShowExceptionBox(shared, *e, 0, [&](std::string_view) {
    send = std::thread([&] { ShowPresenterMessage(shared, u"Error", u"Not sent.", u"OK"); });
    // The presenter ends the message once it has been asked for it.
    for (int i = 0; i < 2000 && sent.size() < 2; ++i) {
      for (Frame& f : presenter.Received()) sent.push_back(std::move(f));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    presenter.Close(2, "continue");
    presenter.Close(1, "close");
  });
  send.join();
  EXPECT_EQ(end, BoxEnd::kClose);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].fields.GetOr("dialog"), "exception-box");
  EXPECT_EQ(sent[1].fields.GetOr("mode"), "3");
  EXPECT_EQ(sent[1].fields.GetOr("message"), "Not sent.");
  EXPECT_EQ(sent[1].fields.GetOr("title"), "Error");
}

// Only an http or https address with a host, in one piece, is handed to the desktop.
TEST(BoxLinkTest, OpensOnlyWebAddresses) {
  const struct {
    const char* url;
    bool opened;
  } cases[] = {{"https://example.org/crash", true}, {"HTTP://example.org", true},
               {"", false}, {"file:///etc/passwd", false}, {"https://", false},
               {"http:///path", false}, {"https://example.org/a b", false},
               {"https://example.org/\n-x", false}, {"javascript:alert(1)", false}};
  for (const auto& c : cases)
    EXPECT_EQ(BoxLinkAddress(Fields{{"link_url", c.url}}).has_value(), c.opened) << c.url;
}

}  // namespace
}  // namespace vt::crash
