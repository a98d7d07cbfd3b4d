#include "engine/fat_scaner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "engine/boot_sector.h"
#include "engine/fat_entry_info.h"
#include "engine/support/fat_images.h"
#include "engine/support/fat_scan.h"
#include "engine/support/temp_dir.h"

namespace vt::engine {
namespace {

using vt::test::Contents;
using vt::test::CountEach;
using vt::test::FatFixtureDir;
using vt::test::FindRecord;
using vt::test::kDrive;

std::string Image(const std::string& name) {
  return FatFixtureDir() + "/" + name;
}

class FatTreeTest : public ::testing::TestWithParam<std::pair<const char*, uint8_t>> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(FatFixtureDir().empty()) << "the FAT fixtures could not be built";
    setenv("TZ", vt::test::kFatFixtureZone, 1);
    tzset();
    disk_ = vt::test::ScanImage(Image(GetParam().first), kDrive);
  }
  const TFileInfo* Find(const std::string& path) { return FindRecord(*disk_, kDrive, path); }
  std::unique_ptr<TDiskObject> disk_;
};

// Every file and folder once, at any depth, named by its long name or its short name with the
// case flags applied; no volume label, no deleted entry, no "." or "..".
TEST_P(FatTreeTest, IndexesEveryFileAndFolderOnce) {
  EXPECT_EQ(disk_->FileSystem, GetParam().second);
  EXPECT_EQ(Contents(*disk_, kDrive), CountEach(vt::test::FatTreeContents()));
}

TEST_P(FatTreeTest, RecordsCarryTheirFolderLinks) {
  const TFileInfo* saves = Find("Games/Saves/");
  const TFileInfo* slot = Find("Games/Saves/Slot1/");
  const TFileInfo* top = Find("Games/Saves/top.sav");
  const TFileInfo* deep = Find("Games/Saves/Slot1/deep.sav");
  const TFileInfo* readme = Find("README.TXT");
  ASSERT_TRUE(saves && slot && top && deep && readme);

  EXPECT_EQ(slot->Path, u"/media/usb/Games/Saves/Slot1");
  EXPECT_EQ(slot->Name, u"Slot1");
  EXPECT_TRUE(slot->Directory);
  EXPECT_EQ(slot->FatAttributes & 0x10, 0x10u);
  EXPECT_TRUE(slot->InUse);
  EXPECT_EQ(FatRecord(slot)->Parent, saves);
  EXPECT_EQ(FatRecord(deep)->Parent, slot);
  EXPECT_EQ(deep->Path, u"/media/usb/Games/Saves/Slot1/");
  EXPECT_EQ(readme->Path, u"/media/usb/");
  EXPECT_EQ(readme->Size, 7);
  EXPECT_EQ(FatRecord(readme)->Parent->Name, kDrive);  // the root folder, named after the drive
  EXPECT_EQ(FatRecord(readme)->Parent->Parent, nullptr);
  for (const TFileInfo* file : {top, deep, readme}) {
    EXPECT_TRUE(file->InUse);
    EXPECT_TRUE(file->Linked);
    EXPECT_FALSE(file->Directory);
    const TFileItems* children = FatRecord(file)->Parent->Children;
    ASSERT_TRUE(children);
    EXPECT_EQ(std::count(children->begin(), children->end(), file), 1);
    EXPECT_EQ(FatRecord(file)->FatEntry, nullptr);  // only folders keep entry data
  }
  // A folder's entry data: its first cluster and the clusters the scan walked, as mtools sees them.
  auto* scaner = dynamic_cast<TFatScaner*>(disk_->Scanner());
  ASSERT_TRUE(scaner);
  for (auto [folder, path] : {std::pair{saves, "Games/Saves"}, {slot, "Games/Saves/Slot1"}}) {
    std::vector<uint32_t> clusters = vt::test::FatFolderClusters(GetParam().first, path);
    ASSERT_FALSE(clusters.empty()) << path;
    const TFatDirInfo* dir = DirInfo(folder);
    ASSERT_TRUE(dir) << path;
    EXPECT_EQ(EntryInfo(folder), dir);
    EXPECT_EQ(dir->StartCluster, clusters[0]) << path;
    EXPECT_TRUE(dir->Folder);
    EXPECT_FALSE(dir->Deleted);
    ASSERT_EQ(dir->Chain.Count(), clusters.size()) << path;
    for (size_t i = 0; i < clusters.size(); ++i)
      EXPECT_EQ(dir->Chain[i], scaner->ClusterOffset(clusters[i])) << path << " " << i;
  }
  ASSERT_TRUE(FatRecord(saves)->Children);
  EXPECT_EQ(*FatRecord(saves)->Children, TFileItems{const_cast<TFileInfo*>(top)});  // files only
  EXPECT_FALSE(FatRecord(Find("Blocker/"))->Children);  // created on the first file
}

