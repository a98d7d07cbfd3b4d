#include "platform/shell/spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

#include "base/temp_dir.h"
#include "platform/shell/open.h"
#include "recording_launcher.h"
#include "shell_env.h"

namespace vt::shell {
namespace {

using testing::HasEnv;
using testing::RecordingLauncher;
using testing::ScopedEnv;

// Waits up to five seconds for a detached program to leave its file.
std::string AwaitFile(const test::TempDir& dir, const std::string& name) {
  for (int i = 0; i < 500; ++i) {
    std::string text = dir.Read(name);
    if (!text.empty() && text.back() == '\n') return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

TEST(OpenCommands, HandTheTargetToXdgOpenAsTheDesktopUser) {
  DesktopUser user{
      1000, 1000, {1000, 24}, "ada", "/home/ada", "/run/user/1000", "unix:path=/run/user/1000/bus"};
  ScopedEnv env;
  env.Set("DISPLAY", ":7");
  env.Set("WAYLAND_DISPLAY", nullptr);
  SpawnCommand c = OpenCommand(user, "https://example.org/a?b=c&d");
  EXPECT_EQ(c.argv, (std::vector<std::string>{"xdg-open", "https://example.org/a?b=c&d"}));
  EXPECT_EQ(c.dir, "/home/ada");
  for (const char* entry :
       {"HOME=/home/ada", "USER=ada", "LOGNAME=ada", "DISPLAY=:7", "XDG_RUNTIME_DIR=/run/user/1000",
        "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus"})
    EXPECT_TRUE(HasEnv(c, entry)) << entry;
  if (::geteuid() == 0) {
    ASSERT_TRUE(c.as);
    EXPECT_EQ(*c.as, (Credentials{1000, 1000, {1000, 24}}));
  }
  // Never an option of xdg-open: a leading '-' makes a relative path.
  EXPECT_EQ(OpenCommand(user, "--version").argv[1], "./--version");
  EXPECT_EQ(OpenCommand(user, "mailto:?subject=Hi there").argv[1], "mailto:?subject=Hi there");
}

TEST(OpenCommands, ShellOpenRefusesWhenRootHasNoDesktopUser) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root";
  RecordingLauncher launcher;
  ScopedEnv env;
  env.Set("PKEXEC_UID", nullptr);
  env.Set("SUDO_UID", nullptr);
  EXPECT_FALSE(ShellOpen("https://example.org"));
  EXPECT_TRUE(launcher.commands.empty());
  env.Set("SUDO_UID", "65534");
  EXPECT_TRUE(ShellOpen("https://example.org"));
  ASSERT_EQ(launcher.commands.size(), 1u);
  EXPECT_EQ(launcher.commands[0].as->uid, 65534u);
}

TEST(Spawning, RunsTheProgramDetachedUnderTheGivenIdsAndFolder) {
  if (::getuid() != 0) GTEST_SKIP() << "switching ids needs root";
  test::TempDir dir;
  ::chmod(dir.Path().c_str(), 0777);
  SpawnCommand c;
  c.argv = {"sh", "-c", "echo $(id -u) $(id -g) $(pwd) $HOME > " + dir.Path("out")};
  c.env = {"HOME=/somewhere", "PATH=/usr/bin:/bin"};
  c.dir = dir.Path().string();
  c.as = Credentials{65534, 65534, {65534}};
  ASSERT_TRUE(Spawn(c));
  EXPECT_EQ(AwaitFile(dir, "out"), "65534 65534 " + dir.Path().string() + " /somewhere\n");
}

TEST(Spawning, ReportsWhatKeepsAProgramFromStarting) {
  SpawnCommand missing;
  missing.argv = {"no-such-program-vt"};
  EXPECT_FALSE(Spawn(missing));
  SpawnCommand bad_dir;
  bad_dir.argv = {"true"};
  bad_dir.dir = "/no/such/folder";
  EXPECT_FALSE(Spawn(bad_dir));
  EXPECT_FALSE(Spawn(SpawnCommand{}));
  SpawnCommand fine;
  fine.argv = {"true"};
  EXPECT_TRUE(Spawn(fine));
}

TEST(Spawning, RunToEndGivesTheExitStatusWithinItsTime) {
  auto run = [](std::vector<std::string> argv, int timeout_ms) {
    SpawnCommand c;
    c.argv = std::move(argv);
    c.env = {"PATH=/usr/bin:/bin"};
    return RunToEnd(c, timeout_ms);
  };
  EXPECT_EQ(run({"sh", "-c", "echo noise; exit 3"}, 5000), 3);
  EXPECT_EQ(run({"true"}, 5000), 0);
  EXPECT_EQ(run({"no-such-program-vt"}, 5000), std::nullopt);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run({"sleep", "30"}, 200), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// A followed program is heard of when it ends, however late: here it fails only once the test
// lets it go on, long after any wait a caller could afford. A program that never ran is not.
TEST(Spawning, FollowChildHandsOnTheStatusOfAProgramThatEndsLate) {
  test::TempDir dir;
  const std::string fifo = dir.Path("go");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::promise<std::optional<int>> ended;
  std::future<std::optional<int>> status = ended.get_future();
  SpawnCommand c;
  c.argv = {"sh", "-c", "echo noise; read line < " + fifo + "; exit 4"};
  c.env = {"PATH=/usr/bin:/bin"};
  ASSERT_TRUE(FollowChild(c, [&](std::optional<int> s) { ended.set_value(s); }));
  // It waits for the fifo's writer, so nothing can have been heard of it yet.
  EXPECT_EQ(status.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  std::ofstream(fifo) << "go\n";
  ASSERT_EQ(status.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(status.get(), 4);

  // Whoever could call the callback holds it: once the last holder has let it go (the thread
  // that reaps the child has ended, or none was started), it was called or never will be.
  auto follow_unstarted = [](const SpawnCommand& command) {
    struct Released {
      std::promise<void> done;
      ~Released() { done.set_value(); }
    };
    auto released = std::make_shared<Released>();
    std::future<void> let_go = released->done.get_future();
    std::atomic<bool> called = false;
    EXPECT_FALSE(FollowChild(command, [&called, released](std::optional<int>) { called = true; }));
    released.reset();
    EXPECT_EQ(let_go.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(called);
  };
  c.argv = {"no-such-program-vt"};
  follow_unstarted(c);
  c.argv = {"sh"};
  c.dir = dir.Path("no such folder");  // the program cannot start there
  follow_unstarted(c);
}

TEST(Spawning, AWaitedProgramHasEndedWhenSpawnReturns) {
  test::TempDir dir;
  SpawnCommand c;
  c.argv = {"sh", "-c", "sleep 0.2; echo done > " + dir.Path("out") + "; exit 3"};
  c.env = {"PATH=/usr/bin:/bin"};
  c.wait = true;
  EXPECT_TRUE(Spawn(c));  // it ran; its exit code is its own affair
  EXPECT_EQ(dir.Read("out"), "done\n");
  c.argv = {"no-such-program-vt"};
  EXPECT_FALSE(Spawn(c));
}

}  // namespace
}  // namespace vt::shell

namespace vt::shell {
namespace {

// The passed descriptor arrives as descriptor 3, whatever its number here.
TEST(SpawnPassFd, TheProgramGetsTheDescriptorAsThree) {
  for (bool high : {false, true}) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    int writer = pipe_fds[1];
    if (high) {
      writer = ::fcntl(pipe_fds[1], F_DUPFD_CLOEXEC, 40);
      ::close(pipe_fds[1]);
    }
    SpawnCommand c;
    c.argv = {"sh", "-c", "echo passed >&3"};
    c.pass_fd = writer;
    c.wait = true;
    ASSERT_TRUE(Spawn(c));
    ::close(writer);
    char buffer[64] = {};
    ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer - 1);
    ::close(pipe_fds[0]);
    ASSERT_GT(n, 0);
    EXPECT_STREQ(buffer, "passed\n") << "high " << high;
  }
}

// A child started without waiting reads what it is given as standard input, and is reaped.
TEST(SpawnStartChild, TheProgramGetsTheDescriptorAsItsInput) {
  int in[2], out[2];
  ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  SpawnCommand c;
  c.argv = {"sh", "-c", "read line; echo \"got $line\" >&3"};
  c.stdin_fd = in[0];
  c.pass_fd = out[1];
  ASSERT_TRUE(StartChild(c));
  ::close(in[0]);
  ::close(out[1]);
  ASSERT_EQ(::write(in[1], "hello\n", 6), 6);
  ::close(in[1]);
  char buffer[64] = {};
  ssize_t n = ::read(out[0], buffer, sizeof buffer - 1);
  ::close(out[0]);
  EXPECT_STREQ(n > 0 ? buffer : "", "got hello\n");
}

}  // namespace
}  // namespace vt::shell
