#include "engine/disk_object.h"

#include <gtest/gtest.h>

#include "engine/boot_sector.h"
#include "engine/support/temp_dir.h"

namespace vt::engine {
namespace {

class DiskObjectTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new vt::test::TempDir;
    ASSERT_TRUE(vt::test::MakeNtfsImage(dir_->File("ntfs.img"), 4, "-L Archive"));
    ASSERT_TRUE(vt::test::Run("truncate -s 4M '" + dir_->File("zero.img") + "'"));
    ASSERT_TRUE(vt::test::Run("truncate -s 4M '" + dir_->File("fat.img") + "' && mkfs.fat -F 12 '" +
                              dir_->File("fat.img") + "' >/dev/null"));
  }
  static void TearDownTestSuite() { delete dir_; }
  static vt::test::TempDir* dir_;
};
vt::test::TempDir* DiskObjectTest::dir_;

TEST_F(DiskObjectTest, NtfsImageIsKindFourWithItsLabel) {
  TDiskObject disk(dir_->File("ntfs.img"), u"/media/archive");
  ASSERT_TRUE(disk.Handle());
  EXPECT_EQ(disk.FileSystem, kKindNtfs);
  EXPECT_EQ(ClassifyBootSector(disk), kKindNtfs);
  EXPECT_EQ(GetDriveName(disk), u"/media/archive");
}

TEST_F(DiskObjectTest, UnreadableOrUnknownVolumesAreAccessDenied) {
  TDiskObject missing(dir_->File("nothing.img"), u"");
  EXPECT_FALSE(missing.Handle());
  EXPECT_EQ(missing.Label, kAccessDenied);
  EXPECT_EQ(missing.FileSystem, kKindNone);
  EXPECT_FALSE(missing.Scanner());

  TDiskObject zero(dir_->File("zero.img"), u"");
  EXPECT_TRUE(zero.Handle());
  EXPECT_EQ(zero.FileSystem, kKindNone);
  EXPECT_EQ(zero.Label, kAccessDenied);
  EXPECT_FALSE(zero.Scanner());
}

TEST_F(DiskObjectTest, DriveNameIsTheMountPointOrTheDeviceWithColon) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"/media/usb", u"/media/usb"},
      {u"", u"ntfs.img:"},
  };
  for (auto [drive, name] : cases) {
    TDiskObject disk(dir_->File("ntfs.img"), drive);
    EXPECT_EQ(GetDriveName(disk), name);
  }
}

TEST_F(DiskObjectTest, RecordsAreZeroFilledAndOwnedByTheVolume) {
  for (const char* image : {"ntfs.img", "fat.img"}) {
    TDiskObject disk(dir_->File(image), u"");
    const bool fat = disk.FileSystem != kKindNtfs;
    for (int i = 0; i < 5000; ++i) {
      TFileInfo* r = disk.NewRecord();
      ASSERT_TRUE(r->Name.Empty());
      ASSERT_EQ(r->Size, 0);
      r->Name = disk.MakeText(u"name");
      if (fat) {
        ASSERT_EQ(FatRecord(r)->Children, nullptr);
        FatRecord(r)->Children = new TFileItems{r};
      }
      disk.Items.push_back(r);
    }
    disk.ClearItems();  // frees the children lists too (checked by the sanitizer build)
    EXPECT_TRUE(disk.Items.empty());
  }
}

// However many records a scan asks room for, the pools map no more than the volume can hold:
// a record stands for at least 32 bytes of it (each pool rounds up to a 2 MiB huge page).
TEST_F(DiskObjectTest, PoolsAreSizedByWhatTheVolumeHolds) {
  const uint64_t bound =
      (4u << 20) / 32 * (sizeof(TFatFileInfo) + 24 * sizeof(char16_t)) + 2 * (2u << 20);
  for (const char* image : {"ntfs.img", "fat.img"}) {
    for (uint64_t stated : {uint64_t(1000), uint64_t(1) << 40}) {
      TDiskObject disk(dir_->File(image), u"");
      disk.ReserveRecords(stated);
      EXPECT_LE(disk.ReservedBytes(), bound) << image << " " << stated;
      EXPECT_GE(disk.ReservedBytes(), stated < 1000000 ? stated * sizeof(TFileInfo) : 0) << image;
    }
  }
}

}  // namespace
}  // namespace vt::engine
