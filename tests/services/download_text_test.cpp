/*
 * Runs DownloadText against a local test server whose routes answer well, badly or not at all, and
 * compares the text that comes back. Failures are not reported apart: the caller sees the same
 * empty text as for an empty body. The second test looks at the request the server received.
 */
#include "services/download_text.h"

#include <gtest/gtest.h>

#include "services_fixture.h"

namespace vt::services {
namespace {

using DownloadTextTest = ServicesTest;
using test::TestReply;
using namespace std::string_literals;

TEST_F(DownloadTextTest, GivesTheBodyAsTextOrNothing) {
  server_.Route("/plain", TestReply::Text("[Msg]\r\nMsgID=3"));
  server_.Route("/bom", TestReply::Text("\xEF\xBB\xBF[Msg]"));
  server_.Route("/utf8", TestReply::Text("caf\xC3\xA9"));
  // The s suffix keeps the part after the NUL; a plain literal would be cut before it was ever
  // sent. The download itself ends the text there.
  server_.Route("/nul", TestReply::Text("before\0after"s));
  server_.Route("/nul-first", TestReply::Text("\0after"s));
  server_.Route("/empty", TestReply::Text(""));
  server_.Route("/error", TestReply::Text("<html><body>Server Error</body></html>", 500));
  server_.Route("/silent", TestReply::Silent());
  server_.Route("/close", TestReply::Close());
  // One byte over 1 MiB, and the body is refused whole rather than shortened.
  server_.Route("/huge", TestReply::Text(std::string((1 << 20) + 1, 'x')));
  struct Case {
    std::string url;
    std::u16string text;
  } cases[] = {
      {server_.Url("/plain"), u"[Msg]\r\nMsgID=3"},
      {server_.Url("/bom"), u"[Msg]"},
      {server_.Url("/utf8"), u"caf\u00E9"},
      {server_.Url("/nul"), u"before"},
      {server_.Url("/nul-first"), u""},
      {server_.Url("/empty"), u""},
      {server_.Url("/missing"), u""},
      {server_.Url("/error"), u""},
      {server_.Url("/silent"), u""},
      {server_.Url("/close"), u""},
      {server_.Url("/huge"), u""},
      {test::RefusingUrl("/"), u""},
  };
  for (const Case& c : cases) {
    // Only the failures wait briefly, for the server that never answers.
    const net::Timeouts& timeouts = c.text.empty() ? kTestTimeouts : kDownloadTimeouts;
    EXPECT_EQ(DownloadText(base::FromUtf8(c.url), timeouts), c.text) << c.url;
  }
}

TEST_F(DownloadTextTest, AsksForUtf8FromTheServerItselfWithoutAnAgentName) {
  DownloadText(Url("/update/vtkverinfo.txt"));
  auto seen = server_.Requests();
  // Exactly one request is expected, and the reads of seen[0] need it to exist.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, "/update/vtkverinfo.txt");
  EXPECT_EQ(seen[0].Header("Accept-Charset"), "utf-8");
  EXPECT_EQ(seen[0].Header("Cache-Control"), "no-cache");
  EXPECT_FALSE(seen[0].HasHeader("User-Agent"));
}

}  // namespace
}  // namespace vt::services
