/*
 * Sends files with the upload thread to a local HTTP server and checks the order and thread of its
 * events, the multipart request that arrives and the reply text it keeps. Upload creates the
 * thread object, attaches handlers that fill an UploadResult and blocks until OnEnd has run. The
 * size limit is tested apart from this, on sparse files.
 */
#include "services/upload.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "platform/net/error.h"
#include "services_fixture.h"
#include "support/multipart_body.h"

namespace vt::services {
namespace {

using test::TestReply;

struct UploadResult {
  std::vector<std::string> events;
  // Starts true and is and-ed with each event, so a single event on the main thread turns it false
  // for good. With no events it stays true, hence the separate check of `events`.
  bool events_off_main = true;
  base::String reply;
};

class UploadTest : public ServicesTest {
 protected:
  // Starts an upload of `file` and waits for its OnEnd.
  UploadResult Upload(const std::string& file, const base::String& url,
                      const net::Timeouts& timeouts = kUploadTimeouts) {
    UploadResult r;
    // Shared with the handler, which the thread frees after OnEnd has returned.
    auto ended = std::make_shared<std::promise<void>>();
    // Not deleted here: the thread frees itself, which is also why the end is awaited through the
    // promise and not through the object.
    auto* upload = new TUploadThread(dispatcher_);
    upload->Timeouts = timeouts;
    auto note = [this, &r](const char* event) {
      r.events.push_back(event);
      r.events_off_main = r.events_off_main && !dispatcher_.IsMainThread();
    };
    upload->OnBegin = [note](TUploadThread*) { note("begin"); };
    upload->OnError = [note](TUploadThread*) { note("error"); };
    upload->OnEnd = [note, &r, ended](TUploadThread* sender) {
      note("end");
      r.reply = sender->GetResponseText();
      // Has to come last, since Upload may return as soon as the promise is set and `r` must not
      // be touched after that.
      ended->set_value();
    };
    upload->AddFile(u"file", dir_.UPath(file));
    upload->StartUpload(url);
    ended->get_future().wait();
    return r;
  }
};

TEST_F(UploadTest, SendsTheFileAsAFormPartAndKeepsTheReply) {
  // The length is given because the data holds a zero byte: 8 bytes before it, the zero and 4
  // after it make 13.
  dir_.Write("my shot.png", std::string("\x89PNG\r\n\x1A\n\0data", 13));
  server_.Route("/orvane_feedback/index.php?to=upload-file",
                TestReply::Text("{\"url\":\"caf\xC3\xA9 \xE6\x97\xA5\"}"));
  UploadResult r = Upload("my shot.png", Url("/orvane_feedback/index.php?to=upload-file"));
  EXPECT_EQ(r.events, (std::vector<std::string>{"begin", "end"}));
  EXPECT_TRUE(r.events_off_main);
  // The reply is decoded as UTF-8: the bytes C3 A9 become U+00E9 and E6 97 A5 become U+65E5.
  EXPECT_EQ(r.reply, u"{\"url\":\"caf\u00E9 \u65E5\"}");

  ASSERT_EQ(server_.Requests().size(), 1u);
  auto seen = server_.Requests()[0];
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.target, "/orvane_feedback/index.php?to=upload-file");
  EXPECT_EQ(seen.Header("User-Agent"),
            "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; Maxthon)");
  auto parts = test::SplitMultipart(seen.Header("Content-Type"), seen.body);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].headers,
            (std::vector<std::string>{
                "Content-Disposition: form-data; name=\"file\"; filename=\"my shot.png\"",
                "Content-Type: image/png", "Content-Transfer-Encoding: binary"}));
  EXPECT_EQ(parts[0].content, dir_.Read("my shot.png"));
}

// OnEnd follows OnError, so code waiting for the end is released after a failure too. The page
// sent with status 500 is not kept as a reply.
TEST_F(UploadTest, AFailedPostReportsAnErrorAndKeepsNoReply) {
  dir_.Write("a.zip", "PK");
  server_.Route("/error", TestReply::Text("<html>Internal error</html>", 500));
  server_.Route("/silent", TestReply::Silent());
  std::string urls[] = {server_.Url("/error"), server_.Url("/silent"), test::RefusingUrl("/")};
  for (const std::string& url : urls) {
    UploadResult r = Upload("a.zip", base::FromUtf8(url), kTestTimeouts);
    EXPECT_EQ(r.events, (std::vector<std::string>{"begin", "error", "end"})) << url;
    EXPECT_EQ(r.reply, u"") << url;
  }
}

TEST_F(UploadTest, AFileThatCannotBeOpenedIsRefusedBeforeTheUploadStarts) {
  TUploadThread upload(dispatcher_);
  EXPECT_THROW(upload.AddFile(u"file", dir_.UPath("missing.png")), net::Error);
  EXPECT_FALSE(upload.Started());
}

// A sparse file of `size` bytes: no disk space is used.
bool MakeSparse(const std::string& path, int64_t size) {
  int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  bool ok = fd >= 0 && ::ftruncate(fd, size) == 0;
  if (fd >= 0) ::close(fd);
  return ok;
}

// Sizes above 4 GiB catch a comparison of the low 32 bits only: 0x100000001 would shrink to 1 and
// 0x100500000 to exactly the limit, and both would be allowed.
TEST(UploadSizeAllowed, ComparesTheWhole64BitSizeWithFiveMebibytes) {
  test::TempDir dir;
  struct Case {
    const char* name;
    int64_t size;
    bool allowed;
  } cases[] = {
      {"empty", 0, true},
      {"5 MiB", 0x500000, true},
      {"5 MiB and one", 0x500001, false},
      {"4 GiB less one", 0xFFFFFFFFLL, false},
      {"4 GiB", 0x100000000LL, false},
      {"4 GiB and one byte", 0x100000001LL, false},
      {"4 GiB and 5 MiB", 0x100500000LL, false},
  };
  for (const Case& c : cases) {
    // Stops the test on failure, because a file that was never made counts as allowed and would
    // blur the result.
    ASSERT_TRUE(MakeSparse(dir.Path(c.name), c.size)) << c.name;
    EXPECT_EQ(UploadSizeAllowed(dir.UPath(c.name)), c.allowed) << c.name;
  }
  // A missing file passes the size check; it is AddFile that refuses it, by throwing.
  EXPECT_TRUE(UploadSizeAllowed(dir.UPath("missing")));
}

}  // namespace
}  // namespace vt::services
