#include "crash/delivery/win_http.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "crash/delivery/stream_server.h"
#include "support/http_test_server.h"

namespace vt::crash {
namespace {

namespace fs = std::filesystem;
using vt::test::HttpTestServer;
using vt::test::TestReply;

HttpOptions Local(const HttpTestServer& server) {
  HttpOptions o;
  o.server = "http://127.0.0.1/upload.php";
  o.port = static_cast<uint16_t>(server.Port());
  return o;
}

TEST(WinHttp, ServerTextIsSplitIntoHostAndPath) {
  struct Case {
    const char* server;
    const char* host;
    const char* url;
  } cases[] = {{"https://bugs.example.org/cgi/up.php", "bugs.example.org", "/cgi/up.php"},
               {"bugs.example.org", "bugs.example.org", ""},
               {"http://h/", "h", "/"}};
  for (const auto& c : cases) {
    HttpOptions o;
    o.server = c.server;
    TWinHttp http(o);
    EXPECT_EQ(http.Host(), c.host);
    EXPECT_EQ(http.Url(), c.url);
  }
}

TEST(WinHttp, TheFormCarriesFieldsAndFilesWithItsPrecomputedLength) {
  HttpTestServer server;
  server.Route("/upload.php", TestReply::Text("saved &amp;lt;1&amp;gt; &quot;ok&quot;"));
  const fs::path file = fs::temp_directory_path() / ("vt_form_" + std::to_string(getpid()));
  std::ofstream(file, std::ios::binary) << std::string("report\0bytes", 12);
  TWinHttp http(Local(server));
  std::string reply;
  const std::vector<std::pair<std::u16string, std::u16string>> fields = {
      {u"MailSubject", u"Crash"}, {u"MailBody", u"Zugriff – verweigert"}};
  const std::vector<FormFile> files = {{"BugReport", "bugreport.txt", file.string()}};
  ASSERT_TRUE(http.PostForm(http.Url(), u"Ann <ann@example.org>", fields, files, reply))
      << http.LastErrorStr();
  fs::remove(file);
  EXPECT_EQ(reply, "saved &lt;1&gt; \"ok\"");  // one pass: an escaped entity stays an entity
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.Header("From"), "<ann@example.org>");
  EXPECT_EQ(r.body.size(), TWinHttp::FormLength(TWinHttp::FormFieldsText(fields), files, {12}));
  EXPECT_EQ(r.Header("Content-Length"), std::to_string(r.body.size()));
  EXPECT_NE(
      r.body.find("name=\"MailSubject\"\r\nContent-Type: text/plain; charset=\"iso-8859-1\"\r\n"
                  "Content-Transfer-Encoding: 8bit\r\n\r\nCrash\r\n"),
      std::string::npos);
  EXPECT_NE(r.body.find("charset=\"utf-8\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                        "WnVncmlmZiDigJMgdmVyd2VpZ2VydA==\r\n"),
            std::string::npos);
  EXPECT_NE(r.body.find("name=\"BugReport\"; filename=\"bugreport.txt\"\r\nContent-Type: "
                        "application/octet-stream\r\n\r\n" +
                        std::string("report\0bytes", 12) + "\r\n--"),
            std::string::npos);
  EXPECT_TRUE(r.body.ends_with("--\r\n"));
}

TEST(WinHttp, RedirectsOpenOnlyWebAddresses) {
  struct Case {
    std::string location;
    bool opened;
  } cases[] = {{"https://bugs.example.org/case/7", true},
               {"http://bugs.example.org/", true},
               {"file:///etc/passwd", false},
               {"javascript:alert(1)", false}};
  for (const auto& c : cases) {
    HttpTestServer server;
    server.Route("/upload.php", TestReply::Redirect(c.location));
    HttpOptions o = Local(server);
    std::vector<std::string> opened;
    o.open_address = [&](const std::string& url) { opened.push_back(url); };
    TWinHttp http(o);
    std::string reply;
    EXPECT_TRUE(http.Get("/upload.php", reply)) << c.location;
    EXPECT_EQ(opened.size(), c.opened ? 1u : 0u) << c.location;
    if (c.opened && opened.size() == 1) {
      EXPECT_EQ(opened[0], c.location);
    }
  }
}

TEST(WinHttp, AuthenticationIsTriedOnceAndOtherStatusesFail) {
  HttpTestServer server;
  TestReply denied = TestReply::Text("no", 401);
  denied.headers.push_back("WWW-Authenticate: Basic realm=\"bugs\"");
  server.Route("/upload.php", denied);
  HttpOptions o = Local(server);
  o.account = "reporter";
  o.password = "s3cret";
  TWinHttp http(o);
  std::string reply;
  EXPECT_FALSE(http.Get("/upload.php", reply));
  EXPECT_EQ(http.LastErrorNo(), 401);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[0].HasHeader("Authorization"));
  EXPECT_EQ(requests[1].Header("Authorization"), "Basic cmVwb3J0ZXI6czNjcmV0");

