/*
 * Checks the thread that fetches the news information and hands its values to OnDone. Each test
 * routes a reply on the loopback server, runs one fetch through the fixture's Fetch, and compares
 * the values gathered from the callback. The cases separate defaults for keys missing from a
 * readable reply from the initial values delivered when the fetch fails.
 */
#include "services/news.h"

#include <gtest/gtest.h>

#include "services_fixture.h"

namespace vt::services {
namespace {

using test::TestReply;
using namespace std::string_literals;

// The numbers start at -1 because a failed fetch delivers 0; a callback that never came can thus
// be told from one that reported failure.
struct NewsResult {
  int done_calls = 0;
  bool done_on_main = false;
  base::String url;
  int32_t msg_id = -1;
  base::String lang_code;
  bool show_all = false;
  int32_t form_width = -1;
  int32_t form_height = -1;
};

class NewsTest : public ServicesTest {
 protected:
  // Handlers and timeouts are set before Start, since the thread may use them at once. OnDone is
  // expected on the main thread, the very one that sits in WaitFor, so WaitFor has to let it run
  // before returning. That also keeps the captured reference to r valid.
  NewsResult Fetch(const base::String& news_url,
                   const net::Timeouts& timeouts = kDownloadTimeouts) {
    NewsResult r;
    TGetNews news(news_url, dispatcher_);
    news.Timeouts = timeouts;
    news.OnStart = [](TGetNews*) {};
    news.OnDone = [&](TGetNews*, const base::String& url, int32_t msg_id,
                      const base::String& lang_code, bool show_all, int32_t width, int32_t height) {
      ++r.done_calls;
      r.done_on_main = dispatcher_.IsMainThread();
      r.url = url;
      r.msg_id = msg_id;
      r.lang_code = lang_code;
      r.show_all = show_all;
      r.form_width = width;
      r.form_height = height;
    };
    news.Start();
    news.WaitFor();
    EXPECT_FALSE(news.Busy());
    return r;
  }
};

TEST_F(NewsTest, ReadsTheNewsInformationWithItsDefaults) {
  // ShowAll counts as true when it is missing or not a number, and as false for 0 and for 2. A
  // width that is not a number becomes 0, but a negative height is passed on as it is. In the last
  // case the s suffix keeps the text after the zero byte in the reply, and LangCode is still not
  // read from it.
  struct Case {
    const char* what;
    std::string body;
    std::u16string url;  // empty: the built-in news page
    int32_t msg_id;
    std::u16string lang_code;
    bool show_all;
    int32_t width, height;
  } cases[] = {
      {"everything",
       "[Msg]\r\nMsgID=12\r\nShowAll=1\r\nUrl=http://news.example/12.html\r\nFormWidth=640\r\n"
       "FormHeight=480\r\nLangCode=en,de\r\n",
       u"http://news.example/12.html", 12, u"en,de", true, 640, 480},
      {"no ShowAll", "[Msg]\nMsgID=3\n", u"", 3, u"", true, 0, 0},
      {"ShowAll 2", "[Msg]\nMsgID=3\nShowAll=2\n", u"", 3, u"", false, 0, 0},
      {"ShowAll 0", "[Msg]\nShowAll=0\n", u"", 0, u"", false, 0, 0},
      {"ShowAll not a number", "[Msg]\nShowAll=yes\n", u"", 0, u"", true, 0, 0},
      {"sizes not numbers", "[Msg]\nFormWidth=wide\nFormHeight=-5\n", u"", 0, u"", true, 0, -5},
      {"no Msg section", "[Other]\nMsgID=4\n", u"", 0, u"", true, 0, 0},
      {"cut at a zero byte", "[Msg]\nMsgID=8\n\0LangCode=fr\n"s, u"", 8, u"", true, 0, 0},
  };
  for (const Case& c : cases) {
    // Each case routes the same path again, so the next fetch gets the new body.
    server_.Route("/news/vtkinfo.htm", TestReply::Text(c.body));
    NewsResult r = Fetch(Url("/news/vtkinfo.htm"));
    EXPECT_EQ(r.done_calls, 1) << c.what;
    EXPECT_EQ(r.url, c.url.empty() ? Url("/news/msg.html") : c.url) << c.what;
    EXPECT_EQ(r.msg_id, c.msg_id) << c.what;
    EXPECT_EQ(r.lang_code, c.lang_code) << c.what;
    EXPECT_EQ(r.show_all, c.show_all) << c.what;
    EXPECT_EQ(r.form_width, c.width) << c.what;
    EXPECT_EQ(r.form_height, c.height) << c.what;
  }
}

TEST_F(NewsTest, AnEmptyAddressFetchesTheBuiltInNews) {
  server_.Route("/news/zq88info.htm", TestReply::Text("[Msg]\nMsgID=77\n"));
  NewsResult r = Fetch(u"");
  EXPECT_EQ(r.msg_id, 77);
  ASSERT_EQ(server_.Requests().size(), 1u);
  EXPECT_EQ(server_.Requests()[0].target, "/news/zq88info.htm");
}

TEST_F(NewsTest, EveryFailureStillEndsInOnDoneWithTheInitialValues) {
  // The 404 page holds a well-formed section with MsgID=9, so getting 0 below proves that the body
  // of an error reply is not read.
  server_.Route("/error", TestReply::Text("<html>[Msg]\nMsgID=9\n</html>", 404));
  server_.Route("/silent", TestReply::Silent());
  server_.Route("/empty", TestReply::Text(""));
  std::string urls[] = {server_.Url("/error"), server_.Url("/silent"), server_.Url("/empty"),
                        test::RefusingUrl("/")};
  for (const std::string& url : urls) {
    NewsResult r = Fetch(base::FromUtf8(url), kTestTimeouts);
    EXPECT_EQ(r.done_calls, 1) << url;
    EXPECT_TRUE(r.done_on_main) << url;
    EXPECT_EQ(r.msg_id, 0) << url;
    // Unlike a readable reply without these keys, a failure gives no built-in page and leaves
    // ShowAll false. An empty body with a good status counts as a failure too.
    EXPECT_EQ(r.url, u"") << url;
    EXPECT_EQ(r.lang_code, u"") << url;
    EXPECT_FALSE(r.show_all) << url;
    EXPECT_EQ(r.form_width, 0) << url;
    EXPECT_EQ(r.form_height, 0) << url;
  }
}

}  // namespace
}  // namespace vt::services
