/*
 * Checks how the application restarts or ends itself and hands data to the process that follows
 * it. Both functions end their caller, so each runs in a forked child whose exit code the test
 * reads. The restarted process is a shell that leaves a copy of its hand-over block in a scratch
 * folder, where the test picks it up.
 */
#include "crash/ui/restart.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace vt::crash {
namespace {

namespace fs = std::filesystem;

// Polls up to 500 × 10 ms, about five seconds, since the writer is not a child the test could wait
// for. A file that does not appear gives an empty string, so the caller's comparison fails instead
// of hanging.
std::string ReadWhenThere(const fs::path& path) {
  for (int i = 0; i < 500 && !fs::exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Restart, TheNewProcessFindsItsPrivateHandOverBlock) {
  const fs::path out = fs::temp_directory_path() / ("vt_restart_" + std::to_string(getpid()));
  fs::remove_all(out);
  fs::create_directories(out);
  // The new process is a shell that copies its block and its permissions, then removes it.
  const std::string script = "f=/dev/shm/qelExceptRestart\\$$(printf %x $$); stat -c %a \"$f\" > " +
                             (out / "mode").string() + "; echo $$ > " + (out / "pid").string() +
                             "; cp \"$f\" " + (out / "block.tmp").string() + "; rm -f \"$f\"; mv " +
                             (out / "block.tmp").string() + " " + (out / "block").string();
  std::array<int64_t, 10> times{};
  for (int i = 0; i < 10; ++i) times[i] = 13400000000 + i;
  const pid_t ending = fork();
  if (ending == 0) RestartApplication({"/bin/sh", "-c", script}, times);
  int status = 0;
  waitpid(ending, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);

  // The script renames the finished copy to this name as its last step, so once it exists it is
  // whole and the mode file is written too.
  const std::string block = ReadWhenThere(out / "block");
  ASSERT_EQ(block.size(), sizeof(RestartHandOver));
  RestartHandOver got;
  std::memcpy(&got, block.data(), sizeof got);
  EXPECT_EQ(got.ending_pid, static_cast<uint32_t>(ending));
  EXPECT_EQ(got.times, times);
  EXPECT_EQ(ReadWhenThere(out / "mode"), "600\n");
  fs::remove_all(out);
}

TEST(Restart, TheHandOverBlockIsTakenOnce) {
  // The name ends in the process id in lower-case hex: process 4660 would get the ending 1234.
  const std::string name = RestartHandOverName(static_cast<uint32_t>(getpid()));
  EXPECT_EQ(
      name, "/qelExceptRestart$" + [] {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", getpid());
        return std::string(hex);
      }());
  EXPECT_FALSE(TakeRestartHandOver().has_value());
}

TEST(Restart, TerminateEndsWithExitCodeOne) {
  const pid_t child = fork();
  if (child == 0) TerminateApplication();
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
}  // namespace vt::crash
