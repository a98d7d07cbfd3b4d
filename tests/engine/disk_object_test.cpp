#include "engine/disk_object.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/debug_output.h"
#include "engine/boot_sector.h"
#include "engine/support/fat_images.h"
#include "engine/support/open_files.h"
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
  ASSERT_TRUE(disk.Opened());
  EXPECT_EQ(disk.FileSystem, kKindNtfs);
  EXPECT_EQ(ClassifyBootSector(disk), kKindNtfs);
  EXPECT_EQ(GetDriveName(disk), u"/media/archive");
}

TEST_F(DiskObjectTest, UnreadableOrUnknownVolumesAreAccessDenied) {
  TDiskObject missing(dir_->File("nothing.img"), u"");
  EXPECT_FALSE(missing.Opened());
  EXPECT_EQ(missing.Label, kAccessDenied);
  EXPECT_EQ(missing.FileSystem, kKindNone);
  EXPECT_FALSE(missing.Scanner());

  TDiskObject zero(dir_->File("zero.img"), u"");
  EXPECT_TRUE(zero.Opened());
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

// A volume is open only while it is read: listed, scanned and read again, it keeps nothing open
// that would keep its device from going away.
TEST_F(DiskObjectTest, TheDeviceIsOpenOnlyWhileItIsRead) {
  const std::string image = dir_->File("ntfs.img");
  TDiskObject disk(image, u"/media/archive");
  EXPECT_TRUE(disk.Opened());
  EXPECT_EQ(test::OpenDescriptorsOn(image), 0);
  disk.RunScan();
  EXPECT_TRUE(disk.ReadComplete());
  EXPECT_FALSE(disk.Items.empty());
  EXPECT_EQ(test::OpenDescriptorsOn(image), 0);
  const size_t records = disk.Items.size();
  disk.Rescan();
  EXPECT_EQ(disk.RescanCount(), 1u);
  EXPECT_EQ(disk.Items.size(), records);
  EXPECT_EQ(test::OpenDescriptorsOn(image), 0);
}

// A loop device attached to an image in `dir` for a test; detached at the end whatever happens.
class Loop {
 public:
  explicit Loop(const std::string& image) {
    FILE* p = ::popen(("losetup -f --show '" + image + "' 2>/dev/null").c_str(), "r");
    char line[64] = {};
    if (p && std::fgets(line, sizeof line, p))
      device_ = std::string(line, std::strcspn(line, "\n"));
    if (p) ::pclose(p);
  }
  ~Loop() { Detach(); }
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;
  // Empty when none could be attached.
  const std::string& Device() const { return device_; }
  void Detach() {
    if (!device_.empty()) test::Run("losetup -d " + device_);
  }
  // Attached (or detached but still held open by someone): the kernel still shows its image.
  bool Attached() const {
    return std::filesystem::exists("/sys/block/" + device_.substr(device_.rfind('/') + 1) +
                                   "/loop/backing_file");
  }

 private:
  std::string device_;
};

// A loop device whose image was cut short after it was attached fails every read past the cut:
// the scan says so once, not once per block, and marks the volume as not read completely. Its
// image deleted and the device detached, the device goes: the volume object holds it no longer.
TEST(DiskObjectReadError, ADeviceThatFailsIsReportedOnceAndLetGo) {
  if (::geteuid() != 0) GTEST_SKIP() << "attaching a loop device needs root";
  ASSERT_FALSE(test::FatFixtureDir().empty());
  test::TempDir dir;
  test::FatImage copy(test::FatFixtureDir() + "/tree16.img", dir.File("cut.img"));
  ASSERT_TRUE(copy.Ok());
  Loop loop(copy.Path());
  if (loop.Device().empty()) GTEST_SKIP() << "no loop device is available";
  TDiskObject disk(loop.Device(), u"");
  ASSERT_EQ(disk.FileSystem, kKindFat16);
  // Where the clusters begin: the tables and the root folder read, every other folder fails.
  const uint64_t cut = (copy.RootAreaOffset() + copy.RootAreaLength()) / 4096 * 4096;
  ASSERT_TRUE(test::Run("truncate -s " + std::to_string(cut) + " '" + copy.Path() +
                        "' && blockdev --flushbufs " + loop.Device()));
  std::vector<std::string> lines;
  base::SetDebugSink([&](const std::string& l) {
    if (l.find(loop.Device()) != std::string::npos) lines.push_back(l);
  });
  disk.RunScan();
  base::SetDebugSink(nullptr);
  EXPECT_FALSE(disk.ReadComplete());
  EXPECT_EQ(lines.size(), 1u);

  std::filesystem::remove(copy.Path());
  loop.Detach();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (loop.Attached() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(loop.Attached());
}

}  // namespace
}  // namespace vt::engine
