// Damaged FAT volumes: byte-patched copies of the fixture images. A damaged volume yields what
// can be read of it, each record once, and the scan always ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "engine/boot_sector.h"
#include "engine/fat12_scaner.h"
#include "engine/fat32_scaner.h"
#include "engine/fat_entry_info.h"
#include "engine/file_routines.h"
#include "engine/support/fat_entries.h"
#include "engine/support/fat_images.h"
#include "engine/support/fat_scan.h"
#include "engine/support/temp_dir.h"

namespace vt::engine {
namespace {

using vt::test::Contents;
using vt::test::CountEach;
using vt::test::FatFolderClusters;
using vt::test::FatImage;
using vt::test::FatTreeContents;
using vt::test::kDrive;

class FatDamageTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(vt::test::FatFixtureDir().empty()); }

  // A copy of a fixture image to patch.
  std::unique_ptr<FatImage> Copy(const std::string& image) {
    auto copy = std::make_unique<FatImage>(vt::test::FatFixtureDir() + "/" + image,
                                           dir_.File(std::to_string(++copies_) + "-" + image));
    EXPECT_TRUE(copy->Ok());
    return copy;
  }
  std::map<std::string, int> ScanContents(const FatImage& image) {
    return Contents(*vt::test::ScanImage(image.Path(), kDrive), kDrive);
  }
  // The tree's contents with some paths left out and some renamed.
  static std::map<std::string, int> TreeWithout(std::vector<std::string> gone,
                                                std::vector<std::string> added = {}) {
    auto want = CountEach(FatTreeContents());
    for (const auto& g : gone) want.erase(g);
    for (const auto& a : added) ++want[a];
    return want;
  }

  vt::test::TempDir dir_;
  int copies_ = 0;
};

// A FAT whose chain loops, or leads outside the clusters, ends the chain; nothing is read twice.
TEST_F(FatDamageTest, ChainsEndAtLoopsAndOutOfRangeValues) {
  struct Case {
    const char* image;
    int bits;
    int next_of;   // which of Cross's clusters to patch (0 first, 1 second)
    int64_t next;  // its new next cluster; -1 for Cross's first cluster (a loop)
    bool fifth_found;
  };
  const Case cases[] = {
      {"tree12.img", 12, 1, -1, true},  {"tree32.img", 32, 1, -1, true},
      {"tree12.img", 12, 0, -1, false}, {"tree32.img", 32, 0, -1, false},
      {"tree12.img", 12, 0, 1, false},  {"tree12.img", 12, 0, 0xFF0, false},
      {"tree32.img", 32, 0, 1, false},  {"tree32.img", 32, 0, 0x0FFFFF00, false},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> cross = FatFolderClusters(c.image, "Cross");
    ASSERT_EQ(cross.size(), 2u);
    auto image = Copy(c.image);
    image->SetFat(c.bits, cross[c.next_of], c.next < 0 ? cross[0] : uint32_t(c.next));
    auto want = c.fifth_found ? TreeWithout({}) : TreeWithout({"Cross/cross name number 5.txt"});
    EXPECT_EQ(ScanContents(*image), want) << c.image << " " << c.next_of << " " << c.next;
  }
}

// A chain runs on through free clusters: the folder gets no more clusters than 65,536 entries
// fill (1,024 of 2 KiB), and the zeroed ones add nothing.
TEST_F(FatDamageTest, FolderChainsStopAtTheLargestFolderSize) {
  std::vector<uint32_t> cross = FatFolderClusters("tree16.img", "Cross");
  ASSERT_EQ(cross.size(), 1u);
  auto image = Copy("tree16.img");
  ASSERT_EQ(image->ClusterSize(), 2048u);
  image->SetFat(16, cross[0], 1000);
  for (uint32_t n = 1000; n < 6000; ++n) image->SetFat(16, n, n + 1);
  image->SetFat(16, 6000, 0xFFFF);
  auto disk = vt::test::ScanImage(image->Path(), kDrive);
  EXPECT_EQ(Contents(*disk, kDrive), TreeWithout({}));
  const TFileInfo* folder = vt::test::FindRecord(*disk, kDrive, "Cross/");
  ASSERT_TRUE(folder);
  EXPECT_EQ(DirInfo(folder)->Chain.Count(), 1024u);
}

