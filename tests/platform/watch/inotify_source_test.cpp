#include "platform/watch/inotify_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/watch/watch_budget.h"
#include "watch_support.h"

namespace vt::watch {
namespace {

namespace fs = std::filesystem;

TEST(InotifySource, RenamesArePairedInOneReadAndMovesAcrossTheEdgeAreAddsAndRemovals) {
  Folder top, outside;
  fs::create_directories(top.Path() / "a" / "b");
  auto s = InotifySource::Open(top.Str(), true, kFileName | kDirName);
  ASSERT_NE(s, nullptr);
  std::ofstream(top.Path() / "a" / "b" / "f") << "x";
  fs::rename(top.Path() / "a" / "b" / "f", top.Path() / "a" / "g");
  fs::rename(top.Path() / "a" / "b", top.Path() / "c");
  fs::rename(top.Path() / "c", outside.Path() / "c");
  std::vector<std::vector<ScriptEntry>> reads;
  std::vector<ScriptEntry> got = ReadEntries(*s, 6, &reads);
  EXPECT_EQ(got, (std::vector<ScriptEntry>{{kAdded, u"a/b/f"},
                                           {kRenamedOldName, u"a/b/f"},
                                           {kRenamedNewName, u"a/g"},
                                           {kRenamedOldName, u"a/b"},
                                           {kRenamedNewName, u"c"},
                                           {kRemoved, u"c"}}));
  for (const auto& read : reads) {
    for (size_t i = 0; i < read.size(); ++i)
      if (read[i].action == kRenamedOldName) {
        EXPECT_LT(i + 1, read.size());
      }
  }
}

TEST(InotifySource, AFolderThatAppearsIsWatchedAndWhatIsInsideIsReported) {
  Folder top;
  auto s = InotifySource::Open(top.Str(), true, kFileName | kDirName | kLastWrite);
  ASSERT_NE(s, nullptr);
  fs::create_directories(top.Path() / "n" / "m");
  std::ofstream(top.Path() / "n" / "m" / "f") << "x";
  std::vector<ScriptEntry> got = ReadEntries(*s, 3);
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[0], (ScriptEntry{kAdded, u"n"}));
  EXPECT_EQ(got[1], (ScriptEntry{kAdded, u"n/m"}));
  EXPECT_EQ(got[2], (ScriptEntry{kAdded, u"n/m/f"}));
  std::ofstream(top.Path() / "n" / "m" / "f", std::ios::app) << "more";
  fs::remove(top.Path() / "n" / "m" / "f");
  got = ReadEntries(*s, 2);
  EXPECT_EQ(got, (std::vector<ScriptEntry>{{kModified, u"n/m/f"}, {kRemoved, u"n/m/f"}}));
}

// A write's end is a change: a file opened for writing and closed without a write (one the file
// system refused, after an open that truncated) may hold other than what its size read at the
// open said. A write and its end in one read are one change.
TEST(InotifySource, TheEndOfAWriteIsAChangeOnceInARead) {
  Folder top;
  std::ofstream(top.Path() / "f") << "fifteen bytes!!";
  auto s = InotifySource::Open(top.Str(), true, kFileName | kDirName | kLastWrite);
  ASSERT_NE(s, nullptr);
  ::close(::open((top.Path() / "f").c_str(), O_WRONLY | O_CLOEXEC));
  EXPECT_EQ(ReadEntries(*s, 1), (std::vector<ScriptEntry>{{kModified, u"f"}}));
  std::ofstream(top.Path() / "f", std::ios::app) << "more";
  std::ofstream(top.Path() / "g") << "new";
  fs::remove(top.Path() / "f");
  EXPECT_EQ(ReadEntries(*s, 3),
            (std::vector<ScriptEntry>{{kModified, u"f"}, {kAdded, u"g"}, {kRemoved, u"f"}}));
}

TEST(InotifySource, WithoutTheSubtreeOnlyTheTopFolderIsWatched) {
  Folder top;
  fs::create_directory(top.Path() / "sub");
  auto s = InotifySource::Open(top.Str(), false, kFileName | kDirName);
  ASSERT_NE(s, nullptr);
  std::ofstream(top.Path() / "sub" / "hidden") << "x";
  std::ofstream(top.Path() / "seen") << "x";
  EXPECT_EQ(ReadEntries(*s, 1), (std::vector<ScriptEntry>{{kAdded, u"seen"}}));
}

// Runs `body` in a child in a user namespace of its own whose inotify watch limit is `limit`
// (the limit counts per namespace), and returns the child's exit status; 77 where no user
// namespace can be made here.
template <typename Body>
int InNamespaceWithWatchLimit(int limit, Body body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::unshare(CLONE_NEWUSER) != 0) ::_exit(77);
    std::ofstream out("/proc/sys/user/max_inotify_watches");
    if (!(out << limit << std::flush)) ::_exit(77);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A large tree under a small limit: the folders past the process's share go unwatched and are
// counted, a quarter of the limit stays free for the user's other programs, and what changes in
// a watched folder is still reported.
TEST(InotifySource, FoldersPastTheWatchLimitAreCountedAndAShareIsLeftFree) {
  Folder top;
  for (int i = 0; i < 60; ++i) fs::create_directory(top.Path() / ("d" + std::to_string(i)));
  int status = InNamespaceWithWatchLimit(40, [&] {
    if (WatchAllowance() != 30) return 1;
    auto s = InotifySource::Open(top.Str(), true, kFileName | kDirName);
    if (!s) return 2;
    // The root and 29 folders watched, 31 not.
    if (s->UnwatchedFolders() != 31 || WatchesHeld() != 30) return 3;
    std::ofstream(top.Path() / "seen") << "x";
    if (ReadEntries(*s, 1) != std::vector<ScriptEntry>{{kAdded, u"seen"}}) return 4;
    // Folders that leave take their counts and watches with them.
    for (int i = 0; i < 60; ++i) fs::remove(top.Path() / ("d" + std::to_string(i)));
    if (ReadEntries(*s, 60).size() != 60) return 5;
    if (s->UnwatchedFolders() != 0 || WatchesHeld() != 1) return 6;
    s.reset();
    return WatchesHeld() == 0 ? 0 : 7;
  });
  if (status == 77) GTEST_SKIP() << "no user namespace can be made here";
  EXPECT_EQ(status, 0);
}

TEST(InotifySource, AMissingFolderCannotBeWatched) {
  Folder top;
  EXPECT_EQ(InotifySource::Open(top.Str() + "/missing", true, kFileName), nullptr);
}

TEST(InotifySource, ReadsFailOnceTheFolderIsGone) {
  Folder top;
  fs::create_directory(top.Path() / "w");
  auto s = InotifySource::Open((top.Path() / "w").string(), true, kFileName | kDirName);
  ASSERT_NE(s, nullptr);
  fs::remove(top.Path() / "w");
  std::array<uint8_t, 2048> buffer{};
  ReadResult r{ReadResult::kData, 0};
  for (int i = 0; i < 10 && r.status != ReadResult::kFailed; ++i) r = s->Read(buffer);
  EXPECT_EQ(r.status, ReadResult::kFailed);
}

TEST(InotifySourceThreaded, WokenAndStoppedFromAnotherThread) {
  Folder top;
  auto s = InotifySource::Open(top.Str(), true, kFileName | kDirName);
  ASSERT_NE(s, nullptr);
  std::array<uint8_t, 2048> buffer{};
  std::thread waker([&] { s->Wake(); });
  EXPECT_EQ(s->Read(buffer).status, ReadResult::kWoken);
  waker.join();
  std::thread stopper([&] { s->Stop(); });
  EXPECT_EQ(s->Read(buffer).status, ReadResult::kFailed);
  stopper.join();
  EXPECT_EQ(s->Read(buffer).status, ReadResult::kFailed);
}

}  // namespace
}  // namespace vt::watch
