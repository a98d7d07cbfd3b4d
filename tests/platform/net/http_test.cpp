/*
 * Sends real requests through HttpGet and HttpPost to a local server that a test starts for
 * itself. A test routes paths first, then makes the request, then reads back what the server
 * recorded. The record shows what went over the wire, the HttpReply what a caller is told.
 * RedirectSchemes and ReplyText are checked directly on strings, without a request.
 */
#include "platform/net/http.h"

#include <gtest/gtest.h>

#include "base/temp_dir.h"
#include "platform/net/error.h"
#include "support/http_test_server.h"

namespace vt::net {
namespace {

using test::HttpTestServer;
using test::TestReply;

// Sets only the url and the timeouts; headers, user agent and max_reply_bytes keep their defaults
// until a test changes them.
HttpRequest To(const std::string& url) {
  HttpRequest request;
  request.url = url;
  request.timeouts = {2000, 1000, 0};
  return request;
}

TEST(HttpGet, SendsTheRequestLineAndTheHeadersGiven) {
  HttpTestServer server;
  server.Route("/update/info.txt?x=1", TestReply::Text("body"));
  HttpRequest request = To(server.Url("/update/info.txt?x=1"));
  request.headers = {"Accept-Charset: utf-8"};
  HttpReply reply = HttpGet(request);
  EXPECT_TRUE(reply.Ok());
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "body");

  auto seen = server.Requests();
  // ASSERT rather than EXPECT, since reading seen[0] from an empty list would be undefined.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, "/update/info.txt?x=1");
  EXPECT_EQ(seen[0].Header("Accept-Charset"), "utf-8");
  EXPECT_EQ(seen[0].Header("Host"), "127.0.0.1:" + std::to_string(server.Port()));
  // With no user_agent in the request the header is left out altogether, not filled with a default
  // name.
  EXPECT_FALSE(seen[0].HasHeader("User-Agent"));
}

TEST(HttpGet, SendsTheUserAgentGiven) {
  HttpTestServer server;
  HttpRequest request = To(server.Url("/"));
  request.user_agent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; Maxthon)";
  // The reply is ignored: nothing is routed at "/", and only the recorded request matters here.
  HttpGet(request);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].Header("User-Agent"), request.user_agent);
}

TEST(HttpGet, FollowsRedirects) {
  HttpTestServer server;
  server.Route("/old", TestReply::Redirect(server.Url("/new")));
  server.Route("/new", TestReply::Text("moved here"));
  HttpReply reply = HttpGet(To(server.Url("/old")));
  EXPECT_TRUE(reply.Ok());
  EXPECT_EQ(reply.body, "moved here");
  // Two records, /old then /new, show that one HttpGet call made the second request itself.
  ASSERT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(server.Requests()[1].target, "/new");
}

// A redirect never leaves http and https, and never drops from https to http.
TEST(HttpGet, RedirectsKeepToWebSchemesAndNeverDropEncryption) {
  HttpTestServer server;
  server.Route("/to-file", TestReply::Redirect("file:///etc/hostname"));
  EXPECT_FALSE(HttpGet(To(server.Url("/to-file"))).Ok());
  struct Case {
    const char* url;
    const char* schemes;
  } cases[] = {
      {"https://update.example/a", "https"}, {"HTTPS://update.example/a", "https"},
      {"http://update.example/a", "http,https"}, {"https:/x", "http,https"}, {"", "http,https"},
  };
  // A scheme counts as https in either case of letters, but "https:/x" with its single slash does
  // not and gets both schemes, as does an empty url. EXPECT_STREQ compares the text, where
  // EXPECT_EQ would compare the pointers.
  for (const Case& c : cases) EXPECT_STREQ(RedirectSchemes(c.url), c.schemes) << c.url;
}

TEST(HttpGet, AnErrorStatusIsCompleteButNotOk) {
  HttpTestServer server;
  // A path without a route is answered with 404. That is a whole reply, so completed is true,
  // while Ok also looks at the status.
  HttpReply reply = HttpGet(To(server.Url("/missing")));
  EXPECT_TRUE(reply.completed);
  EXPECT_EQ(reply.status, 404);
  EXPECT_FALSE(reply.Ok());
}

TEST(HttpGet, FailuresAreNotCompleted) {
  HttpTestServer server;
  server.Route("/silent", TestReply::Silent());
  server.Route("/close", TestReply::Close());
  // One byte more than the limit of 100 that the "longer than allowed" case sets; the other cases
  // keep the default of 1 << 20, or 1048576 bytes.
  server.Route("/big", TestReply::Text(std::string(101, 'x')));
  struct Case {
    const char* what;
    std::string url;
    size_t max_reply = 1 << 20;
  } cases[] = {
      {"refused", test::RefusingUrl("/")},
      {"never answers", server.Url("/silent")},
      {"closed without a reply", server.Url("/close")},
      {"longer than allowed", server.Url("/big"), 100},
      {"not http", "file:///etc/hostname"},
  };
  for (const Case& c : cases) {
    HttpRequest request = To(c.url);
    request.max_reply_bytes = c.max_reply;
    HttpReply reply = HttpGet(request);
    EXPECT_FALSE(reply.completed) << c.what;
    EXPECT_FALSE(reply.Ok()) << c.what;
    // Holds for the reply that is too long as well: the caller gets no body cut off at the limit.
    EXPECT_TRUE(reply.body.empty()) << c.what;
    EXPECT_FALSE(reply.error.empty()) << c.what;
  }
}

TEST(HttpPost, SendsTheBodyAsItStands) {
  HttpTestServer server;
  server.Route("/post", TestReply::Text("ok"));
  HttpRequest request = To(server.Url("/post"));
  // The blank at the end is deliberate: the header must arrive unchanged, as the comparison below
  // checks.
  request.headers = {"Content-Type: application/x-www-form-urlencoded "};
  std::string body(2000, 'a');
  // Makes 2006 bytes in all. The escaped "%7B" must arrive as these three characters, neither
  // decoded nor escaped again.
  body += "&b=%7B";
  HttpReply reply = HttpPost(request, body);
  EXPECT_TRUE(reply.Ok());
  EXPECT_EQ(reply.body, "ok");
  ASSERT_EQ(server.Requests().size(), 1u);
  auto seen = server.Requests()[0];
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.Header("Content-Type"), "application/x-www-form-urlencoded ");
  EXPECT_EQ(seen.body, body);
  // An Expect header would have the client wait for an interim answer before it sends the body.
  EXPECT_FALSE(seen.HasHeader("Expect"));
}

TEST(HttpPost, SendsAnEmptyBodyAsEmpty) {
  HttpTestServer server;
  HttpPost(To(server.Url("/post")), "");
  ASSERT_EQ(server.Requests().size(), 1u);
  // The length is stated even when it is zero, so the server knows that no body follows.
  EXPECT_EQ(server.Requests()[0].Header("Content-Length"), "0");
  EXPECT_EQ(server.Requests()[0].body, "");
}

TEST(ReplyText, DecodesUtf8AndDropsAByteOrderMark) {
  EXPECT_EQ(ReplyText("\xEF\xBB\xBF[Msg]"), u"[Msg]");
  EXPECT_EQ(ReplyText("caf\xC3\xA9 \xE6\x97\xA5"), u"caf\u00E9 \u65E5");
  // Only the first mark is dropped; a second one is text and decodes to U+FEFF.
  EXPECT_EQ(ReplyText("\xEF\xBB\xBF\xEF\xBB\xBFx"), u"\uFEFFx");
  EXPECT_EQ(ReplyText(""), u"");
}

}  // namespace
}  // namespace vt::net
