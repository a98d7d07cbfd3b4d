// End to end on partitioned disk images: registered through the environment, listed by
// CreateDiskObjects, indexed by the load threads and searched by the filter threads.
#include "engine/disk_objects.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>

#include "engine/boot_sector.h"
#include "engine/filter_thread.h"
#include "engine/load_file_thread.h"
#include "engine/support/fake_volume.h"
#include "engine/support/ntfs_image.h"
#include "engine/support/open_files.h"
#include "platform/volume/disk_image.h"
#include "platform/volume/physical_drive.h"

namespace vt::engine {
namespace {

std::string Sectors(uint64_t n) {
  return std::to_string(n);
}
std::string Bytes(uint64_t sectors) {
  return std::to_string(sectors * 512);
}

// Copies a small text file to `target` on the FAT file system at `sector` of `image`.
bool PutFatFile(const std::string& image, uint64_t sector, const std::string& target) {
  std::string source = image + ".file";
  return vt::test::Run("echo hello > '" + source + "' && MTOOLS_SKIP_CHECK=1 mcopy -i '" + image +
                       "@@" + Bytes(sector) + "' '" + source + "' '::" + target + "'");
}

bool MakeFat(const std::string& image, uint64_t sector, uint64_t kib, const std::string& options) {
  return vt::test::Run("mkfs.fat " + options + " --offset=" + Sectors(sector) + " '" + image +
                       "' " + std::to_string(kib));
}

class DiskObjectsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new vt::test::TempDir;
    MakeMbrDisk(dir_->File("one.img"));
    MakeGptDisk(dir_->File("two.img"));
    std::string whole = dir_->File("three.img");
    ASSERT_TRUE(vt::test::Run("mkfs.fat -C -n WHOLE '" + whole + "' 1024"));
    ASSERT_TRUE(PutFatFile(whole, 0, "/whole.txt"));
  }
  static void TearDownTestSuite() { delete dir_; }

  // NTFS (copied in with dd), then an extended partition holding FAT16 and ext4.
  static void MakeMbrDisk(const std::string& image) {
    ASSERT_TRUE(vt::test::MakePartitionedImage(
        image, 48,
        "label: dos\\nstart=2048, size=16384, type=7\\nstart=18432, type=5\\n"
        "DISK5: start=20480, size=16384, type=6\\nDISK6: start=38912, size=8192, type=83\\n"));
    std::string ntfs = image + ".ntfs";
    ASSERT_TRUE(vt::test::MakeNtfsImage(ntfs, 8, "-L NtfsVol"));
    ASSERT_TRUE(vt::test::FillImage(ntfs, "mkdir\t/Docs\nfile\t/Docs/report.txt\t100\n"));
    ASSERT_TRUE(
        vt::test::Run("dd if='" + ntfs + "' of='" + image + "' bs=512 seek=2048 conv=notrunc"));
    ASSERT_TRUE(MakeFat(image, 20480, 8192, "-F 16 -s 2 -n FATLOG"));
    ASSERT_TRUE(PutFatFile(image, 20480, "/notes.txt"));
    ASSERT_TRUE(
        vt::test::Run("mke2fs -q -F -t ext4 -E offset=" + Bytes(38912) + " '" + image + "' 4096"));
  }

  // FAT32, FAT12 and a partition with nothing in it.
  static void MakeGptDisk(const std::string& image) {
    ASSERT_TRUE(vt::test::MakePartitionedImage(
        image, 48, "label: gpt\\nstart=2048, size=73728\\nsize=2MiB\\nsize=2MiB\\n"));
    ASSERT_TRUE(MakeFat(image, 2048, 36864, "-F 32 -s 1 -n BIGFAT"));
    ASSERT_TRUE(
        vt::test::Run("MTOOLS_SKIP_CHECK=1 mmd -i '" + image + "@@" + Bytes(2048) + "' ::/Photos"));
    ASSERT_TRUE(PutFatFile(image, 2048, "/Photos/beach.jpg"));
    ASSERT_TRUE(MakeFat(image, 75776, 2048, "-F 12 -n SMALL"));
    ASSERT_TRUE(PutFatFile(image, 75776, "/a.txt"));
  }

  void SetUp() override {
    std::string images =
        dir_->File("one.img") + ":" + dir_->File("two.img") + "\n" + dir_->File("three.img");
    ASSERT_EQ(setenv(volume::kDiskImagesVariable, images.c_str(), 1), 0);
    volume::DriveSources sources = volume::SystemDriveSources();
    sources.sys_block = dir_->File("no-sysfs");  // the machine's own disks stay out of it
    sources.mountinfo = dir_->File("no-mountinfo");
    volume::OverrideDriveSources(&sources);
  }
  void TearDown() override {
    volume::OverrideDriveSources(nullptr);
    unsetenv(volume::kDiskImagesVariable);
    for (int i = 0; i < list_.Count(); ++i) delete Object(i);
  }
  TDiskObject* Object(int i) const { return static_cast<TDiskObject*>(list_.Objects(i)); }

