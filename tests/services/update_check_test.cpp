/*
 * Runs the update checker against a local HTTP server and compares what its OnDone event delivers
 * with the expected build, download address, news lines and file path. MakeCheck wires a checker's
 * events to a CheckResult; Check then starts the checker, waits for it to end and hands the filled
 * result back. Replies are routed before the checker starts, since an unrouted target is answered
 * with 404. Two tests drive the checker without Check, to cover a thread that frees itself and two
 * checks running at once.
 */
#include "services/update_check.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "services_fixture.h"

namespace vt::services {
namespace {

using test::TestReply;
using namespace std::string_literals;

// The build handed to every checker, and the one expected back when the reply gives no usable
// Build. Replies that do carry one use other numbers, so a fallback cannot pass for a parsed
// value.
constexpr int32_t kOwnBuild = 131;

// The initial build of 0 differs from kOwnBuild, so a check whose OnDone never ran cannot look
// like one that fell back to its own build.
struct CheckResult {
  int done_calls = 0;
  bool start_on_main = false;
  bool done_on_main = false;
  bool busy_in_done = false;
  base::String ini_path;
  std::vector<base::String> new_info;
  base::String download_url;
  int32_t build = 0;
};

class UpdateCheckTest : public ServicesTest {
 protected:
  // The handlers keep a reference to `r`, so the result has to outlive the checker's run.
  std::unique_ptr<TCheckUpdate> MakeCheck(const base::String& url, CheckResult& r) {
    auto check = std::make_unique<TCheckUpdate>(kOwnBuild, url, dispatcher_);
    check->OnStart = [this, &r](TCheckUpdate*) { r.start_on_main = dispatcher_.IsMainThread(); };
    check->OnDone = [this, &r](TCheckUpdate* sender, const base::String& ini_path,
                               const base::StringList& new_info, const base::String& url,
                               int32_t build) {
      ++r.done_calls;
      r.done_on_main = dispatcher_.IsMainThread();
      r.busy_in_done = sender->Busy();
      r.ini_path = ini_path;
      for (int i = 0; i < new_info.Count(); ++i) r.new_info.push_back(new_info[i]);
      r.download_url = url;
      r.build = build;
    };
    return check;
  }

  // The calling thread blocks in WaitFor, yet the events are expected on the main thread, so they
  // have to be run from inside that wait.
  CheckResult Check(const base::String& url, const net::Timeouts& timeouts = kDownloadTimeouts) {
    CheckResult r;
    auto check = MakeCheck(url, r);
    check->Timeouts = timeouts;
    check->Start();
    check->WaitFor();
    EXPECT_FALSE(check->Busy());
    return r;
  }

