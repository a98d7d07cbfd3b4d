// The presenter's two ends over a socket pair: the host on the headless backend's main
// thread, the caller on a thread of its own, as a failing process's handler thread would be;
// and the caller against presenters that die or misbehave.
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "../win_fixture.h"
#include "platform/win/presenter/presenter_client.h"
#include "platform/win/presenter/presenter_host.h"

namespace vt::win::testing {
namespace {

using Event = PresenterClient::Event;

// Owns both ends of a connected pair and closes what is left at the end. Take hands an end to a
// new owner and leaves -1 behind, so that it is not closed a second time, when its number may
// already belong to another file.
struct SocketPair {
  SocketPair() { socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd); }
  ~SocketPair() {
    for (int f : fd)
      if (f >= 0) close(f);
  }
  int Take(int i) { return std::exchange(fd[i], -1); }
  int fd[2] = {-1, -1};
};

// A dialog with a window that echoes every update back as a choice.
DialogTable EchoDialogs(HWND* shown) {
  DialogTable table;
  // Only the pointer is copied, so the caller's HWND must outlive the table.
  table["echo"] = [shown](DialogSession& s) {
    s.window = CreateWindowEx(0, std::u16string(u"echo"), WS_POPUP | WS_VISIBLE, 0, 0, 100, 50,
                              nullptr, DefWindowProc);
    *shown = s.window;
    // The callback is stored in the session it refers to, so the session has to stay at one
    // address while the dialog is open.
    s.on_update = [&s](const Fields& f) { s.Choose("seen", Fields{{"text", std::string(f.GetOr("text"))}}); };
  };
  return table;
}

class PresenterThreaded : public WinTest {};

TEST_F(PresenterThreaded, ADialogSeesItsKeysBeforeTheDialogManager) {
  SocketPair pair;
  DialogTable dialogs;
  std::vector<UINT> seen;
  dialogs["keys"] = [&](DialogSession& s) {
    s.window = CreateWindowEx(0, std::u16string(u"keys"), WS_POPUP | WS_VISIBLE, 0, 0, 100, 50,
                              nullptr, DefWindowProc);
    s.on_message = [&](MSG& m) {
      // Key-up messages are let through with false, which is why the list below holds only the two
      // presses.
      if (m.message != WM_KEYDOWN) return false;
      seen.push_back(static_cast<UINT>(m.wParam));
      // Closing with a word of its own shows that the dialog got Escape first, before the dialog
      // manager could turn it into a cancel.
      if (m.wParam == VK_ESCAPE) s.Close("escape");
      return true;
    };
    // The caller's update stands for the user at the keyboard.
    s.on_update = [this](const Fields&) {
      // Input is made here because updates run on the thread that serves the presenter; the
      // caller's thread must not touch the backend.
      hb_->KeyDown('A');
      hb_->KeyUp('A');
      hb_->KeyDown(VK_ESCAPE);
      hb_->KeyUp(VK_ESCAPE);
    };
  };
  Event closed;
  // Take runs while the lambda is being built, on the main thread, so the pair has given up this
  // end before the new thread starts.
  std::thread caller([&, fd = pair.Take(0)] {
    auto client = PresenterClient::Adopt(fd, 0, 5000);
    if (!client) return;
    // Show returns the dialog's number, which Update needs to address it.
    client->Update(client->Show("keys", {}), {});
    closed = client->Next(5000);
  });
  // Serves on the test's own thread, where the windows live, and returns once the caller's end is
  // done.
  EXPECT_EQ(ServePresenter(pair.fd[1], dialogs), 0);
  // The join also makes `closed` readable here, as the other thread wrote it without a lock.
  caller.join();
  EXPECT_EQ(seen, (std::vector<UINT>{'A', VK_ESCAPE}));
  EXPECT_EQ(closed.kind, Event::Kind::kClosed);
  EXPECT_EQ(closed.choice, "escape");
}

TEST_F(PresenterThreaded, ShowsUpdatesAndClosesDialogsForItsCaller) {
  SocketPair pair;
  HWND shown = nullptr;
  const DialogTable dialogs = EchoDialogs(&shown);
  std::vector<Event> events;
  std::thread caller([&, fd = pair.Take(0)] {
    auto client = PresenterClient::Adopt(fd, 0, 5000);
    if (!client) return;
    const int echo = client->Show("echo", Fields{{"text", "hello"}});
    client->Update(echo, Fields{{"text", "again"}});
    // Each request's answer is read before the next request goes out, which fixes the order of the
    // three events.
    events.push_back(client->Next(5000));
    client->Show("nothing by this name", {});
    events.push_back(client->Next(5000));
    client->Dismiss(echo);
    events.push_back(client->Next(5000));
  });  // the client's end asks the presenter to end
  EXPECT_EQ(ServePresenter(pair.fd[1], dialogs), 0);
  caller.join();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, Event::Kind::kChoice);
  // Dialogs are numbered from 1 in the order they are shown. The unknown name uses up number 2 as
  // well, so its refusal can be matched to the request.
  EXPECT_EQ(events[0].dialog, 1);
  EXPECT_EQ(events[0].choice, "seen");
  EXPECT_EQ(events[0].fields.GetOr("text"), "again");
  EXPECT_EQ(events[1].kind, Event::Kind::kClosed);
  EXPECT_EQ(events[1].dialog, 2);
  // An unknown name is answered like a dialog closed at once, with the reason in a field, so a
  // caller waiting for an answer is not left without one.
  EXPECT_EQ(events[1].choice, "cancel");
  EXPECT_EQ(events[1].fields.GetOr("error"), "no such dialog");
  EXPECT_EQ(events[2].kind, Event::Kind::kClosed);
  EXPECT_EQ(events[2].dialog, 1);
  // Dismissing the dialog destroyed its window, not just the session.
  EXPECT_FALSE(IsWindow(shown));
}

