/*
 * Writes archives with WriteZipArchive from files in a temporary directory and compares what
 * Python's zipfile reads back, so the writer is never checked by its own code. The expected
 * strings start with the archive's test result and continue with a line per entry, in the order of
 * the input files. The tests need python3 on the shell's path.
 */
#include "crash/core/zip_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "base/temp_dir.h"
#include "base/text.h"

namespace vt::crash {
namespace {

// What an independent reader (Python's zipfile) makes of an archive: its test result, then per
// entry the name, the flags, the method, the size and the content's CRC as it computes them.
std::string ReadBack(const std::string& archive) {
  const std::string script =
      "import sys, zipfile, zlib\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "print('bad' if z.testzip() else 'ok')\n"
      "for i in z.infolist():\n"
      "    d = z.read(i)\n"
      "    print(i.filename, hex(i.flag_bits), i.compress_type, len(d), hex(zlib.crc32(d)))\n";
  // The shell gets the script inside double quotes, so its Python strings use single quotes.
  // Python's error output is merged in, so a failed read shows its traceback in the comparison.
  const std::string command = "python3 -c \"" + script + "\" '" + archive + "' 2>&1";
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
    pclose(p);
  }
  return out;
}

class ZipWriterTest : public ::testing::Test {
 protected:
  std::u16string U(const std::string& name) { return dir_.UPath(name); }
  vt::test::TempDir dir_;
};

TEST_F(ZipWriterTest, NamesFromTheListThenFromTheFiles) {
  dir_.Write("a.txt", "hello");
  // 70000 is more than 65535, so a size or offset cut to 16 bits would show up here. c.txt covers
  // empty content, whose CRC is 0.
  dir_.Write("b.bin", std::string(70000, 'x'));
  dir_.Write("c.txt", "");
  const std::vector<std::u16string> files = {U("a.txt"), U("b.bin"), U("c.txt")};
  struct Case {
    std::vector<std::u16string> names;
    std::string want;
  };
  // An empty list takes the names from the files, a list of one renames the first file and leaves
  // b.bin and c.txt their own names, and the two surplus names of the last case are ignored. Flag
  // 0x800 marks a name as UTF-8, and method 8 is deflate.
  const Case cases[] = {
      {{},
       "ok\na.txt 0x800 8 5 0x3610a686\nb.bin 0x800 8 70000 0xc5614828\nc.txt 0x800 8 0 0x0\n"},
      {{u"r\u00e9sum\u00e9.txt"},
       "ok\nr\u00e9sum\u00e9.txt 0x800 8 5 0x3610a686\nb.bin 0x800 8 70000 0xc5614828\n"
       "c.txt 0x800 8 0 0x0\n"},
      {{u"1", u"2", u"3", u"4", u"5"},
       "ok\n1 0x800 8 5 0x3610a686\n2 0x800 8 70000 0xc5614828\n3 0x800 8 0 0x0\n"},
  };
  // The rounds share one output path, so each call also has to replace the archive of the round
  // before.
  for (const Case& c : cases) {
    const std::string archive = dir_.Path("out.zip");
    ASSERT_TRUE(WriteZipArchive(base::FromUtf8(archive), files, 2, c.names));
    EXPECT_EQ(ReadBack(archive), c.want);
  }
}

TEST_F(ZipWriterTest, LastIndexBoundsTheFiles) {
  dir_.Write("a.txt", "hello");
  dir_.Write("b.txt", "more");
  // The last index is inclusive: 0 takes a.txt and leaves out b.txt.
  ASSERT_TRUE(WriteZipArchive(U("out.zip"), {U("a.txt"), U("b.txt")}, 0, {}));
  EXPECT_EQ(ReadBack(dir_.Path("out.zip")), "ok\na.txt 0x800 8 5 0x3610a686\n");
}

TEST_F(ZipWriterTest, MissingAndUnreadableFilesAreSkipped) {
  dir_.Write("a.txt", "hello");
  // A directory exists under its name but has no content to read, unlike "gone", which isn't there
  // at all.
  std::filesystem::create_directory(dir_.Path("folder"));
  ASSERT_TRUE(WriteZipArchive(U("out.zip"), {U("gone"), U("folder"), U("a.txt")}, 2, {}));
  EXPECT_EQ(ReadBack(dir_.Path("out.zip")), "ok\na.txt 0x800 8 5 0x3610a686\n");
}

TEST_F(ZipWriterTest, NoFileAddedLeavesNoArchive) {
  // A run that adds nothing also removes the archive that was there before it.
  dir_.Write("out.zip", "an older archive");
  EXPECT_FALSE(WriteZipArchive(U("out.zip"), {U("gone"), U("gone too")}, 1, {}));
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("out.zip")));
  EXPECT_FALSE(WriteZipArchive(U("out.zip"), {}, -1, {}));
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("out.zip")));
  EXPECT_FALSE(WriteZipArchive(U("no such folder/out.zip"), {U("a")}, 0, {}));
}

// Sizes and offsets in the archive are 32-bit: a file of 4 GiB would corrupt it, so it is left
// out (the file is sparse, nothing of it is read).
TEST_F(ZipWriterTest, FilesOf4GiBAreSkipped) {
  dir_.Write("a.txt", "hello");
  const std::string big = dir_.Path("big");
  const int fd = open(big.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // 1 << 32 is 4294967296, one more than a 32-bit field can hold.
  ASSERT_EQ(ftruncate(fd, off_t(1) << 32), 0);
  close(fd);
  ASSERT_TRUE(WriteZipArchive(U("out.zip"), {U("big"), U("a.txt")}, 1, {}));
  EXPECT_EQ(ReadBack(dir_.Path("out.zip")), "ok\na.txt 0x800 8 5 0x3610a686\n");
  // With the big file as the sole input nothing is added, so the call fails.
  EXPECT_FALSE(WriteZipArchive(U("only.zip"), {U("big")}, 0, {}));
}

}  // namespace
}  // namespace vt::crash