// The times were written as Berlin local time; records hold UTC.
TEST_P(FatTreeTest, LocalTimesBecomeUtc) {
  auto utc = [](int y, int mo, int d, int h, int mi, int s) {
    return *base::SystemTimeToFileTime({y, mo, d, 0, h, mi, s, 0});
  };
  const TFileInfo* readme = Find("README.TXT");
  const TFileInfo* makefile = Find("MAKEFILE");
  ASSERT_TRUE(readme && makefile);
  EXPECT_EQ(readme->Changed, utc(2021, 7, 4, 11, 45, 10));  // summer: UTC+2
  EXPECT_EQ(readme->Created, utc(2021, 7, 4, 11, 45, 10));
  EXPECT_EQ(readme->Accessed, utc(2021, 7, 3, 22, 0, 0));     // the day's local midnight
  EXPECT_EQ(makefile->Changed, utc(2020, 1, 15, 7, 30, 20));  // winter: UTC+1
}

// A scanner that has found its root does not add the volume a second time.
TEST_P(FatTreeTest, ASecondScanAddsNothing) {
  size_t count = disk_->Items.size();
  ASSERT_GT(count, 0u);
  disk_->RunScan();
  EXPECT_EQ(disk_->Items.size(), count);
}

INSTANTIATE_TEST_SUITE_P(Images, FatTreeTest,
                         ::testing::Values(std::pair{"tree12.img", kKindFat12},
                                           std::pair{"tree16.img", kKindFat16},
                                           std::pair{"tree32.img", kKindFat32},
                                           std::pair{"tree16s4k.img", kKindFat16},
                                           std::pair{"tree32s4k.img", kKindFat32}),
                         [](const auto& info) {
                           std::string name = info.param.first;
                           return name.substr(0, name.find('.'));
                         });

TEST(FatScanTest, AVolumeWithoutMountPointIsNamedByItsImage) {
  ASSERT_FALSE(FatFixtureDir().empty());
  auto disk = vt::test::ScanImage(Image("tree16.img"), u"");
  EXPECT_TRUE(FindRecord(*disk, u"tree16.img:", "Games/Saves/Slot1/deep.sav"));
  EXPECT_TRUE(FindRecord(*disk, u"tree16.img:", "README.TXT"));
}

TEST(FatScanTest, AnEmptyVolumeIsScannedOnce) {
  vt::test::TempDir dir;
  std::string image = dir.File("empty.img");
  ASSERT_TRUE(vt::test::Run("truncate -s 1440K '" + image + "' && mkfs.fat -F 12 '" + image + "'"));
  auto disk = vt::test::ScanImage(image, kDrive);
  ASSERT_TRUE(disk->Scanner());
  EXPECT_TRUE(disk->Items.empty());
  EXPECT_TRUE(disk->Scanner()->RootName());
}

// Valid clusters run to the cluster count + 1: what starts in the last one is found.
TEST(FatScanTest, FileAndFolderInTheLastClusterAreFound) {
  ASSERT_FALSE(FatFixtureDir().empty());
  struct Case {
    const char* image;
    const char* entry;  // the one that starts in the last cluster
    const char* found;
  };
  const Case cases[] = {{"last12.img", "LASTDIR/last.txt", "LASTDIR/last.txt"},
                        {"last16.img", "LASTDIR", "LASTDIR/empty.txt"}};
  for (const Case& c : cases) {
    auto disk = vt::test::ScanImage(Image(c.image), kDrive);
    auto* scaner = dynamic_cast<TFatScaner*>(disk->Scanner());
    ASSERT_TRUE(scaner) << c.image;
    EXPECT_EQ(vt::test::FatFolderClusters(c.image, c.entry),
              std::vector<uint32_t>{scaner->ClusterCount() + 1})
        << c.image;
    EXPECT_TRUE(FindRecord(*disk, kDrive, c.found)) << c.image;
  }
}

// On 512-byte clusters the fifth name's long-name set starts at the end of the folder's first
// cluster and ends in its second, which does not follow the first on the volume.
TEST(FatScanTest, LongNameAcrossNonContiguousClustersIsWhole) {
  ASSERT_FALSE(FatFixtureDir().empty());
  for (const char* image : {"tree12.img", "tree32.img"}) {
    std::vector<uint32_t> cross = vt::test::FatFolderClusters(image, "Cross");
    ASSERT_EQ(cross.size(), 2u) << image;
    EXPECT_NE(cross[1], cross[0] + 1) << image;
    auto disk = vt::test::ScanImage(Image(image), kDrive);
    EXPECT_TRUE(FindRecord(*disk, kDrive, "Cross/cross name number 5.txt")) << image;
  }
}

}  // namespace
}  // namespace vt::engine
