/*
 * Posts forms of files to a local server and takes the received body apart again with
 * SplitMultipart, which is given the Content-Type header along with the body. AddFile opens a file
 * at once and throws if it cannot, so a bad path shows up before any request is made. The form
 * then holds the open descriptor until Clear, which lets one form be posted more than once.
 */
#include <gtest/gtest.h>

#include "base/temp_dir.h"
#include "platform/net/error.h"
#include "platform/net/http.h"
#include "support/http_test_server.h"
#include "support/multipart_body.h"

namespace vt::net {
namespace {

using test::HttpTestServer;
using test::TestReply;

TEST(MultipartPost, SendsOnePartPerFileWithItsNameTypeAndBytes) {
  test::TempDir dir;
  // The length of 13 is given because the text holds a zero byte, where a plain C string would
  // end. The line break followed by "--" resembles the start of a boundary line and must still
  // arrive as content.
  std::string bytes("PNG\0\r\n--\r\nend", 13);
  dir.Write("my shot.png", bytes);
  dir.Write("notes", "plain");
  MultipartForm form;
  form.AddFile(u"file", dir.UPath("my shot.png"));
  form.AddFile(u"extra", dir.UPath("notes"));

  HttpTestServer server;
  server.Route("/upload", TestReply::Text("{\"ok\":1}"));
  HttpRequest request;
  request.url = server.Url("/upload");
  HttpReply reply = HttpPost(request, form);
  EXPECT_TRUE(reply.Ok());
  EXPECT_EQ(reply.body, "{\"ok\":1}");

  ASSERT_EQ(server.Requests().size(), 1u);
  auto seen = server.Requests()[0];
  EXPECT_EQ(seen.method, "POST");
  EXPECT_FALSE(seen.HasHeader("Expect"));
  auto parts = test::SplitMultipart(seen.Header("Content-Type"), seen.body);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].headers,
            (std::vector<std::string>{
                "Content-Disposition: form-data; name=\"file\"; filename=\"my shot.png\"",
                "Content-Type: image/png", "Content-Transfer-Encoding: binary"}));
  EXPECT_EQ(parts[0].content, bytes);
  EXPECT_EQ(parts[1].headers[0],
            "Content-Disposition: form-data; name=\"extra\"; filename=\"notes\"");
  // "notes" has no extension, so its part gets the default type.
  EXPECT_EQ(parts[1].headers[1], "Content-Type: application/octet-stream");
  EXPECT_EQ(parts[1].content, "plain");
}

TEST(MultipartPost, ReadsTheFilesFromTheStartEachTime) {
  test::TempDir dir;
  dir.Write("a.txt", "abc");
  MultipartForm form;
  form.AddFile(u"file", dir.UPath("a.txt"));
  HttpTestServer server;
  HttpRequest request;
  request.url = server.Url("/upload");
  HttpPost(request, form);
  // Both posts read the same open file, so the second would send nothing if it went on from where
  // the first stopped.
  HttpPost(request, form);
  auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 2u);
  for (const auto& s : seen) {
    auto parts = test::SplitMultipart(s.Header("Content-Type"), s.body);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].content, "abc");
  }
}

TEST(MultipartPost, AFileNameCannotBreakOutOfItsHeader) {
  test::TempDir dir;
  // Linux allows quotes and line breaks in file names. Sent as they are, they would end the
  // filename value and start a header line of their own.
  dir.Write("a\"b\r\nX-Injected: 1.txt", "x");
  MultipartForm form;
  form.AddFile(u"file", dir.UPath("a\"b\r\nX-Injected: 1.txt"));
  HttpTestServer server;
  HttpRequest request;
  request.url = server.Url("/upload");
  HttpPost(request, form);
  ASSERT_EQ(server.Requests().size(), 1u);
  auto seen = server.Requests()[0];
  auto parts = test::SplitMultipart(seen.Header("Content-Type"), seen.body);
  ASSERT_EQ(parts.size(), 1u);
  // The quote becomes %22, the carriage return %0D and the line feed %0A, which keeps the whole
  // name on one header line.
  EXPECT_EQ(parts[0].headers[0],
            "Content-Disposition: form-data; name=\"file\"; filename=\"a%22b%0D%0AX-Injected: "
            "1.txt\"");
  EXPECT_EQ(parts[0].content, "x");
}

TEST(MultipartForm, RefusesWhatCannotBeOpenedAsAFile) {
  test::TempDir dir;
  MultipartForm form;
  EXPECT_THROW(form.AddFile(u"file", dir.UPath("missing.png")), Error);
  EXPECT_THROW(form.AddFile(u"file", dir.UPath("")), Error);
  // A refused file leaves no part behind.
  EXPECT_TRUE(form.Parts().empty());
}

TEST(MultipartForm, ClearClosesTheFiles) {
  test::TempDir dir;
  dir.Write("a.txt", "abc");
  MultipartForm form;
  form.AddFile(u"file", dir.UPath("a.txt"));
  // Only the number is copied; the form still owns the descriptor.
  int fd = form.Parts()[0].file.get();
  form.Clear();
  EXPECT_TRUE(form.Parts().empty());
  // fcntl fails on a closed descriptor. Nothing may open a file between Clear and this line, since
  // the freed number could be handed out again.
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

}  // namespace
}  // namespace vt::net
