// The program's side of the browser helper, with the test playing the helper over the socket
// the view hands to the program it starts.
#include "platform/web/helper_web_view.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>

#include "base/temp_dir.h"
#include "platform/shell/spawn.h"

namespace vt::web {
namespace {

// Keeps the helper's end of the socket instead of starting a program.
class PlayHelper : public shell::Launcher {
 public:
  // Keeps the command line for the tests to check and reports success as if a program had started.
  bool Launch(const shell::SpawnCommand& command) override {
    argv = command.argv;
    as = command.as;
    // A duplicate stays valid whatever the caller does with pass_fd after the launch. It is closed
    // in TearDown.
    fd = ::fcntl(command.pass_fd, F_DUPFD_CLOEXEC, 0);
    return fd >= 0;
  }
  std::vector<std::string> argv;
  std::optional<shell::Credentials> as;
  int fd = -1;
};

class HelperWebViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The launcher has to be in place before Start, which launches through it and so fills in
    // helper_.fd.
    shell::SetLauncher(&helper_);
    ASSERT_TRUE(view_.Start("/opt/vt/velltarvik-web", user_));
    ASSERT_GE(helper_.fd, 0);
  }
  // Runs while the fixture's members still exist, so the launcher pointer is cleared before
  // helper_ is destroyed.
  void TearDown() override {
    shell::SetLauncher(nullptr);
    if (helper_.fd >= 0) ::close(helper_.fd);
  }

  void Send(const WebFrame& frame) { ASSERT_TRUE(WriteAll(helper_.fd, EncodeWebFrame(frame))); }
  // Sends a frame with an open file attached. The kernel gives the receiver a descriptor of its
  // own, so the caller may close `file` as soon as this returns.
  void SendWithFile(const WebFrame& frame, int file) {
    std::string bytes = EncodeWebFrame(frame);
    iovec io{bytes.data(), bytes.size()};
    // The buffer is read as a cmsghdr and needs its alignment. CMSG_SPACE counts the padding after
    // the data, while CMSG_LEN below leaves it out.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &file, sizeof(int));
    ASSERT_EQ(::sendmsg(helper_.fd, &msg, 0), static_cast<ssize_t>(bytes.size()));
  }
  // The next message the program sent to the helper.
  WebFrame Receive() {
    // One recv may bring part of a frame or several frames. from_program_ keeps what is left over
    // between calls, so a second frame is returned without touching the socket. A closed socket
    // gives a default frame, which fails the comparison, but a silent one blocks without a time
    // limit.
    for (;;) {
      if (auto f = from_program_.Next()) return *f;
      char buffer[4096];
      ssize_t n = ::recv(helper_.fd, buffer, sizeof buffer, 0);
      if (n <= 0) return {};
      from_program_.Append(std::string_view(buffer, static_cast<size_t>(n)));
    }
  }
  // Runs the dispatcher on the test's thread until `done` holds, or returns false after five
  // seconds. Work the view posts is handled in here, so callbacks may change the test's locals
  // without a lock.
  template <typename Done>
  bool RunUntil(Done done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      dispatcher_.WaitForWork(20);
      dispatcher_.ProcessMessages();
    }
    return true;
  }

  // Declared before view_, which holds on to it, and so destroyed after it.
  base::Dispatcher dispatcher_;
  PlayHelper helper_;
  shell::DesktopUser user_{1000, 1000, {1000}, "ada", "/home/ada", "/run/user/1000", ""};
  HelperWebView view_{dispatcher_};
  WebFrameReader from_program_;
};