// A folder whose entry points at an ancestor is listed, but not walked again.
TEST_F(FatDamageTest, FolderPointingAtAnAncestorIsNotWalkedAgain) {
  struct Case {
    const char* image;
    const char* target;  // the folder Slot1 is made to point at; "" for the FAT32 root
  };
  const Case cases[] = {{"tree12.img", "Games/Saves"},
                        {"tree12.img", "Games"},
                        {"tree32.img", "Games/Saves"},
                        {"tree32.img", ""}};
  for (const Case& c : cases) {
    auto image = Copy(c.image);
    uint32_t saves = FatFolderClusters(c.image, "Games/Saves").at(0);
    uint32_t target = *c.target ? FatFolderClusters(c.image, c.target).at(0) : 2;
    uint64_t slot =
        image->FindEntry(image->ClusterOffset(saves), image->ClusterSize(), "SLOT1      ");
    ASSERT_NE(slot, 0u);
    image->Set(slot + 0x14, 2, target >> 16);
    image->Set(slot + 0x1A, 2, target & 0xFFFF);
    EXPECT_EQ(ScanContents(*image), TreeWithout({"Games/Saves/Slot1/deep.sav"}))
        << c.image << " " << c.target;
  }
}

// A long-name set that is deleted, broken or belongs to another short entry leaves the live
// short entry its short name, decoded from code page 437.
TEST_F(FatDamageTest, StaleLongNamesFallBackToTheShortName) {
  struct Case {
    const char* short_entry;
    int lfn_entries;  // the set before the short entry
    const char* patch;
    const char* long_name;
    const char* short_name;
  };
  const Case cases[] = {
      {"THIRTE~1CHR", 1, "deleted", "Thirteen.chrs", "THIRTE~1.CHR"},
      {"THIRTE~1CHR", 1, "checksum", "Thirteen.chrs", "THIRTE~1.CHR"},
      {"THIRTE~1CHR", 1, "renamed", "Thirteen.chrs", "THIRTE~2.CHR"},
      {"GR\x9a\xe1"
       "E_~1TXT",
       2, "deleted", "Grüße Ωmega.txt", "GRÜßE_~1.TXT"},
      {"GR\x9a\xe1"
       "E_~1TXT",
       2, "sequence", "Grüße Ωmega.txt", "GRÜßE_~1.TXT"},
  };
  for (const Case& c : cases) {
    auto image = Copy("tree12.img");
    uint64_t entry =
        image->FindEntry(image->RootAreaOffset(), image->RootAreaLength(), c.short_entry);
    ASSERT_NE(entry, 0u);
    std::string patch = c.patch;
    uint64_t last_lfn = entry - 32;  // sequence 1, right before the short entry
    if (patch == "deleted") image->Set(last_lfn, 1, 0xE5);
    if (patch == "checksum") image->Set(last_lfn + 0x0D, 1, image->Get(last_lfn + 0x0D, 1) ^ 1);
    if (patch == "renamed") image->Set(entry + 7, 1, '2');
    if (patch == "sequence") image->Set(last_lfn, 1, 3);
    EXPECT_EQ(ScanContents(*image), TreeWithout({c.long_name}, {c.short_name})) << c.patch;
  }
}

// An impossible DOS date or time is no time at all.
TEST_F(FatDamageTest, InvalidDatesGiveZeroTimes) {
  setenv("TZ", vt::test::kFatFixtureZone, 1);
  tzset();
  auto image = Copy("tree16.img");
  uint64_t readme =
      image->FindEntry(image->RootAreaOffset(), image->RootAreaLength(), "README  TXT");
  ASSERT_NE(readme, 0u);
  image->Set(readme + 0x10, 2, 0);                          // created: no date
  image->Set(readme + 0x18, 2, (41 << 9) | (13 << 5) | 4);  // written: month 13
  image->Set(readme + 0x12, 2, (41 << 9) | (2 << 5) | 30);  // accessed: 30 February
  auto disk = vt::test::ScanImage(image->Path(), kDrive);
  const TFileInfo* r = vt::test::FindRecord(*disk, kDrive, "README.TXT");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Created, 0u);
  EXPECT_EQ(r->Changed, 0u);
  EXPECT_EQ(r->Accessed, 0u);
}