// A dialog that replaced its first window keeps it until the dialog goes; the presenter's end
// then destroys it while the dialog's table is whole.
TEST_F(PresenterThreaded, ADialogsFormerWindowGoesWithTheDialog) {
  SocketPair pair;
  DialogTable dialogs;
  HWND first = nullptr;
  dialogs["replacing"] = [&first](DialogSession& s) {
    auto make = [] {
      return CreateWindowEx(0, std::u16string(u"replacing"), WS_POPUP | WS_VISIBLE, 0, 0, 100, 50, nullptr,
                            DefWindowProc);
    };
    first = make();
    s.window = first;
    // Kept by the dialog, destroyed when the dialog is.
    auto kept = std::shared_ptr<HWND>(new HWND(first), [](HWND* h) {
      if (IsWindow(*h)) DestroyWindow(*h);
      delete h;
    });
    // Holding `kept` by value ties the first window's life to this callback, and so to the session
    // that stores it.
    s.on_update = [&s, kept, make](const Fields&) {
      ShowWindow(*kept, SW_HIDE);
      // From here on the session knows only the new window; the old one is hidden and reachable
      // through `kept` alone.
      s.window = make();
      s.Choose("replaced");
    };
  };
  dialogs["plain"] = [](DialogSession& s) {
    s.window = CreateWindowEx(0, std::u16string(u"plain"), WS_POPUP | WS_VISIBLE, 0, 0, 100, 50, nullptr,
                              DefWindowProc);
  };
  Event replaced;
  std::thread caller([&, fd = pair.Take(0)] {
    auto client = PresenterClient::Adopt(fd, 0, 5000);
    if (!client) return;
    client->Update(client->Show("replacing", {}), {});
    // Waits until the replacement has happened, so that the dialogs shown next come after it.
    replaced = client->Next(5000);
    // More dialogs after it, so that it is not the last to go.
    client->Show("plain", {});
    client->Show("plain", {});
    client->Show("plain", {});
  });
  EXPECT_EQ(ServePresenter(pair.fd[1], dialogs), 0);
  caller.join();
  EXPECT_EQ(replaced.choice, "replaced");
  // The session no longer named this window, so only the deleter can have destroyed it while the
  // presenter shut down.
  EXPECT_FALSE(IsWindow(first));
}

