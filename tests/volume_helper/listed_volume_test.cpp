// A window that also holds another file system's signature beside its FAT or NTFS boot sector is
// not what the helper gives; the file systems mkfs.fat and mkntfs make hold none.
#include "volume_helper/listed_volume.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/volume/disk_image.h"

namespace vt::volume {
namespace {

// The range checked is 16 << 20 bytes from offset 0, the size both tests give their images with
// truncate -s 16M.
bool OtherSignatureIn(const std::string& image) {
  base::Fd fd(::open(image.c_str(), O_RDONLY | O_CLOEXEC));
  return HoldsOtherSignature(fd.get(), 0, 16 << 20);
}

TEST(OtherSignature, SoundVolumesHoldNone) {
  vt::test::TempDir dir;
  const std::string image = dir.File("v.img");
  for (const char* format : {"mkfs.fat -F 12", "mkfs.fat -F 16", "mkfs.fat -F 32 -S 4096",
                             "mkfs.fat -F 32", "mkntfs -F -f -q"}) {
    SCOPED_TRACE(format);
    // The old image is removed first because truncate keeps the contents of a file that already
    // has the size, so one format's bytes could be left under the next.
    ASSERT_TRUE(vt::test::Run("rm -f '" + image + "' && truncate -s 16M '" + image + "' && " +
                              format + " '" + image + "'"));
    EXPECT_FALSE(OtherSignatureIn(image));
  }
}

TEST(OtherSignature, EachOneBesideAFatBootSectorIsSeen) {
  vt::test::TempDir dir;
  const std::string fat = dir.File("fat.img"), image = dir.File("v.img");
  ASSERT_TRUE(vt::test::Run("truncate -s 16M '" + fat + "' && mkfs.fat -F 16 '" + fat + "'"));
  // Copies by the string's length, so the zero byte that opens the UDF entry is kept as long as
  // that string is built with its explicit length of 7.
  auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  const struct {
    const char* what;
    // Byte offset from the start of the image. For swap, 0xFF6 is 4096 - 10, so the ten characters
    // end with the first 4 KiB.
    uint64_t at;
    std::vector<uint8_t> bytes;
  } signatures[] = {
      {"f2fs", 0x400, {0x10, 0x20, 0xF5, 0xF2, 1, 0}},
      {"swap", 0xFF6, bytes("SWAPSPACE2")},
      {"md 1.2", 0x1000, {0xFC, 0x4E, 0x2B, 0xA9, 1, 0, 0, 0}},
      {"ISO 9660", 0x8000, bytes(std::string("\1CD001\1", 7))},
      {"UDF", 0x8000, bytes(std::string("\0BEA01\1", 7))},
      {"ReiserFS", 0x10034, bytes("ReIsEr2Fs")},
      {"btrfs", 0x10040, bytes("_BHRfS_M")},
      {"LVM", 0x200, bytes(std::string("LABELONE") + std::string(16, '\0') + "LVM2 001")},
  };
  for (const auto& s : signatures) {
    SCOPED_TRACE(s.what);
    // A fresh copy each round removes the signature patched in before, so a hit can come only from
    // the current entry.
    ASSERT_TRUE(vt::test::Run("cp '" + fat + "' '" + image + "'"));
    vt::test::Patch(image, s.at, s.bytes);
    EXPECT_TRUE(OtherSignatureIn(image));
  }
  // An ext superblock wants more than its magic: a FAT chain may hold 0xEF53.
  ASSERT_TRUE(vt::test::Run("cp '" + fat + "' '" + image + "'"));
  // 0x438 is 0x400, where an ext superblock starts, plus 0x38 for its magic, stored low byte
  // first.
  vt::test::Patch(image, 0x438, {0x53, 0xEF});
  EXPECT_FALSE(OtherSignatureIn(image));
  // The order matters: mkfs.ext4 writes the image first, then dd replaces just the first 512
  // bytes. The superblock at 1024 survives, and conv=notrunc keeps the rest of the image.
  ASSERT_TRUE(vt::test::Run("truncate -s 16M '" + image + "' && mkfs.ext4 -q -F '" + image +
                            "' && dd if='" + fat + "' of='" + image +
                            "' bs=512 count=1 conv=notrunc status=none"));
  EXPECT_TRUE(OtherSignatureIn(image)) << "ext4 behind a FAT boot sector";
}

}  // namespace
}  // namespace vt::volume
