/*
 * Tests the lookup of files by name, with or without a program extension, and the 64-bit file
 * size. Each test builds its own files in a temporary folder; the large ones are sparse.
 */
#include "platform/sys/file_facts.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "base/temp_dir.h"

namespace vt::sys {
namespace {

// A sparse file of `size` bytes: no disk space is used.
bool MakeSparse(const std::string& path, int64_t size) {
  int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  // ftruncate extends the new file without writing any data.
  bool ok = fd >= 0 && ::ftruncate(fd, size) == 0;
  if (fd >= 0) ::close(fd);
  return ok;
}

TEST(FileExistsEx, FindsFilesFoldersAndProgramsWithoutTheirExtension) {
  test::TempDir dir;
  dir.Write("tool.cmd", "");
  dir.Write("lib.dll", "");
  dir.Write("note.txt", "");
  dir.Write("v1.0", "");
  std::filesystem::create_directory(dir.Path("folder.d"));
  // "tool" finds tool.cmd and "lib" finds lib.dll, but "note" does not find note.txt and "v1" does
  // not find v1.0, as only program extensions are tried.
  struct Case {
    std::string name;
    bool exists;
  } cases[] = {
      {"note.txt", true}, {"folder.d", true},       {"tool", true},    {"lib", true},
      {"note", false},    {"missing", false},       {"tool.x", false}, {"v1.0", true},
      {"v1", false},      {"folder.d/tool", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FileExistsEx(dir.UPath(c.name)), c.exists) << c.name;
  EXPECT_FALSE(FileExistsEx(u""));
}

TEST(GetFileSizeByName, GivesTheWhole64BitSizeAndMinusOneForNothing) {
  test::TempDir dir;
  // The sizes lie around 2^32: a 32-bit result would give 0 for 4 GiB and 1 for the next size.
  struct Case {
    const char* name;
    int64_t size;
  } cases[] = {
      {"empty", 0},
      {"five", 5},
      {"4 GiB less one", 0xFFFFFFFFLL},
      {"4 GiB", 0x100000000LL},
      {"4 GiB and one", 0x100000001LL},
      {"6 GiB", 0x180000000LL},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(MakeSparse(dir.Path(c.name), c.size)) << c.name;
    EXPECT_EQ(GetFileSizeByName(dir.UPath(c.name)), c.size) << c.name;
  }
  EXPECT_EQ(GetFileSizeByName(dir.UPath("missing")), -1);
  EXPECT_EQ(GetFileSizeByName(u""), -1);
  std::filesystem::create_directory(dir.Path("folder"));
  // A folder exists, so it gives 0 and not the -1 of a missing file.
  EXPECT_EQ(GetFileSizeByName(dir.UPath("folder")), 0);
}

}  // namespace
}  // namespace vt::sys