// What only looks odd is still read: a FAT16 entry's high cluster half holds other data there;
// an entry marked with the volume-label bit is no file, whatever else it is marked with.
TEST_F(FatDamageTest, EntryFieldsAreReadAsTheirFatKindMeansThem) {
  struct Case {
    const char* name83;
    int at;
    uint32_t value;
    std::vector<std::string> gone;
  };
  const Case cases[] = {{"README  TXT", 0x14, 0xFFFF, {}},
                        {"MAKEFILE   ", 0x0B, 0x28, {"MAKEFILE"}}};
  for (const Case& c : cases) {
    auto image = Copy("tree16.img");
    uint64_t entry = image->FindEntry(image->RootAreaOffset(), image->RootAreaLength(), c.name83);
    ASSERT_NE(entry, 0u);
    image->Set(entry + c.at, c.at == 0x0B ? 1 : 2, c.value);
    EXPECT_EQ(ScanContents(*image), TreeWithout(c.gone)) << c.name83;
  }
}

// FAT12 packs entries in 12 bits: the entry of odd cluster 341 starts in the last byte of the
// FAT's first sector and ends in the first byte of the second.
TEST_F(FatDamageTest, Fat12EntryAcrossTwoFatSectorsIsRead) {
  auto image = Copy("tree12.img");
  std::vector<uint32_t> cross = FatFolderClusters("tree12.img", "Cross");
  ASSERT_EQ(cross.size(), 2u);
  image->CopyCluster(cross[1], 341);
  image->SetFat(12, cross[1], 0);
  image->SetFat(12, cross[0], 341);
  image->SetFat(12, 341, 0xFFF);
  EXPECT_EQ(ScanContents(*image), TreeWithout({}));
}

// Absurd boot-sector values neither crash the scanner nor make it run without end, whether the
// volume object picks the scanner or it is made by hand.
TEST_F(FatDamageTest, AbsurdBootValuesAreSurvived) {
  struct Case {
    const char* image;
    int at, width;
    uint32_t value;
  };
  const Case cases[] = {
      {"tree12.img", 0x0B, 2, 0},          {"tree12.img", 0x0B, 2, 100},
      {"tree12.img", 0x0B, 2, 8192},       {"tree12.img", 0x0D, 1, 0},
      {"tree12.img", 0x0D, 1, 3},          {"tree12.img", 0x0D, 1, 128},
      {"tree12.img", 0x0E, 2, 0},          {"tree12.img", 0x0E, 2, 0xFFFF},
      {"tree12.img", 0x10, 1, 0},          {"tree12.img", 0x10, 1, 255},
      {"tree12.img", 0x11, 2, 0xFFFF},     {"tree12.img", 0x11, 2, 1},
      {"tree12.img", 0x13, 2, 1},          {"tree12.img", 0x16, 2, 0},
      {"tree12.img", 0x16, 2, 0xFFFF},     {"tree32.img", 0x2C, 4, 0},
      {"tree32.img", 0x2C, 4, 1},          {"tree32.img", 0x2C, 4, 0xFFFFFFFF},
      {"tree32.img", 0x24, 4, 0xFFFFFFFF}, {"tree32.img", 0x20, 4, 0xFFFFFFFF},
      {"tree32.img", 0x0E, 2, 0xFFFF},     {"tree32.img", 0x0D, 1, 64},
  };
  for (const Case& c : cases) {
    auto image = Copy(c.image);
    image->Set(c.at, c.width, c.value);
    TDiskObject disk(image->Path(), kDrive);
    std::unique_ptr<TDiskScaner> by_hand;
    if (std::string(c.image) == "tree12.img")
      by_hand = std::make_unique<TFat12Scaner>(disk, 12);
    else
      by_hand = std::make_unique<TFat32Scaner>(disk);
    disk.Lock();
    disk.RunScan();
    by_hand->Init();
    by_hand->Scan();
    disk.Unlock();
    // Whatever was found lies below the drive: garbage entries may be read, but never outside.
    for (const TFileInfo* r : disk.Items)
      EXPECT_EQ(vt::test::RelativePath(*r, kDrive).rfind('?', 0), std::string::npos)
          << c.image << " @" << c.at;
    EXPECT_LT(disk.Items.size(), 100000u) << c.image << " @" << c.at;
  }
}