TEST_F(HelperWebViewTest, ThreadedNavigationsAreDecidedByTheHost) {
  EXPECT_EQ(helper_.argv, (std::vector<std::string>{"/opt/vt/velltarvik-web"}));
  std::vector<base::String> asked, completed;
  view_.OnBeforeNavigate = [&](const base::String& url, bool& cancel) {
    asked.push_back(url);
    cancel = url.find(u"blocked") != base::String::npos;
  };
  view_.OnNavigateComplete = [&](const base::String& url) { completed.push_back(url); };
  view_.Navigate(u"http://a/\u65E5");
  EXPECT_EQ(Receive(), (WebFrame{WebMessage::Navigate, 0, "http://a/\xE6\x97\xA5"}));
  Send({WebMessage::Ready, 4321, ""});
  Send({WebMessage::BeforeNavigate, 1, "http://a/ok"});
  Send({WebMessage::BeforeNavigate, 2, "http://a/blocked"});
  // A command is put to the same handler as a navigation but gets no Decision back, since the
  // helper is not waiting for one.
  Send({WebMessage::Command, 0, "javascript:add-file;"});
  Send({WebMessage::NavigateComplete, 0, "http://a/ok"});
  // NavigateComplete was sent last, so once it has been handled the earlier messages have been
  // too, and both decisions can be read.
  ASSERT_TRUE(RunUntil([&] { return !completed.empty(); }));
  EXPECT_EQ(Receive(), (WebFrame{WebMessage::Decision, 1, "go"}));
  EXPECT_EQ(Receive(), (WebFrame{WebMessage::Decision, 2, "cancel"}));
  EXPECT_EQ(asked, (std::vector<base::String>{u"http://a/ok", u"http://a/blocked",
                                              u"javascript:add-file;"}));
  EXPECT_EQ(view_.HelperPid(), 4321);
}

TEST_F(HelperWebViewTest, AChosenFileArrivesOpened) {
  test::TempDir dir;
  dir.Write("f.zip", "content");
  std::string path;
  std::shared_ptr<base::Fd> file;
  int answers = 0;
  view_.ChooseFile(u"|*.zip|", [&](const std::string& p, std::shared_ptr<base::Fd> f) {
    ++answers;
    path = p;
    file = std::move(f);
  });
  WebFrame request = Receive();
  EXPECT_EQ(request.kind, WebMessage::ChooseFile);
  EXPECT_EQ(request.text, "|*.zip|");
  int fd = ::open(dir.Path("f.zip").c_str(), O_RDONLY | O_CLOEXEC);
  // The answer has to repeat the request's id, which ties it to the callback waiting for it.
  SendWithFile({WebMessage::FileChosen, request.id, dir.Path("f.zip")}, fd);
  ::close(fd);
  ASSERT_TRUE(RunUntil([&] { return answers == 1; }));
  EXPECT_EQ(path, dir.Path("f.zip"));
  ASSERT_TRUE(file);
  char buffer[16] = {};
  // Seven of the 16 zeroed bytes are filled, which leaves the terminator EXPECT_STREQ needs. The
  // read works although the test has closed its own descriptor.
  EXPECT_EQ(::pread(file->get(), buffer, sizeof buffer, 0), 7);
  EXPECT_STREQ(buffer, "content");

  // A path without a file is no choice.
  view_.ChooseFile(u"|*.png|", [&](const std::string& p, std::shared_ptr<base::Fd> f) {
    ++answers;
    path = p;
    file = std::move(f);
  });
  request = Receive();
  // The callback still runs, so its caller is not left waiting. `path` and `file` hold the first
  // choice until then, so the empty values below must come from this answer.
  Send({WebMessage::FileChosen, request.id, "/etc/shadow"});
  ASSERT_TRUE(RunUntil([&] { return answers == 2; }));
  EXPECT_EQ(path, "");
  EXPECT_FALSE(file);
}

TEST_F(HelperWebViewTest, ABadMessageEndsTheHelperAndScriptsFail) {
  std::string bad(12, '\0');
  bad[0] = 99;
  // Written raw, because the bytes are not a frame the encoder was asked to make. The view gives
  // up the helper on such input and does not look for a next message.
  ASSERT_TRUE(WriteAll(helper_.fd, bad));
  ASSERT_TRUE(RunUntil([&] { return !view_.Running(); }));
  // With the helper gone a script call throws at once and does not wait for a result.
  EXPECT_THROW(view_.ExecScript(u"uploadBegain()"), ScriptError);
}

}  // namespace
}  // namespace vt::web