TEST_F(PresenterThreaded, ACallerThatGoesAwayEndsThePresenterAndItsDialogs) {
  SocketPair pair;
  HWND shown = nullptr;
  const DialogTable dialogs = EchoDialogs(&shown);
  std::thread caller([&, fd = pair.Take(0)] {
    auto client = PresenterClient::Adopt(fd, 0, 5000);
    if (!client) return;
    client->Show("echo", {});
    // Gone without a word: the socket simply closes.
    ::shutdown(fd, SHUT_RDWR);
  });
  // A connection that just ends is treated like a requested end: the dialogs are closed and the
  // result is 0.
  EXPECT_EQ(ServePresenter(pair.fd[1], dialogs), 0);
  caller.join();
  EXPECT_FALSE(IsWindow(shown));
}

// What a presenter that no longer plays its part leaves the caller with.
TEST(PresenterClientTest, APresenterThatDiesOrMisbehavesIsACancelNeverAHang) {
  // The greeting that Adopt waits for. The test writes it before calling Adopt, and the socket
  // buffers it, so no second thread is needed to play the presenter.
  const std::string hello = EncodeFrame(Frame{FrameKind::kHello, Fields{{"version", "1"}}});
  struct Case {
    const char* name;
    std::string after_show;  // what the presenter sends before it stops
  };
  const Case cases[] = {
      {"dies", ""},
      {"sends garbage", "garbage"},
      {"answers a dialog never shown",
       EncodeFrame(Frame{FrameKind::kChoice, Fields{{"id", "7"}, {"choice", "save"}}})},
      {"sends what only a caller sends",
       EncodeFrame(Frame{FrameKind::kShow, Fields{{"id", "1"}, {"dialog", "x"}}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SocketPair pair;
    ASSERT_EQ(::write(pair.fd[1], hello.data(), hello.size()), static_cast<ssize_t>(hello.size()));
    auto client = PresenterClient::Adopt(pair.Take(0), 0, 1000);
    ASSERT_NE(client, nullptr);
    // Must come before the presenter's end is closed, while the request can still be sent.
    const int dialog = client->Show("box", {});
    ASSERT_NE(dialog, 0);
    // The case that dies at once sends nothing, and writing zero bytes would fail the check below.
    if (!c.after_show.empty()) {
      ASSERT_GT(::write(pair.fd[1], c.after_show.data(), c.after_show.size()), 0);
    }
    // Bytes already written stay readable after the close, so the client meets the bad data first
    // and the end of the stream after it.
    close(pair.Take(1));
    const Event first = client->Next(5000);
    EXPECT_EQ(first.kind, Event::Kind::kClosed);
    // The open dialog is reported as cancelled under its own number, so the code that waits for it
    // sees an ordinary answer.
    EXPECT_EQ(first.dialog, dialog);
    EXPECT_EQ(first.choice, "cancel");
    // With no dialog left and a dead connection, the call must return at once with dialog 0 even
    // though no time limit is given.
    const Event later = client->Next(-1);
    EXPECT_EQ(later.kind, Event::Kind::kClosed);
    EXPECT_EQ(later.dialog, 0);
    EXPECT_FALSE(client->Alive());
    // A dead client refuses new dialogs with 0, which is never a dialog's number.
    EXPECT_EQ(client->Show("box", {}), 0);
  }
}

TEST(PresenterClientTest, APresenterThatStopsReadingIsGivenUp) {
  const std::string hello = EncodeFrame(Frame{FrameKind::kHello, {}});
  SocketPair pair;
  ASSERT_EQ(::write(pair.fd[1], hello.data(), hello.size()), static_cast<ssize_t>(hello.size()));
  // The hello gets the client going, but nothing ever reads from the other end, so a large enough
  // Show cannot finish its write.
  auto client = PresenterClient::Adopt(pair.Take(0), 0, 1000, 200);
  ASSERT_NE(client, nullptr);
  // More than the socket holds, and nobody reads it.
  EXPECT_EQ(client->Show("box", Fields{{"image", std::string(16 << 20, 'x')}}), 0);
  // Giving up is final: part of a frame may already have gone out, so the stream could not be used
  // again.
  EXPECT_FALSE(client->Alive());
  EXPECT_EQ(client->error(), "the presenter stopped reading");
}

TEST(PresenterClientTest, NoHelloMeansNoPresenter) {
  {
    // The other end stays open and silent, so only the limit of 50 can end the wait.
    SocketPair silent;
    EXPECT_EQ(PresenterClient::Adopt(silent.Take(0), 0, 50), nullptr);
  }
  {
    SocketPair closed;
    // Closed before the client starts, so the wait ends with the stream instead of running out its
    // 5000.
    close(closed.Take(1));
    EXPECT_EQ(PresenterClient::Adopt(closed.Take(0), 0, 5000), nullptr);
  }
  {
    SocketPair wrong;
    // A well-formed frame of the wrong kind: anything but a hello in first place is refused.
    const std::string choice = EncodeFrame(Frame{FrameKind::kChoice, Fields{{"id", "1"}}});
    ASSERT_GT(::write(wrong.fd[1], choice.data(), choice.size()), 0);
    EXPECT_EQ(PresenterClient::Adopt(wrong.Take(0), 0, 5000), nullptr);
  }
}

TEST(PresenterClientTest, NothingStartsWithoutADisplayOrAnExecutable) {
  const char* display = std::getenv("DISPLAY");
  // Copied, because the pointer from getenv may no longer hold the old value once setenv has run.
  const std::string saved = display ? display : "";
  // With a display named, the missing executable is what makes the start fail; the second call
  // then checks the missing display.
  setenv("DISPLAY", ":99", 1);
  PresenterClient::Options gone;
  gone.executable = "/nonexistent/velltarvik";
  EXPECT_EQ(PresenterClient::Start(gone), nullptr);
  unsetenv("DISPLAY");
  EXPECT_EQ(PresenterClient::Start(PresenterClient::Options{}), nullptr);
  // If there was no display before, unsetenv has already left the environment as it was found.
  if (display) setenv("DISPLAY", saved.c_str(), 1);
}

TEST(PresenterArgument, OnlyAnOpenSocketBeyondTheStandardStreamsIsTaken) {
  SocketPair pair;
  // The descriptor's number is known only at run time, so the one good argument is built from a
  // socket that is open now.
  const std::string good = std::string(kPresenterArgument) + std::to_string(pair.fd[0]);
  struct Case {
    std::string arg;
    bool taken;
  };
  const Case cases[] = {
      {good, true},
      {std::string(kPresenterArgument) + "1", false},
      {std::string(kPresenterArgument) + "999", false},
      {std::string(kPresenterArgument) + "3x", false},
      {std::string(kPresenterArgument), false},
      {"--vt-presenter", false},
  };
  // The refused ones are, in order, a standard stream, a number with no open socket behind it,
  // digits followed by a letter, no number at all, and a bare option.
  for (const Case& c : cases) {
    // A copy, because argv needs writable characters and the case is const.
    std::string arg = c.arg;
    char program[] = "velltarvik";
    char* argv[] = {program, arg.data(), nullptr};
    EXPECT_EQ(PresenterSocketArgument(2, argv).has_value(), c.taken) << c.arg;
  }
  char program[] = "velltarvik";
  char* alone[] = {program, nullptr};
  // With only the program's name there is no argument to look at, and the count of 1 must keep the
  // parser from reading the null entry.
  EXPECT_FALSE(PresenterSocketArgument(1, alone));
}

}  // namespace
}  // namespace vt::win::testing