  TWinHttp plain(Local(server));
  EXPECT_FALSE(plain.Get("/missing", reply));
  EXPECT_EQ(plain.LastErrorNo(), 404);
}

// Reads the request's head, then answers with `head` and a body that `body` writes.
vt::test::StreamServer HttpStream(std::string head,
                              std::function<void(vt::test::StreamServer&, int)> body) {
  return vt::test::StreamServer([head, body](vt::test::StreamServer& server, int fd) {
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      request.append(buf, static_cast<size_t>(n));
    }
    if (server.Write(fd, head)) body(server, fd);
  });
}

// A server that never stops talking, slowly or in bulk, is left: by the exchange's deadline,
// or once the reply passes its cap.
TEST(WinHttp, SlowAndHugeRepliesAreCutOff) {
  struct Case {
    const char* name;
    std::string head;
    std::function<void(vt::test::StreamServer&, int)> body;
    long error;
  };
  const Case cases[] = {
      {"a byte at a time", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n",
       [](vt::test::StreamServer& s, int fd) {
         while (s.Trickle(fd, "x", std::chrono::milliseconds(20))) {
         }
       },
       CURLE_OPERATION_TIMEDOUT},
      {"without end", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n",
       [](vt::test::StreamServer& s, int fd) {
         const std::string block(1 << 16, 'x');
         while (s.Write(fd, block)) {
         }
       },
       CURLE_WRITE_ERROR},
  };
  for (const auto& c : cases) {
    vt::test::StreamServer server = HttpStream(c.head, c.body);
    HttpOptions o;
    o.server = "http://127.0.0.1/";
    o.port = server.port();
    o.deadline = std::chrono::milliseconds(500);
    if (c.error == CURLE_WRITE_ERROR) o.deadline = std::chrono::minutes(5);
    TWinHttp http(o);
    std::string reply;
    EXPECT_FALSE(http.Get("/", reply)) << c.name;
    EXPECT_EQ(http.LastErrorNo(), c.error) << c.name;
    EXPECT_LE(reply.size(), 16u << 20) << c.name;
  }
}

TEST(WinHttp, CertificatesAreVerified) {
  HttpOptions o;
  o.server = "https://127.0.0.1/";
  HttpTestServer server;  // speaks plain HTTP: the handshake cannot succeed
  o.port = static_cast<uint16_t>(server.Port());
  o.ssl = true;
  TWinHttp http(o);
  std::string reply;
  EXPECT_FALSE(http.Get("/", reply));
  EXPECT_NE(http.LastErrorNo(), 0);
}

TEST(WinHttpXml, ValuesByPath) {
  const std::string xml =
      "<response><case ixBug=\"12\"><token> abc </token></case>"
      "<title><![CDATA[A & B]]></title><tokens>no</tokens></response>";
  struct Case {
    const char* path;
    const char* value;
  } cases[] = {{"<response>|<case>|<token>", "abc"},
               {"<title>", "A & B"},
               {"<response>|<tokens>", "no"},
               {"<missing>", ""}};
  for (const auto& c : cases) EXPECT_EQ(FindXmlValue(xml, c.path), c.value) << c.path;
}

TEST(WinHttpXml, ListValuesMatchIgnoringCase) {
  const std::vector<std::u16string> names = {u"Inbox", u"Vell Tarvik"};
  const std::vector<std::u16string> ids = {u"1", u"2"};
  std::u16string value = u"vell tarvik";
  EXPECT_TRUE(MatchListValue(value, names));
  EXPECT_EQ(value, u"Vell Tarvik");
  value = u"VELL TARVIK";
  EXPECT_TRUE(MatchListValue(value, names, &ids));
  EXPECT_EQ(value, u"2");
  value = u"other";
  EXPECT_FALSE(MatchListValue(value, names, &ids));
  EXPECT_EQ(value, u"1");
}

}  // namespace
}  // namespace vt::crash
