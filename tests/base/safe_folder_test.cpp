/*
 * Builds folders, links and files with chosen modes in a temporary folder, then checks which paths
 * OpenFolderSafely opens and which files ReplaceFileAtomically replaces. MakeFolder sets the
 * permissions up, and Writes turns a thrown Error into false so that outcomes fit a table. Where a
 * refusal is expected, several tests also read the disk afterwards to show that nothing was
 * changed or created.
 */
#include "base/safe_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/error.h"
#include "base/file_io.h"
#include "base/temp_dir.h"

using namespace vt::base;
using vt::test::TempDir;

namespace {

// The mode needs a separate chmod because mkdir applies the umask: with a umask of 022, a
// requested 0777 would become 0755 and the folder would not be open to others.
void MakeFolder(const std::string& path, mode_t mode) {
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// Writing `file` with ReplaceFileAtomically either succeeds or is refused.
bool Writes(const std::string& file) {
  // Only Error counts as a refusal. An exception of another type leaves the function and fails the
  // test.
  try {
    ReplaceFileAtomically(FromUtf8(file), "new\n");
    return true;
  } catch (const Error&) {
    return false;
  }
}

TEST(SafeFolder, FollowsOnlyLinksThatNoOtherUserCouldHaveMade) {
  TempDir dir;
  MakeFolder(dir.Path("real"), 0700);
  MakeFolder(dir.Path("open"), 0777);      // anyone may put a link here
  MakeFolder(dir.Path("group"), 0770);     // so may the folder's group
  MakeFolder(dir.Path("private"), 0700);   // only this user (or root) may
  dir.Write("real/config.ini", "old\n");
  std::filesystem::create_symlink(dir.Path("real"), dir.Path("open/to-real"));
  std::filesystem::create_symlink(dir.Path("real"), dir.Path("group/to-real"));
  std::filesystem::create_symlink(dir.Path("real"), dir.Path("private/to-real"));
  // A relative target is resolved from the folder that holds the link, so this path runs through
  // private/to-real to real: two links, both in a folder closed to others.
  std::filesystem::create_symlink("to-real", dir.Path("private/chain"));
  struct Case {
    std::string folder;
    bool opens;
  } cases[] = {
      {"real", true},           {"open", true},          {"open/to-real", false},
      {"group/to-real", false}, {"private/to-real", true}, {"private/chain", true},
      {"real/config.ini", false}, {"missing", false},
  };
  for (const Case& c : cases) {
    bool opened = true;
    try {
      OpenFolderSafely(dir.Path(c.folder), false);
    } catch (const Error&) {
      opened = false;
    }
    EXPECT_EQ(opened, c.opens) << c.folder;
    // The same verdict must hold for a write through the folder. The row "real/config.ini" fails
    // both ways because it names a file where a folder is needed.
    EXPECT_EQ(Writes(dir.Path(c.folder + "/config.ini")), c.opens) << c.folder;
  }
  // Only the writes through the trusted links reached the file.
  EXPECT_EQ(dir.Read("real/config.ini"), "new\n");
}

TEST(SafeFolder, CreatesMissingFoldersPrivately) {
  TempDir dir;
  Fd fd = OpenFolderSafely(dir.Path("a/b/c"), true);
  EXPECT_GE(fd.get(), 0);
  struct stat st;
  ASSERT_EQ(::stat(dir.Path("a/b").c_str(), &st), 0);
  // The mask 07777 covers the set-id and sticky bits too, so these must also be clear.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  MakeFolder(dir.Path("open"), 0777);
  std::filesystem::create_symlink(dir.Path("a"), dir.Path("open/link"));
  // The link's target is private, but the link sits in a folder that anyone can write to.
  EXPECT_THROW(OpenFolderSafely(dir.Path("open/link/new"), true), Error);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("a/new")));
}

// The file in place must be this process's own and closed to others.
TEST(SafeFolder, RefusesToReplaceAFileOthersControl) {
  TempDir dir;
  dir.Write("shared.ini", "old\n");
  ::chmod(dir.Path("shared.ini").c_str(), 0666);
  dir.Write("victim", "keep\n");
  std::filesystem::create_symlink(dir.Path("victim"), dir.Path("link.ini"));
  ::mkfifo(dir.Path("fifo.ini").c_str(), 0600);
  EXPECT_FALSE(Writes(dir.Path("shared.ini")));
  EXPECT_FALSE(Writes(dir.Path("link.ini")));
  EXPECT_FALSE(Writes(dir.Path("fifo.ini")));
  EXPECT_EQ(dir.Read("shared.ini"), "old\n");
  EXPECT_EQ(dir.Read("victim"), "keep\n");
  // A refused write must leave no temporary file behind, so just the four entries made above may
  // be listed.
  EXPECT_EQ(dir.Listing(), "fifo.ini link.ini shared.ini victim ");
  EXPECT_TRUE(Writes(dir.Path("fresh.ini")));
  struct stat st;
  ASSERT_EQ(::stat(dir.Path("fresh.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & S_IWOTH, 0u);
}

TEST(SafeFolder, RefusesAFileOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file away needs root";
  TempDir dir;
  dir.Write("config.ini", "theirs\n");
  ASSERT_EQ(::chown(dir.Path("config.ini").c_str(), 65534, 65534), 0);
  // Root may write to a file whoever owns it, so the refusal has to come from a check of the
  // owner, not from the file's permissions.
  EXPECT_FALSE(Writes(dir.Path("config.ini")));
  EXPECT_EQ(dir.Read("config.ini"), "theirs\n");
}

}  // namespace
