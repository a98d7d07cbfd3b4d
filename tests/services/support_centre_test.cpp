/*
 * Runs the support centre against a fake browser view, a fake desktop and the loopback server. A
 * form polls for unread messages, picks a page, and answers the page's links by loading, uploading
 * or taking a screenshot; the results come back as script calls recorded by the view. Uploads work
 * in the background and their end is handled in the main-thread queue, so the tests pump that
 * queue before checking. The last tests cover the text helpers alone: reply parsing, escaping and
 * file names.
 */
#include "services/support_centre.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>

#include "platform/net/http.h"
#include "platform/web/fake_web_view.h"
#include "services_fixture.h"

namespace vt::services {
namespace {

using test::TestReply;

// The desktop as the tests play it: the chooser and the picker answer from queues.
class FakeDesk : public ISupportDesk {
 public:
  void ShowWindow() override { events.push_back("show"); }
  void HideWindow() override { events.push_back("hide"); }
  void Pause(int) override {}
  int MessageDlg(const base::String& caption, const base::String& text, int kind,
                 int buttons) override {
    // The whole box is flattened into one string, caption|text|kind|buttons, so a test can compare
    // it in one step.
    boxes.push_back(base::ToUtf8(caption + u"|" + text) + "|" + std::to_string(kind) + "|" +
                    std::to_string(buttons));
    return 1;
  }
  std::optional<ChosenFile> ChooseFile(const base::String& filter) override {
    filters.push_back(filter);
    // An empty queue acts like a dialog the user cancelled; otherwise each call uses up one entry.
    if (chosen.empty()) return std::nullopt;
    ChosenFile file = chosen.front();
    chosen.pop_front();
    return file;
  }
  std::optional<std::string> PickScreenRegion() override {
    events.push_back("pick");
    return picked;
  }
  void HandToUser(const std::string& path) override { handed.push_back(path); }

  std::vector<std::string> events, boxes, handed;
  std::vector<base::String> filters;
  std::deque<ChosenFile> chosen;
  // Left unset, it plays a user who cancels the picker.
  std::optional<std::string> picked;
};

class SupportCentreTest : public ServicesTest {
 protected:
  static constexpr char kPage[] = "/orvane_feedback/index.php?to=";

  base::String Page(const std::string& name) const { return Url(kPage + name); }

  std::unique_ptr<TFrmVellSupport> Create(const std::string& unread_reply) {
    // The route must exist before the form does, because creating the form starts the poll. The
    // poll sends the guid with plain braces, whereas the page addresses carry them as %7B and %7D.
    server_.Route(std::string(kPage) + "fetch-unread-message&guid={G-1}",
                  TestReply::Text(unread_reply));
    auto form = TFrmVellSupport::CreateSupportForm(
        view_, desk_, u"{G-1}", 13, u"2.2.6131", false, [this] { ++unread_read_; }, dispatcher_);
    form->WaitForPoll();
    return form;
  }

  // Runs the test's main-thread queue until `done` holds (at most 10 s).
  template <typename Done>
  bool RunUntil(Done done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      dispatcher_.WaitForWork(50);
      dispatcher_.ProcessMessages();
    }
    return true;
  }

  // A file of `size` bytes that takes no room on the disk.
  std::string SparseFile(const std::string& name, off_t size) {
    std::string path = dir_.Path(name);
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
    return path;
  }

  size_t Uploads() const {
    size_t n = 0;
    // Uploads are the only POST requests made here; the poll is not counted.
    for (const auto& r : server_.Requests()) n += r.method == "POST";
    return n;
  }

