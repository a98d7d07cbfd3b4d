/*
 * Watches a mounted file system as a whole and compares the entries read with changes made in its
 * tree. Each test makes its changes first and then reads an exact number of entries, so a missing
 * one ends in a mismatch after the reader's time limit instead of a hang. Where mounting or
 * watching is not possible the test is skipped. The last test opens a source for an ordinary
 * folder, which the whole-file-system source refuses.
 */
#include "platform/watch/fanotify_source.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>

#include "watch_support.h"

namespace vt::watch {
namespace {

namespace fs = std::filesystem;

// A file system of its own, mounted for the test (needs root).
class MountedFolder {
 public:
  // A failed mount is only noted, because a constructor cannot skip a test; the test asks
  // Mounted() first.
  MountedFolder() {
    mounted_ = ::mount("vt-watch", folder_.Str().c_str(), "tmpfs", 0, "size=4m") == 0;
  }
  // This body runs before folder_ is destroyed, so the mount is gone before the folder is deleted.
  // MNT_DETACH takes it out of the tree even while something still has it open.
  ~MountedFolder() {
    if (mounted_) ::umount2(folder_.Str().c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  const fs::path& Path() const { return folder_.Path(); }
  std::string Str() const { return folder_.Str(); }

 private:
  Folder folder_;
  bool mounted_ = false;
};

TEST(FanotifySource, OnlyTheRootOfAFileSystemIsTakenWhole) {
  Folder plain;
  EXPECT_FALSE(IsFileSystemRoot(plain.Str()));
  // A plain folder is refused since its file system also holds everything around it.
  EXPECT_EQ(FanotifySource::Open(plain.Str(), kFileName), nullptr);
  EXPECT_TRUE(IsFileSystemRoot("/proc"));
}

TEST(FanotifySource, ReportsTheWholeTreeWithRenamesInOneEntryPair) {
  MountedFolder m;
  if (!m.Mounted()) GTEST_SKIP() << "cannot mount a file system here";
  auto s = FanotifySource::Open(m.Str(), kFileName | kDirName);
  if (!s) GTEST_SKIP() << "this kernel cannot watch a whole tmpfs";
  fs::create_directories(m.Path() / "a" / "b");
  // Reading after each step keeps its events from mixing with those of the next.
  EXPECT_EQ(ReadEntries(*s, 2), (std::vector<ScriptEntry>{{kAdded, u"a"}, {kAdded, u"a/b"}}));
  std::ofstream(m.Path() / "a" / "b" / "f") << "x";
  EXPECT_EQ(ReadEntries(*s, 1), (std::vector<ScriptEntry>{{kAdded, u"a/b/f"}}));
  // The folder moves to another parent, yet both names arrive as neighbours, each relative to the
  // mounted root.
  fs::rename(m.Path() / "a" / "b", m.Path() / "c");
  EXPECT_EQ(ReadEntries(*s, 2),
            (std::vector<ScriptEntry>{{kRenamedOldName, u"a/b"}, {kRenamedNewName, u"c"}}));
  fs::remove(m.Path() / "c" / "f");
  EXPECT_EQ(ReadEntries(*s, 1), (std::vector<ScriptEntry>{{kRemoved, u"c/f"}}));
}

// A name created and removed before a read may come as one merged event without its order; the
// file system as it stands then decides the order.
TEST(FanotifySource, AMergedCreationAndRemovalEndAsTheFileSystemStands) {
  MountedFolder m;
  if (!m.Mounted()) GTEST_SKIP() << "cannot mount a file system here";
  auto s = FanotifySource::Open(m.Str(), kFileName | kDirName);
  if (!s) GTEST_SKIP() << "this kernel cannot watch a whole tmpfs";
  std::ofstream(m.Path() / "again") << "x";
  // Taking this entry out first leaves only the later removal and creation of "again" for the next
  // read.
  EXPECT_EQ(ReadEntries(*s, 1), (std::vector<ScriptEntry>{{kAdded, u"again"}}));
  std::ofstream(m.Path() / "gone") << "x";
  fs::remove(m.Path() / "gone");
  fs::remove(m.Path() / "again");
  std::ofstream(m.Path() / "again") << "y";
  // Both names saw a creation and a removal. "gone" is absent when read, so its removal comes
  // last; "again" exists, so its creation does.
  EXPECT_EQ(ReadEntries(*s, 4),
            (std::vector<ScriptEntry>{
                {kAdded, u"gone"}, {kRemoved, u"gone"}, {kRemoved, u"again"}, {kAdded, u"again"}}));
}

TEST(OpenChangeSource, PicksASourceThatWorksForTheFolder) {
  Folder plain;
  auto s = OpenChangeSource(plain.Str(), true, kFileName);
  ASSERT_NE(s, nullptr);
  std::ofstream(plain.Path() / "x") << "x";
  EXPECT_EQ(ReadEntries(*s, 1), (std::vector<ScriptEntry>{{kAdded, u"x"}}));
  // A folder that does not exist gives null, not a source that fails later.
  EXPECT_EQ(OpenChangeSource(plain.Str() + "/missing", true, kFileName), nullptr);
}

}  // namespace
}  // namespace vt::watch
