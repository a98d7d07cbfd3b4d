/*
 * Tests that a window name has one owner at a time and that requests sent to it over a Unix socket
 * reach the owner's handler. The fixture points the runtime root at a temporary folder, where the
 * socket appears. Claim makes an owner whose handler appends to received_, and Received pumps the
 * main dispatcher before it returns that list, since requests are handed on there. SendRaw goes
 * around the client code to write malformed bytes. The last two tests form a pair: the parent
 * forks racers that execute this same binary, filtered to the child test.
 */
#include "platform/shell/window_registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/dispatcher.h"
#include "base/temp_dir.h"
#include "platform/shell/runtime_folder.h"

namespace vt::shell {
namespace {

const WindowName kName{u"TFrmRSMain", u"Vell Tarvik"};

class Registry : public ::testing::Test {
 protected:
  void SetUp() override { SetRuntimeRoot(folder_.Path().string()); }
  void TearDown() override {
    // Whatever is still queued runs while received_ exists, because the handler given by Claim
    // captures this fixture.
    base::Dispatcher::Main().ProcessMessages();
    SetRuntimeRoot("");
  }

  std::unique_ptr<WindowRegistration> Claim(PeerCheck check = SameEffectiveUser) {
    return WindowRegistration::Claim(
        kName, [this](const WindowRequest& r) { received_.push_back(r); }, std::move(check));
  }
  // What reached the main thread so far.
  const std::vector<WindowRequest>& Received() {
    base::Dispatcher::Main().ProcessMessages();
    return received_;
  }
  // A raw client that writes `bytes` and then closes; returns the answer byte, -1 for none.
  int SendRaw(const std::string& bytes) {
    int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The socket is named after both parts of kName, joined by a dash, with the space written as
    // %20.
    std::string path = folder_.Path("TFrmRSMain-Vell%20Tarvik.sock");
    std::copy(path.begin(), path.end(), addr.sun_path);
    EXPECT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::write(s, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::shutdown(s, SHUT_WR);
    // With the sending side shut, the owner sees the end of the input. It then answers with one
    // byte (1 taken, 0 refused) or closes without any, which gives -1 here.
    char answer = 0;
    int result = ::read(s, &answer, 1) == 1 ? answer : -1;
    ::close(s);
    return result;
  }

  test::TempDir folder_;
  std::vector<WindowRequest> received_;
};

WindowRequest Copy(std::string bytes, uint64_t data = 7) {
  return WindowRequest{RequestKind::CopyData, data, std::move(bytes)};
}

TEST_F(Registry, OneNameHasOneOwnerUntilItIsGivenUp) {
  auto first = Claim();
  ASSERT_TRUE(first);
  EXPECT_FALSE(Claim());
  // Only its user can reach the owner.
  struct stat st {};
  ASSERT_EQ(::stat(folder_.Path("TFrmRSMain-Vell%20Tarvik.sock").c_str(), &st), 0);
  // The mask 07777 takes in the setuid, setgid and sticky bits, so the mode must be exactly 0600.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  first.reset();
  EXPECT_FALSE(SendWindowRequest(kName, Copy("x"), SameEffectiveUser, 0));
  // A socket left behind (as by a program that died) does not keep the name.
  ::close(::open(folder_.Path("TFrmRSMain-Vell%20Tarvik.sock").c_str(), O_CREAT | O_WRONLY, 0600));
  // A plain file at the path would make a bare bind fail with EADDRINUSE, so Claim has to clear
  // the way first. The send below shows that the new owner really listens.
  auto second = Claim();
  ASSERT_TRUE(second);
  EXPECT_TRUE(SendWindowRequest(kName, Copy("x")));
}

TEST_F(Registry, ThreadedRequestsReachTheHandlerWholeAndInOrder) {
  auto owner = Claim();
  ASSERT_TRUE(owner);
  // Exactly kMaxRequestBytes is still accepted; one byte more is refused.
  std::string long_text(kMaxRequestBytes, 'k');
  EXPECT_TRUE(SendWindowRequest(kName, WindowRequest{RequestKind::Activate, 0, {}}));
  // Zero bytes inside the text and a number wider than 32 bits would be cut by C string handling
  // or a 32-bit field.
  EXPECT_TRUE(SendWindowRequest(kName, Copy(std::string("a\0b\0", 4), 0xFFFFFFFFFFull)));
  EXPECT_TRUE(SendWindowRequest(kName, Copy(long_text)));
  EXPECT_TRUE(SendWindowRequest(kName, Copy("")));
  EXPECT_FALSE(SendWindowRequest(kName, Copy(long_text + "k")));  // refused before sending
  const std::vector<WindowRequest> expected = {WindowRequest{RequestKind::Activate, 0, {}},
                                               Copy(std::string("a\0b\0", 4), 0xFFFFFFFFFFull),
                                               Copy(long_text), Copy("")};
  EXPECT_EQ(Received(), expected);
}

TEST_F(Registry, ThreadedReadsNoMoreThanTheHeaderGivesAndDropsWhatIsCutShort) {
  auto owner = Claim();
  ASSERT_TRUE(owner);
  // This header announces 100 bytes, but only 10 follow before the input ends.
  std::string header = EncodeRequest(Copy(std::string(100, 'z'))).substr(0, kRequestHeaderSize);
  EXPECT_EQ(SendRaw(header + std::string(10, 'z')), -1);  // truncated: no answer, nothing handed on
  EXPECT_EQ(SendRaw(header.substr(0, 8)), -1);            // not even a header
  std::string three = EncodeRequest(Copy("abc")).substr(0, kRequestHeaderSize);
  EXPECT_EQ(SendRaw(three + "abcdefgh"), 1);  // what follows the three bytes is never read
  std::string huge = EncodeRequest(Copy("")).substr(0, kRequestHeaderSize);
  // Bytes 16 to 19 hold the length, so this header announces 4294967295 bytes. It is whole but
  // over the limit, which earns the answer 0 instead of silence.
  huge[16] = huge[17] = huge[18] = huge[19] = '\xff';
  EXPECT_EQ(SendRaw(huge), 0);
  EXPECT_EQ(Received(), std::vector<WindowRequest>{Copy("abc")});
}

TEST_F(Registry, APeerOfAnotherUserIsRefusedOnBothSides) {
  std::vector<uid_t> asked;
  auto owner = Claim([&asked](const PeerCredentials& peer) {
    asked.push_back(peer.uid);
    return false;  // as if the sender ran as another user
  });
  ASSERT_TRUE(owner);
  EXPECT_FALSE(SendWindowRequest(kName, Copy("secret")));
  // The check ran once, and the sender is this very process, so it saw our own effective user.
  EXPECT_EQ(asked, std::vector<uid_t>{::geteuid()});
  // Released first on purpose: in a plain reassignment Claim would run while the old registration
  // still held the name, and would return null.
  owner = nullptr;
  owner = Claim();
  pid_t server = 0;
  EXPECT_FALSE(SendWindowRequest(kName, Copy("secret"), [&server](const PeerCredentials& peer) {
    server = peer.pid;
    return false;  // as if the window belonged to another user
  }));
  EXPECT_EQ(server, ::getpid());
  EXPECT_TRUE(Received().empty());
}

TEST_F(Registry, TheFolderIsPrivate) {
  auto owner = Claim();
  ::chmod(folder_.Path().c_str(), 0755);
  // The folder was loosened to 0755 after the claim, so this call itself has to set it back to
  // 0700.
  EXPECT_EQ(PrivateRuntimeFolder(), folder_.Path().string());
  struct stat st;
  ASSERT_EQ(::stat(folder_.Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Started by the race below as a process of its own: claims the name or activates its owner.
// The owner waits for every other racer's activation and exits with 10 plus their count; a
// racer whose activation was taken exits with 1.
TEST(RegistryRaceChild, ClaimsOrActivates) {
  const char* root = std::getenv("VT_RACE_ROOT");
  if (!root) GTEST_SKIP() << "runs only as a racer of TwoStartsAtOnce";
  int racers = std::atoi(std::getenv("VT_RACE_RACERS"));
  // No byte ever arrives. The read blocks until the last copy of the pipe's write end is closed,
  // then reports end of file.
  char go;
  (void)!::read(std::atoi(std::getenv("VT_RACE_FD")), &go, 1);  // every racer starts together
  SetRuntimeRoot(root);
  int activations = 0;
  auto owner =
      WindowRegistration::Claim(kName, [&activations](const WindowRequest&) { ++activations; });
  // _exit bypasses gtest's own exit code, so the parent sees this one. Code 2 marks a racer that
  // neither owned the name nor got through to its owner.
  if (!owner) ::_exit(SendWindowRequest(kName, WindowRequest{}) ? 1 : 2);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The owner does not activate itself, hence racers - 1. The deadline turns a lost activation
  // into a low count instead of a hang.
  while (activations < racers - 1 && std::chrono::steady_clock::now() < until) {
    base::Dispatcher::Main().WaitForWork(50);
    base::Dispatcher::Main().ProcessMessages();
  }
  // Must come before _exit, which runs no destructors.
  owner.reset();
  ::_exit(10 + activations);
}

TEST(RegistryRace, OfStartsAtOnceExactlyOneOwnsTheNameAndTheOthersActivateIt) {
  test::TempDir folder;
  constexpr int kRacers = 6;
  // The read end has to survive execl, so the pipe is not opened close-on-exec; the racer learns
  // its number from VT_RACE_FD.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::string self(4096, '\0');
  // readlink writes no terminator; its return value is the length to keep.
  self.resize(::readlink("/proc/self/exe", self.data(), self.size()));
  std::vector<pid_t> pids;
  for (int i = 0; i < kRacers; ++i) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child closes its copy of the write end, or its own read would never see end of file.
    if (pid == 0) {
      ::close(go[1]);
      int quiet = ::open("/dev/null", O_WRONLY);
      ::dup2(quiet, STDOUT_FILENO);
      ::setenv("VT_RACE_ROOT", folder.Path().c_str(), 1);
      ::setenv("VT_RACE_RACERS", std::to_string(kRacers).c_str(), 1);
      ::setenv("VT_RACE_FD", std::to_string(go[0]).c_str(), 1);
      ::execl(self.c_str(), self.c_str(), "--gtest_filter=RegistryRaceChild.*", nullptr);
      ::_exit(99);
    }
    pids.push_back(pid);
  }
  ::close(go[0]);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let them all reach the pipe
  ::close(go[1]);
  std::vector<int> codes;
  for (pid_t pid : pids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A racer killed by a signal counts as -1 and a failed execl as 99; either one spoils the
    // comparison.
    codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  std::sort(codes.begin(), codes.end());
  // With six racers the sorted codes are 1, 1, 1, 1, 1, 15: the owner's 10 plus five activations.
  std::vector<int> expected(kRacers - 1, 1);
  expected.push_back(10 + kRacers - 1);
  EXPECT_EQ(codes, expected);
}

}  // namespace
}  // namespace vt::shell