// A truncated image yields the part of the tree that is still there, and says it is incomplete
// (one cut too short to be recognised is not indexed at all).
TEST_F(FatDamageTest, TruncatedImagesYieldWhatIsLeft) {
  int indexed = 0;
  for (const char* name : {"tree12.img", "tree32.img"}) {
    auto probe = Copy(name);
    EXPECT_TRUE(vt::test::ScanImage(probe->Path(), kDrive)->ReadComplete()) << name;
    uint64_t data = probe->ClusterOffset(2);
    const uint64_t sizes[] = {100, 600, probe->FatOffset() + 100, data + 512, data + 8192};
    for (uint64_t size : sizes) {
      auto image = Copy(name);
      ASSERT_TRUE(
          vt::test::Run("truncate -s " + std::to_string(size) + " '" + image->Path() + "'"));
      auto disk = vt::test::ScanImage(image->Path(), kDrive);
      if (disk->Scanner()) {
        ++indexed;
        EXPECT_FALSE(disk->ReadComplete()) << name << " " << size;
      }
      auto found = Contents(*disk, kDrive);
      auto tree = CountEach(FatTreeContents());
      for (const auto& [path, count] : found) {
        EXPECT_EQ(count, 1) << path;
        EXPECT_TRUE(tree.count(path)) << name << " " << size << ": " << path;
      }
    }
  }
  EXPECT_GT(indexed, 0);
}

// A chain of 300 folders, each with a 250-character name, every one inside the one before: the
// folders whose files' paths fit in kMaxPath are listed, the rest is skipped, and no path text
// passes that length (each folder stores its whole path).
TEST_F(FatDamageTest, FoldersDeeperThanTheLongestPathAreSkipped) {
  const std::string source = dir_.File("deep-source.img");
  ASSERT_TRUE(vt::test::Run("truncate -s 8M '" + source + "' && mkfs.fat -F 16 -S 512 -s 2 '" +
                            source + "' >/dev/null"));
  FatImage image(source, dir_.File("deep.img"));
  ASSERT_TRUE(image.Ok());
  ASSERT_EQ(image.ClusterSize(), 1024u);
  const uint32_t depth = 300;
  auto name = [](uint32_t level) {
    std::u16string n = u"L" + base::FromUtf8(std::to_string(level));
    return n.append(250 - n.size(), u'x');
  };
  auto short_name = [](uint32_t level, vt::test::Raw& e) {
    char text[12];
    std::snprintf(text, sizeof text, "D%07u   ", level);
    e = vt::test::ShortEntry(text);
  };
  // Writes `folder`'s entry for level `level` (in cluster level + 1) at `at`; returns the end.
  auto write_child = [&](uint64_t at, uint32_t level) {
    vt::test::Raw entry;
    short_name(level, entry);
    entry[0x0B] = kFatAttrDirectory;
    entry[0x1A] = uint8_t(level + 1);
    entry[0x1B] = uint8_t((level + 1) >> 8);
    for (const vt::test::Raw& e : vt::test::LongSet(name(level), entry)) {
      image.Write(at, e.data(), e.size());
      at += kDirEntrySize;
    }
    image.Write(at, entry.data(), entry.size());
    return at + kDirEntrySize;
  };
  write_child(image.RootAreaOffset(), 1);
  for (uint32_t level = 1; level <= depth; ++level) {
    uint32_t cluster = level + 1;
    uint64_t at = image.ClusterOffset(cluster);
    vt::test::Raw dot = vt::test::ShortEntry(".          ");
    vt::test::Raw dotdot = vt::test::ShortEntry("..         ");
    dot[0x0B] = dotdot[0x0B] = kFatAttrDirectory;
    dot[0x1A] = uint8_t(cluster);
    dot[0x1B] = uint8_t(cluster >> 8);
    dotdot[0x1A] = uint8_t(cluster - 1);
    dotdot[0x1B] = uint8_t((cluster - 1) >> 8);
    if (level == 1) dotdot[0x1A] = dotdot[0x1B] = 0;
    image.Write(at, dot.data(), dot.size());
    image.Write(at + kDirEntrySize, dotdot.data(), dotdot.size());
    if (level < depth) write_child(at + 2 * kDirEntrySize, level + 1);
    image.SetFat(16, cluster, 0xFFFF);
  }

  auto disk = vt::test::ScanImage(image.Path(), kDrive);
  // "/media/usb/" then 250 characters and a '/' per level.
  const size_t fitting = (kMaxPath - kDrive.size() - 1) / 251;
  ASSERT_EQ(disk->Items.size(), fitting);
  size_t longest = 0;
  for (const TFileInfo* r : disk->Items) longest = std::max(longest, r->Path.Size() + 1);
  EXPECT_LE(longest, kMaxPath);
  const TFileInfo* deepest = disk->Items.back();
  EXPECT_EQ(deepest->Name, name(uint32_t(fitting)));
  EXPECT_EQ(deepest->Path.Size(), kDrive.size() + 251 * fitting);
}

}  // namespace
}  // namespace vt::engine
