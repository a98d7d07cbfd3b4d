#include "platform/watch/inotify_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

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
