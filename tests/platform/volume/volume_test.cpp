/*
 * Reads a file through a window given by an offset and an optional length, and looks for a file
 * system inside such a window. The fixture writes 1000 bytes in which byte p holds p % 251, so the
 * content a read should give follows from its position alone. The probe tests open an NTFS image,
 * once directly and once behind other data, and expect the same kind of answer.
 */
#include "platform/volume/volume.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/debug_output.h"
#include "engine/support/temp_dir.h"

namespace vt::volume {
namespace {

class VolumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream out(dir_.File("bytes.bin"), std::ios::binary);
    // 251 is no divisor of a power of two, so a read that is off by 256 bytes shows: 256 % 251 is
    // 5, not 0.
    for (int i = 0; i < 1000; ++i) out.put(static_cast<char>(i % 251));
  }
  // A test's sink writes to a local vector by reference, so it must go even when an assertion ends
  // the test early.
  void TearDown() override { base::SetDebugSink({}); }
  std::string file() const { return dir_.File("bytes.bin"); }

  vt::test::TempDir dir_;
};

TEST_F(VolumeTest, WindowReadsAreRelativeToItsOffsetAndStopAtItsEnd) {
  struct Case {
    uint64_t offset;
    std::optional<uint64_t> length;
    uint64_t read_at;
    size_t asked;
    size_t expected;
  };
  // Window {100, 200} covers bytes 100 to 299: a read at 150 starts at byte 250 and gets 50. A
  // length past the file's end is cut, so {100, 5000} read at 800 gets bytes 900 to 999.
  const Case cases[] = {
      {0, std::nullopt, 0, 100, 100}, {0, std::nullopt, 990, 100, 10}, {100, 200, 0, 50, 50},
      {100, 200, 150, 100, 50},       {100, 200, 200, 10, 0},          {100, 5000, 800, 200, 100},
      {1000, std::nullopt, 0, 10, 0},
  };
  for (const Case& c : cases) {
    auto v = Volume::Open(file(), c.offset, c.length);
    ASSERT_TRUE(v);
    std::vector<uint8_t> buf(c.asked);
    size_t got = v->Read(buf.data(), buf.size(), c.read_at);
    EXPECT_EQ(got, c.expected) << c.offset << " " << c.read_at;
    for (size_t i = 0; i < got; ++i)
      ASSERT_EQ(buf[i], (c.offset + c.read_at + i) % 251) << "byte " << i;
  }
}

TEST_F(VolumeTest, OpenFailureIsNullAndWritesTheSystemErrorText) {
  std::vector<std::string> lines;
  base::SetDebugSink([&](const std::string& line) { lines.push_back(line); });
  EXPECT_FALSE(Volume::Open(dir_.File("missing.img")));
  EXPECT_FALSE(Volume::Open(file(), 5000));
  EXPECT_FALSE(Volume::Open(dir_.Path().string()));  // a folder is no volume
  // One line per failed open, in order, which makes lines[0] the missing file's.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("No such file or directory"), std::string::npos) << lines[0];
}

TEST_F(VolumeTest, ProbeNamesNtfsAndReadsItsLabel) {
  std::string img = dir_.File("ntfs.img");
  ASSERT_TRUE(vt::test::MakeNtfsImage(img, 4, "-L Fotos"));
  auto v = Volume::Open(img);
  ASSERT_TRUE(v);
  auto fs = ProbeFileSystem(*v);
  ASSERT_TRUE(fs);
  EXPECT_EQ(fs->name, "NTFS");
  EXPECT_EQ(fs->label, "Fotos");
  EXPECT_FALSE(ProbeFileSystem(*Volume::Open(file())));
}

TEST_F(VolumeTest, ProbeFindsAFileSystemInsideAWindow) {
  std::string img = dir_.File("ntfs.img");
  ASSERT_TRUE(vt::test::MakeNtfsImage(img, 4, "-L Inner"));
  std::string disk = dir_.File("disk.img");
  ASSERT_TRUE(vt::test::Run("dd if=/dev/zero of='" + disk + "' bs=1M count=1 && cat '" + img +
                            "' >> '" + disk + "'"));
  // The zeros fill the first 1 << 20 bytes, so the window begins on the image's first byte.
  auto v = Volume::Open(disk, 1 << 20, 4 << 20);
  ASSERT_TRUE(v);
  auto fs = ProbeFileSystem(*v);
  ASSERT_TRUE(fs);
  EXPECT_EQ(fs->name, "NTFS");
  EXPECT_EQ(fs->label, "Inner");
}

}  // namespace
}  // namespace vt::volume