  static vt::test::TempDir* dir_;
  base::StringList list_;
};
vt::test::TempDir* DiskObjectsTest::dir_;

TEST_F(DiskObjectsTest, EveryPartitionOfEveryImageIsIndexedAndSearchable) {
  CreateDiskObjects(list_);
  struct Expected {
    const char* volume;  // the image's file name and partition
    uint8_t kind;
    const char16_t* label;
    const char16_t* found;  // the one search result, null for a volume that is not read
  };
  const Expected expected[] = {
      {"one.img#1", kKindNtfs, u"NtfsVol", u"one.img#1:/Docs/report.txt"},
      {"one.img#5", kKindFat16, u"FATLOG", u"one.img#5:/notes.txt"},
      {"one.img#6", kKindNone, kAccessDenied, nullptr},
      {"two.img#1", kKindFat32, u"BIGFAT", u"two.img#1:/Photos/beach.jpg"},
      {"two.img#2", kKindFat12, u"SMALL", u"two.img#2:/a.txt"},
      {"two.img#3", kKindNone, kAccessDenied, nullptr},
      {"three.img", kKindFat12, u"WHOLE", u"three.img:/whole.txt"},
  };
  ASSERT_EQ(list_.Count(), static_cast<int>(std::size(expected)));

  base::Dispatcher dispatcher;
  vt::test::TestWindow window;
  size_t scanned = 0;
  for (int i = 0; i < list_.Count(); ++i) {
    const Expected& e = expected[i];
    TDiskObject& disk = *Object(i);
    SCOPED_TRACE(e.volume);
    EXPECT_EQ(list_[i], u"");  // images are not mounted
    EXPECT_EQ(disk.DrivePath, u"");
    EXPECT_EQ(disk.VolumeName, base::FromUtf8(dir_->File(e.volume)));
    EXPECT_EQ(disk.FileSystem, e.kind);
    EXPECT_EQ(disk.Label, e.label);
    EXPECT_EQ(disk.MediaType, kMediaFixed);
    EXPECT_EQ(disk.Scanner() != nullptr, e.found != nullptr);
    if (!disk.Scanner()) continue;
    (new TLoadFileThread(&disk, &window, dispatcher))->Start();
    ++scanned;
  }
  ASSERT_TRUE(vt::test::RunUntil(dispatcher, [&] { return window.Scans() == scanned; }));
  // Listed and read, the images are held open by nothing: a device must be free to go away.
  for (const char* image : {"one.img", "two.img", "three.img"})
    EXPECT_EQ(vt::test::OpenDescriptorsOn(dir_->File(image)), 0) << image;

  base::StringList patterns;
  patterns.Add(u"*.txt");
  patterns.Add(u"*.jpg");
  size_t searched = 0;
  for (int i = 0; i < list_.Count(); ++i) {
    if (!expected[i].found) continue;
    SCOPED_TRACE(expected[i].volume);
    auto* filter = new TFilterThread(Object(i), &window, dispatcher);
    filter->SetPatterns(&patterns);
    filter->Start();
    ASSERT_TRUE(vt::test::RunUntil(dispatcher, [&] { return window.Lists() == searched + 1; }));
    const TFileItems& found = *window.lists[searched++];
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(vt::test::FullPath(*found[0]), expected[i].found);
  }
}

// An image that the user who started root may not read is not read: it is listed under its
// name as a volume that cannot be opened.
TEST(DiskObjectsOfAnotherUser, ARefusedImageIsListedAsDenied) {
  if (::geteuid() != 0) GTEST_SKIP() << "opening with another user's rights needs root";
  vt::test::TempDir dir;  // closed to others
  std::string image = dir.File("secret.img");
  ASSERT_TRUE(vt::test::Run("mkfs.fat -C '" + image + "' 1024 >/dev/null"));
  ASSERT_EQ(setenv(volume::kDiskImagesVariable, image.c_str(), 1), 0);
  ASSERT_EQ(setenv("SUDO_UID", "65534", 1), 0);
  volume::DriveSources sources = volume::SystemDriveSources();
  unsetenv("SUDO_UID");
  unsetenv(volume::kDiskImagesVariable);
  sources.sys_block = dir.File("no-sysfs");
  sources.mountinfo = dir.File("no-mountinfo");
  volume::OverrideDriveSources(&sources);
  base::StringList list;
  CreateDiskObjects(list);
  volume::OverrideDriveSources(nullptr);
  ASSERT_EQ(list.Count(), 1);
  std::unique_ptr<TDiskObject> disk(static_cast<TDiskObject*>(list.Objects(0)));
  EXPECT_EQ(disk->VolumeName, base::FromUtf8(image));
  EXPECT_FALSE(disk->Opened());
  EXPECT_EQ(disk->Label, kAccessDenied);
  EXPECT_EQ(disk->FileSystem, kKindNone);
}

}  // namespace
}  // namespace vt::engine