  // The address expected when a readable reply names no acceptable one: a page at the root of the
  // server that was asked, whatever the directory of the update file.
  std::u16string DownloadPage() const { return Url("/download.html"); }
};

TEST_F(UpdateCheckTest, ReadsTheUpdateInformationWithItsDefaults) {
  struct Case {
    const char* what;
    std::string body;
    int32_t build;
    std::u16string url;  // empty: the download page
    std::vector<base::String> new_info;
  } cases[] = {
      {"everything",
       "[VerInfo]\r\nBuild=2300\r\nNewGetUrl=http://dl.example/vt.html\r\n"
       "GetUrl=http://dl.example/other.html\r\n[NewInfo]\r\nFaster search=\r\nNew skin=1\r\n",
       2300,
       u"http://dl.example/vt.html",
       {u"Faster search", u"New skin"}},
      {"no Build", "[VerInfo]\r\nNewGetUrl=http://x/a.html\r\n", kOwnBuild, u"http://x/a.html", {}},
      {"Build not a number", "[VerInfo]\r\nBuild=12a\r\n", kOwnBuild, u"", {}},
      {".EXE replaced by GetUrl",
       "[VerInfo]\r\nBuild=7\r\nNewGetUrl=http://x/Setup.EXE\r\nGetUrl=http://x/get.html\r\n",
       7,
       u"http://x/get.html",
       {}},
      {".exe without GetUrl", "[VerInfo]\r\nNewGetUrl=http://x/vt.exe?a=1\r\n", kOwnBuild, u"", {}},
      {"no VerInfo", "[NewInfo]\r\nOne\r\n", kOwnBuild, u"", {u"One"}},
      {"a file address", "[VerInfo]\r\nNewGetUrl=file:///etc/passwd\r\n", kOwnBuild, u"", {}},
      {"a script address", "[VerInfo]\r\nNewGetUrl=javascript:alert(1)\r\n", kOwnBuild, u"", {}},
      {"a bare path", "[VerInfo]\r\nNewGetUrl=/usr/bin/xterm\r\n", kOwnBuild, u"", {}},
      {"an ftp GetUrl", "[VerInfo]\r\nNewGetUrl=http://x/a.exe\r\nGetUrl=ftp://x/a\r\n", kOwnBuild,
       u"", {}},
      {"a scheme alone", "[VerInfo]\r\nNewGetUrl=https://\r\n", kOwnBuild, u"", {}},
      {"https in capitals", "[VerInfo]\r\nNewGetUrl=HTTPS://x/a.html\r\n", kOwnBuild,
       u"HTTPS://x/a.html", {}},
      {"not an INI text", "<html>hello</html>", kOwnBuild, u"", {}},
      {"byte-order mark and bare line feeds", "\xEF\xBB\xBF[VerInfo]\nBuild=9\n", 9, u"", {}},
      {"cut at a zero byte", "[VerInfo]\nBuild=5\n\0NewGetUrl=http://x/a.html\n"s, 5, u"", {}},
  };
  for (const Case& c : cases) {
    // Routing the same target again replaces the previous case's reply.
    server_.Route("/update/vtkverinfo.txt", TestReply::Text(c.body));
    CheckResult r = Check(Url("/update/vtkverinfo.txt"));
    EXPECT_EQ(r.done_calls, 1) << c.what;
    EXPECT_EQ(r.build, c.build) << c.what;
    EXPECT_EQ(r.download_url, c.url.empty() ? DownloadPage() : c.url) << c.what;
    EXPECT_EQ(r.new_info, c.new_info) << c.what;
    EXPECT_EQ(r.ini_path, u"") << c.what;
  }
}

// Unlike a readable reply without an address, a failed check leaves the download address empty
// instead of naming the download page. The bodies carry Build=9, so a reply parsed by mistake
// would show as 9 and not 131.
TEST_F(UpdateCheckTest, EveryFailureStillEndsInOnDoneWithTheInitialValues) {
  server_.Route("/empty", TestReply::Text(""));
  // The s suffix keeps the bytes after the leading zero; a plain literal would give an empty body
  // and merely repeat the /empty case.
  server_.Route("/nul", TestReply::Text("\0[VerInfo]\nBuild=9\n"s));
  server_.Route("/error", TestReply::Text("[VerInfo]\nBuild=9\n", 500));
  server_.Route("/silent", TestReply::Silent());
  server_.Route("/close", TestReply::Close());
  // The first lines are valid, so only the length, 18 + 1048576 bytes, sets this reply apart from
  // a good one.
  server_.Route("/huge", TestReply::Text("[VerInfo]\nBuild=9\n" + std::string(1 << 20, ';')));
  std::string targets[] = {"/missing", "/empty", "/nul", "/error", "/silent", "/close", "/huge"};
  for (const std::string& target : targets) {
    // The silent target never answers, so its check can end only through a time-out.
    CheckResult r = Check(Url(target), kTestTimeouts);
    EXPECT_EQ(r.done_calls, 1) << target;
    EXPECT_EQ(r.build, kOwnBuild) << target;
    EXPECT_EQ(r.download_url, u"") << target;
    EXPECT_TRUE(r.new_info.empty()) << target;
    EXPECT_EQ(r.ini_path, u"") << target;
  }
}

TEST_F(UpdateCheckTest, ARefusedConnectionEndsInOnDone) {
  CheckResult r = Check(base::FromUtf8(test::RefusingUrl("/")), kTestTimeouts);
  EXPECT_EQ(r.done_calls, 1);
  EXPECT_EQ(r.build, kOwnBuild);
}

TEST_F(UpdateCheckTest, RunsItsEventsOnTheMainThreadWhileTheWorkerWaits) {
  server_.Route("/info", TestReply::Text("[VerInfo]\nBuild=200\n"));
  CheckResult r = Check(Url("/info"));
  EXPECT_TRUE(r.start_on_main);
  EXPECT_TRUE(r.done_on_main);
  EXPECT_TRUE(r.busy_in_done);
  ASSERT_EQ(server_.Requests().size(), 1u);
  EXPECT_EQ(server_.Requests()[0].target, "/info");
}

TEST_F(UpdateCheckTest, AThreadThatFreesItselfReportsBeforeItsOnTerminate) {
  server_.Route("/info", TestReply::Text("[VerInfo]\nBuild=200\n"));
  CheckResult r;
  std::vector<std::string> order;
  auto check = MakeCheck(Url("/info"), r);
  // Keeps the recording handler, because the assignment below replaces it and the new one still
  // has to call it.
  auto on_done = check->OnDone;
  check->OnDone = [&](TCheckUpdate* s, const base::String& p, const base::StringList& n,
                      const base::String& u, int32_t b) {
    on_done(s, p, n, u, b);
    order.push_back("done");
  };
  check->SetOnTerminate([&](base::TThread*) { order.push_back("terminate"); });
  check->SetFreeOnTerminate(true);
  // Ownership is given up before the start, as the thread deletes itself; a unique_ptr still
  // holding it would delete it a second time.
  check.release()->Start();
  // WaitFor is no option on an object that may already be gone, so the loop serves the main
  // thread's work until both events are in. That also keeps `r` and `order` alive while the
  // handlers refer to them.
  while (order.size() < 2) {
    dispatcher_.WaitForWork(1000);
    dispatcher_.ProcessMessages();
  }
  EXPECT_EQ(order, (std::vector<std::string>{"done", "terminate"}));
  EXPECT_EQ(r.build, 200);
}

TEST_F(UpdateCheckTest, ThreadedChecksAtOnceEachReadTheirOwnReplyAndLeaveNoFile) {
  const char* old = std::getenv("TMPDIR");
  // Copied before setenv, which may invalidate the text getenv pointed to; afterwards `old` only
  // tells whether the variable was set.
  std::string saved = old ? old : "";
  test::TempDir tmp;
  ::setenv("TMPDIR", tmp.Path().c_str(), 1);
  server_.Route("/a", TestReply::Text("[VerInfo]\nBuild=1001\n[NewInfo]\nA\n"));
  server_.Route("/b", TestReply::Text("[VerInfo]\nBuild=1002\n[NewInfo]\nB\n"));
  CheckResult ra, rb;
  auto a = MakeCheck(Url("/a"), ra);
  auto b = MakeCheck(Url("/b"), rb);
  // Both are started before either is waited for, so that the runs can overlap and a shared
  // temporary file would show as mixed results.
  a->Start();
  b->Start();
  a->WaitFor();
  b->WaitFor();
  EXPECT_EQ(ra.build, 1001);
  EXPECT_EQ(rb.build, 1002);
  EXPECT_EQ(ra.new_info, std::vector<base::String>{u"A"});
  EXPECT_EQ(rb.new_info, std::vector<base::String>{u"B"});
  EXPECT_EQ(tmp.Listing(), "");
  // Only EXPECT checks come before this: an ASSERT would return early and leave TMPDIR pointing at
  // the removed directory.
  if (old)
    ::setenv("TMPDIR", saved.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace vt::services