  web::FakeWebView view_;
  FakeDesk desk_;
  int unread_read_ = 0;
};

TEST_F(SupportCentreTest, ThreadedPollOpensThePageForTheUnreadCount) {
  // One unread message opens that very question by its id, several open the list, and none opens
  // the home page, which gets no identity parameters.
  const base::String params =
      u"&guid=%7BG-1%7D&product_id=13&version=2.2.6131&system_info=10.0.19045&vip=0";
  struct Case {
    std::string reply;
    int count;
    base::String page;
  } cases[] = {
      {"[]", 0, Page("home")},
      {"[{\"id\":42}]", 1, Page("question") + u"&id=42" + params},
      {"[{\"id\":42},{\"id\":7}]", 2, Page("my-feedback") + params},
  };
  for (const Case& c : cases) {
    view_.Loaded.clear();
    auto form = Create(c.reply);
    EXPECT_EQ(form->GetUnreadCount(), c.count) << c.reply;
    form->ShowSupportCenter();
    ASSERT_FALSE(view_.Loaded.empty());
    EXPECT_EQ(view_.Loaded.back(), c.page) << c.reply;
    // Showing the page counts as having read the messages, so the count drops to 0.
    EXPECT_EQ(form->GetUnreadCount(), 0);
    size_t loads = view_.Loaded.size();
    form->ShowSupportCenter();
    EXPECT_EQ(view_.Loaded.size(), loads) << "a second show keeps the page";
    EXPECT_EQ(desk_.events.back(), "show");
  }
  // Three forms were made, so the callback ran once for each, including the one that had nothing
  // unread.
  EXPECT_EQ(unread_read_, 3);
}

TEST_F(SupportCentreTest, APollThatFailsLeavesNoUnreadMessages) {
  // The form is created directly here because Create would route a good reply over this failing
  // one.
  server_.Route(std::string(kPage) + "fetch-unread-message&guid={G-1}", TestReply::Text("", 500));
  auto form = TFrmVellSupport::CreateSupportForm(view_, desk_, u"{G-1}", 13, u"1", true,
                                                 [this] { ++unread_read_; }, dispatcher_);
  form->WaitForPoll();
  EXPECT_EQ(form->GetUnreadCount(), 0);
  // The callback runs after a failed poll as well, so whoever waits for it is not left hanging.
  EXPECT_EQ(unread_read_, 1);
}

TEST_F(SupportCentreTest, PagesThatNeedTheIdentityAreIssuedAgainOnce) {
  auto form = Create("[]");
  form->SystemInfo = u"6.1 7601";
  // The & and = in the version would add a parameter of their own if they were not escaped:
  // "2.2&x=1" becomes "2.2%26x%3D1". The space in the system information becomes %20 here, not the
  // plus sign that FormEscape gives.
  form->Version = u"2.2&x=1";
  const base::String params =
      u"&guid=%7BG-1%7D&product_id=13&version=2.2%26x%3D1&system_info=6.1%207601&vip=0";
  // The identity is added to a question with an id, to write-question with or without more
  // parameters, and to a bare my-feedback in either case. An address that already has a guid is
  // left alone. The row with %41 and %s shows that the address is neither decoded nor used as a
  // format string.
  struct Case {
    base::String url;
    base::String loaded;  // empty: nothing is loaded
  } cases[] = {
      {Page("question&id=5"), Page("question&id=5") + params},
      {Page("write-question"), Page("write-question") + params},
      {Page("write-question%41&a=%s"), Page("write-question%41&a=%s") + params},
      {base::UpperCase(Page("my-feedback")), base::UpperCase(Page("my-feedback")) + params},
      {Page("my-feedback&x=1"), Page("my-feedback&x=1")},
      {base::UpperCase(Page("question")), base::UpperCase(Page("question"))},
      {Page("question&guid=mine"), Page("question&guid=mine")},
      {Page("home"), Page("home")},
  };
  for (const Case& c : cases) {
    view_.Loaded.clear();
    view_.Requested.clear();
    view_.Click(c.url);
    ASSERT_EQ(view_.Loaded.size(), 1u) << base::ToUtf8(c.url);
    EXPECT_EQ(view_.Loaded[0], c.loaded);
    // The address issued again carries a guid and so does not match a second time; without that
    // rule each load would start another.
    EXPECT_LE(view_.Requested.size(), 1u) << "never loops";
  }
}

TEST_F(SupportCentreTest, OnlyWebAddressesAndTheCommandLinksAreFollowed) {
  auto form = Create("[]");
  // The scheme of a web address may be in any case, but a command link must match to the letter: a
  // trailing space or capitals make it an ordinary javascript address, which is refused. The exact
  // link does not load either, since it runs its command instead.
  struct Case {
    const char16_t* url;
    bool loads;
  } cases[] = {
      {u"http://example.invalid/", true},
      {u"HTTPS://example.invalid/a", true},
      {u"file:///etc/shadow", false},
      {u"javascript:alert(1)", false},
      {u"javascript:add-file; ", false},
      {u"JAVASCRIPT:add-file;", false},
      {u"data:text/html,<b>x</b>", false},
      {u"about:blank", false},
      {u"javascript:add-file;", false},
  };
  for (const Case& c : cases) EXPECT_EQ(view_.Click(c.url), c.loads) << base::ToUtf8(c.url);
  // Three rows resemble the add-file link and only one opened the dialog. No file is queued, so
  // that dialog counts as cancelled and no upload begins.
  EXPECT_EQ(desk_.filters, (std::vector<base::String>{kArchiveFilter}))
      << "only the exact link runs its command";
  view_.Click(u"javascript:add-image;");
  EXPECT_EQ(desk_.filters.back(), kImageFilter);
}

TEST_F(SupportCentreTest, UploadsUpToFiveMebibytes) {
  server_.Route(std::string(kPage) + "upload-file", TestReply::Text("{\"ok\":1}"));
  auto form = Create("[]");
  // The limit is 5 * 1024 * 1024 = 5242880 bytes and is itself allowed. One byte more brings up
  // the box and starts nothing.
  form->UploadFile(base::FromUtf8(SparseFile("big.zip", 5242881)));
  EXPECT_TRUE(form->CurrentUpload.empty());
  EXPECT_EQ(desk_.boxes,
            (std::vector<std::string>{"Confirm|The file can't be larger than 5M|1|4"}));
  base::String exact = base::FromUtf8(SparseFile("exact.zip", 5242880));
  form->UploadFile(exact);
  // CurrentUpload is set as soon as the upload starts and emptied when its end is handled, which
  // makes it the sign to wait for.
  EXPECT_EQ(form->CurrentUpload, exact);
  ASSERT_TRUE(RunUntil([&] { return form->CurrentUpload.empty(); }));
  EXPECT_EQ(Uploads(), 1u);
  EXPECT_EQ(desk_.boxes.size(), 1u);
  // The reply is form-escaped before it goes into the script, so {"ok":1} arrives as
  // %7B%22ok%22%3A1%7D. The extension keeps its dot.
  EXPECT_EQ(view_.Scripts, (std::vector<base::String>{
                               u"uploadBegain(\"exact.zip\", \".zip\")",
                               u"uploadCallback(\"exact.zip\", \"%7B%22ok%22%3A1%7D\")"}));
}

TEST_F(SupportCentreTest, ThreadedUploadsRunOneAtATimeEvenAcrossANavigation) {
  server_.Route(std::string(kPage) + "upload-file", TestReply::Text("done"));
  auto form = Create("[]");
  dir_.Write("a.zip", "a");
  dir_.Write("b.zip", "b");
  // Without an open descriptor the file is opened by its path.
  desk_.chosen = {{dir_.UPath("a.zip"), nullptr}, {dir_.UPath("b.zip"), nullptr}};
  view_.Click(u"javascript:add-file;");
  view_.Click(u"javascript:add-file;");
  // The second click came while a.zip was still uploading and did not take its place.
  EXPECT_EQ(form->CurrentUpload, dir_.UPath("a.zip"));
  view_.Click(Page("home"));
  // Leaving the page makes the form forget the file, but the upload itself goes on and still
  // blocks the next one.
  EXPECT_TRUE(form->CurrentUpload.empty());
  form->UploadFile(dir_.UPath("b.zip"));
  EXPECT_TRUE(form->CurrentUpload.empty()) << "the first upload still runs";
  // The first request is the poll and the second is the upload.
  ASSERT_TRUE(server_.WaitForRequests(2, std::chrono::seconds(10)));
  dispatcher_.ProcessMessages();
  // The reply is kept even though no page is told of it, so it shows that the old upload's end was
  // handled and a new one may start.
  ASSERT_TRUE(RunUntil([&] { return !form->UploadReply.empty(); }));
  EXPECT_TRUE(view_.Scripts.empty()) << "the new page hears nothing of the old upload";
  form->UploadFile(dir_.UPath("b.zip"));
  EXPECT_EQ(form->CurrentUpload, dir_.UPath("b.zip"));
  ASSERT_TRUE(RunUntil([&] { return form->CurrentUpload.empty(); }));
  EXPECT_EQ(Uploads(), 2u);
}

TEST_F(SupportCentreTest, ScriptsCarryHostileNamesAsPlainStrings) {
  server_.Route(std::string(kPage) + "upload-file", TestReply::Text("it's \"quoted\"</script>"));
  auto form = Create("[]");
  // The name has a double quote, a backslash, a single quote and a newline, each of which could
  // end or break the script's string. The extension starts at the last dot and keeps its capitals.
  std::string name = "a\"b\\c');alert(1);--\n.x.PNG";
  dir_.Write(name, "png");
  form->UploadFile(dir_.UPath(name));
  ASSERT_TRUE(RunUntil([&] { return form->CurrentUpload.empty(); }));
  // Name and reply are treated differently. The name only gets JavaScript escapes, while the reply
  // is form-escaped first, which leaves the apostrophe as it is, and then JavaScript-escaped,
  // which turns "it's" into "it\'s".
  EXPECT_EQ(view_.Scripts,
            (std::vector<base::String>{
                u"uploadBegain(\"a\\\"b\\\\c\\');alert(1);--\\n.x.PNG\", \".PNG\")",
                u"uploadCallback(\"a\\\"b\\\\c\\');alert(1);--\\n.x.PNG\", "
                u"\"it\\'s+%22quoted%22%3C%2Fscript%3E\")"}));
}

TEST_F(SupportCentreTest, AFailedUploadAndAFailingScriptAreReportedQuietly) {
  server_.Route(std::string(kPage) + "upload-file", TestReply::Text("", 503));
  auto form = Create("[]");
  dir_.Write("f.rar", "r");
  view_.FailScripts = "ReferenceError: uploadBegain is not defined";
  form->UploadFile(dir_.UPath("f.rar"));
  ASSERT_TRUE(RunUntil([&] { return form->CurrentUpload.empty(); }));
  // An error status gives this fixed text in place of the server's reply, so the page's callback
  // still gets an answer.
  EXPECT_EQ(form->UploadReply, u"{\"err\":\"upload failure\"}");
  // The failure of the first script does not keep the second from being sent.
  ASSERT_EQ(view_.Scripts.size(), 2u);
  EXPECT_EQ(view_.Scripts[1],
            u"uploadCallback(\"f.rar\", \"%7B%22err%22%3A%22upload+failure%22%7D\")");
}

TEST_F(SupportCentreTest, AFileThatCannotBeOpenedStartsNoUpload) {
  auto form = Create("[]");
  // The second path is a folder, which can be opened for reading on Linux, so a successful open
  // alone is not enough to start an upload.
  for (const base::String& path : {dir_.UPath("missing.zip"), base::FromUtf8(dir_.Path().string())}) {
    form->UploadFile(path);
    EXPECT_TRUE(form->CurrentUpload.empty()) << base::ToUtf8(path);
  }
  dir_.Write("ok.zip", "z");
  server_.Route(std::string(kPage) + "upload-file", TestReply::Text("ok"));
  form->UploadFile(dir_.UPath("ok.zip"));
  // Had a refused file left the form marked as busy, this upload would be turned away.
  EXPECT_FALSE(form->CurrentUpload.empty()) << "no upload was left marked as running";
  ASSERT_TRUE(RunUntil([&] { return form->CurrentUpload.empty(); }));
  EXPECT_EQ(Uploads(), 1u);
}

// A chosen file comes opened by the user who chose it: that open file is uploaded, whatever
// the path names by the time the upload starts.
TEST_F(SupportCentreTest, AChosenFileIsUploadedAsItWasOpened) {
  server_.Route(std::string(kPage) + "upload-file", TestReply::Text("ok"));
  auto form = Create("[]");
  dir_.Write("chosen.zip", "what the user chose");
  // The descriptor is taken before the rename. The rename gives the name to another file, while
  // the descriptor still refers to the first one.
  int fd = ::open(dir_.Path("chosen.zip").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  dir_.Write("other", "something else");
  ASSERT_EQ(::rename(dir_.Path("other").c_str(), dir_.Path("chosen.zip").c_str()), 0);
  desk_.chosen = {{dir_.UPath("chosen.zip"), std::make_shared<base::Fd>(fd)}};
  view_.Click(u"javascript:add-file;");
  // An empty CurrentUpload alone would also hold if no upload had started, so the request is
  // counted too.
  ASSERT_TRUE(RunUntil([&] { return form->CurrentUpload.empty() && Uploads() == 1; }));
  std::string body = server_.Requests().back().body;
  EXPECT_NE(body.find("what the user chose"), std::string::npos);
  EXPECT_EQ(body.find("something else"), std::string::npos);
  // The name sent to the server comes from the path, although the content comes from the
  // descriptor.
  EXPECT_NE(body.find("filename=\"chosen.zip\""), std::string::npos);
}

TEST_F(SupportCentreTest, AStaleUploadEndIsNotReported) {
  auto form = Create("[]");
  // The name is set by hand and no upload runs, so neither 77 nor 0 belongs to one. A late message
  // must not report to the page or clear the name of a newer upload, and an unknown code is
  // ignored.
  form->CurrentUpload = u"/x/current.zip";
  form->HandleMessage(WM_UPLOAD_NOTIFY, 1, 77);
  form->HandleMessage(WM_UPLOAD_NOTIFY, 0, 77);
  form->HandleMessage(WM_UPLOAD_NOTIFY, 9, 0);
  EXPECT_TRUE(view_.Scripts.empty());
  EXPECT_EQ(form->CurrentUpload, u"/x/current.zip");
}

TEST_F(SupportCentreTest, AScreenshotIsUploadedAndItsFileDeleted) {
  server_.Route(std::string(kPage) + "upload-file", TestReply::Text("shot"));
  ::setenv("TMPDIR", dir_.Path().c_str(), 1);
  auto form = Create("[]");
  desk_.picked = std::string("\x89PNG\r\n\x1A\n", 8);
  view_.Click(u"javascript:screenshot;");
  // The window is hidden before the picker opens, so that it does not cover the screen being
  // picked from, and is shown again afterwards.
  EXPECT_EQ(desk_.events, (std::vector<std::string>{"hide", "pick", "show"}));
  ASSERT_EQ(desk_.handed.size(), 1u);
  std::string shot = desk_.handed[0];
  EXPECT_TRUE(std::filesystem::exists(shot));
  ASSERT_TRUE(RunUntil([&] { return form->CurrentUpload.empty(); }));
  ::unsetenv("TMPDIR");
  EXPECT_FALSE(std::filesystem::exists(shot));
  // The temporary folder is the test's own, so an empty listing proves that nothing was left
  // behind.
  EXPECT_EQ(dir_.Listing(), "");
  ASSERT_EQ(view_.Scripts.size(), 2u);
  EXPECT_NE(view_.Scripts[0].find(u"\", \".png\")"), base::String::npos);
  ASSERT_EQ(server_.Requests().size(), 2u);
  EXPECT_NE(server_.Requests()[1].body.find("\x89PNG"), std::string::npos);
}

TEST_F(SupportCentreTest, ACancelledPickerUploadsNothing) {
  auto form = Create("[]");
  // Code 2 starts the screenshot directly, without a click. The window must come back after a
  // cancelled pick as well.
  form->HandleMessage(WM_UPLOAD_NOTIFY, 2, 0);
  EXPECT_EQ(desk_.events, (std::vector<std::string>{"hide", "pick", "show"}));
  EXPECT_TRUE(desk_.handed.empty());
  EXPECT_TRUE(form->CurrentUpload.empty());
}

TEST(SupportText, UnreadRepliesGiveTheIntegerIds) {
  // The reply must be one whole, valid JSON array: a trailing comma or trailing text loses even
  // the good ids. Within a valid array, entries without an integer id are skipped one by one. An
  // id outside 32 bits, such as 2147483648, is dropped rather than wrapped round.
  struct Case {
    std::string reply;
    std::vector<int32_t> ids;
  } cases[] = {
      {"[]", {}},
      {"[{\"id\":42},{\"id\":7,\"t\":\"x\"}]", {42, 7}},
      {"{}", {}},
      {"{\"id\":1}", {}},
      {"garbage", {}},
      {"", {}},
      {"[{\"id\":1},]", {}},
      {"[{\"id\":\"3\"},{\"id\":4.5},{\"id\":null},{},5,{\"id\":-2}]", {-2}},
      {"[{\"id\":2147483647},{\"id\":2147483648},{\"id\":-2147483649}]", {2147483647}},
      {"[{\"id\":1}] trailing", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseUnreadIds(c.reply), c.ids) << c.reply;
}

TEST(SupportText, EscapingTables) {
  // Angle brackets are escaped so that no closing script tag can appear in the text. U+2028 and
  // U+2029 are line ends to JavaScript, so they are escaped like other line breaks, while other
  // characters outside ASCII stay as they are.
  struct JsCase {
    const char16_t* text;
    const char16_t* escaped;
  } js[] = {
      {u"plain name.png", u"plain name.png"},
      {u"a\"b", u"a\\\"b"},
      {u"a\\b", u"a\\\\b"},
      {u"it's", u"it\\'s"},
      {u"a\nb\rc\td", u"a\\nb\\rc\\u0009d"},
      {u"</script>", u"\\u003C/script\\u003E"},
      {u"x\u2028y\u2029", u"x\\u2028y\\u2029"},
      {u"caf\u00E9 \u65E5", u"caf\u00E9 \u65E5"},
  };
  for (const JsCase& c : js) EXPECT_EQ(JsStringText(c.text), c.escaped) << base::ToUtf8(c.text);
  // Works on bytes, so the two UTF-8 bytes of an accented e become two escapes. A zero byte ends
  // the text: the last input is five bytes long and gives only "ab".
  struct FormCase {
    std::string text;
    std::string escaped;
  } form[] = {
      {"AZaz09!$'()*-.@_", "AZaz09!$'()*-.@_"},
      {"a b", "a+b"},
      {"{\"k\":\"v\"}", "%7B%22k%22%3A%22v%22%7D"},
      {"~/%&+=", "%7E%2F%25%26%2B%3D"},
      {"caf\xC3\xA9", "caf%C3%A9"},
      {std::string("ab\0cd", 5), "ab"},
  };
  for (const FormCase& c : form) EXPECT_EQ(FormEscape(c.text), c.escaped) << c.text;
}

TEST(SupportText, NamesAndExtensions) {
  EXPECT_EQ(FileNameOf(u"/tmp/x/shot.png"), u"shot.png");
  EXPECT_EQ(FileExtOf(u"/tmp/x/shot.png"), u".png");
  // A dot in a folder's name does not count; only the last part of the path is searched.
  EXPECT_EQ(FileExtOf(u"/tmp/x.d/archive"), u"");
  EXPECT_EQ(FileExtOf(u"a.tar.gz"), u".gz");
}

}  // namespace
}  // namespace vt::services
