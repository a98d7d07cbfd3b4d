// A FAT volume's live index compares names as FAT does: without case. A mount may show a name in
// another case than the raw read gives it (a short name with the lower-case flags shown
// upper-case), and every change it reports must still reach its record.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/boot_sector.h"
#include "engine/disk_object.h"
#include "engine/name_case.h"
#include "engine/support/fat_images.h"
#include "engine/support/fat_scan.h"
#include "engine/support/temp_dir.h"
#include "platform/watch/scripted_source.h"

namespace vt::engine {
namespace {

namespace fs = std::filesystem;

// Each relative path upper-cased as FAT compares it, with how often the index holds it.
std::map<std::u16string, int> Folded(const std::map<std::string, int>& contents) {
  std::map<std::u16string, int> out;
  for (const auto& [path, n] : contents) {
    std::u16string p = base::FromUtf8(path);
    for (char16_t& c : p) c = FatUpper(c);
    out[p] += n;
  }
  return out;
}

TEST(FatNameCase, UpperCasesAsFatComparesLongAndShortNames) {
  struct Case {
    std::u16string a, b;
    bool same;
  };
  const Case cases[] = {
      {u"lower.txt", u"LOWER.TXT", true},
      {u"Grüße Ωmega.txt", u"GRÜßE ΩMEGA.TXT", true},  // ß has no simple capital
      {u"éte", u"ÉTE", true},
      {u"a.txt", u"a.tx", false},
      {u"a_b", u"A-B", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FatSameName(c.a, c.b), c.same) << base::ToUtf8(c.a) << " / " << base::ToUtf8(c.b);
}

// The fixture tree as the raw read gives it (lower.txt from a short name with the lower-case
// flags, long names in mixed case), changed through a mount that names everything in upper case.
// The same changes made to the image with mtools give what the volume holds afterwards.
TEST(DiskWatchFatThreaded, ChangesNamedInAnotherCaseReachTheirRecords) {
  ASSERT_FALSE(test::FatFixtureDir().empty());
  test::TempDir dir;
  test::FatImage image(test::FatFixtureDir() + "/tree32.img", dir.File("v.img"));
  ASSERT_TRUE(image.Ok());
  // The mounted tree, as far as the change handler asks it: what the changes add.
  const fs::path mount = dir.Path() / "m";
  fs::create_directories(mount / "GAMES" / "SAVES");
  std::ofstream(mount / "GAMES" / "SAVES" / "NEW.TXT") << "new";
  const std::u16string drive = base::FromUtf8(mount.string());

  auto disk = test::ScanImage(image.Path(), drive);
  ASSERT_EQ(disk->FileSystem, kKindFat32);
  ASSERT_TRUE(test::FindRecord(*disk, drive, "lower.txt"));
  auto script = watch::ChangeScript::Make();
  disk->StartWatching(script->Factory());
  ASSERT_TRUE(disk->Watcher()->WaitUntilWatching(10000));
  script->PushRead({{watch::kRenamedOldName, u"LOWER.TXT"},
                    {watch::kRenamedNewName, u"RENAMED.TXT"},
                    {watch::kRemoved, u"GRÜßE ΩMEGA.TXT"},
                    {watch::kRemoved, u"GAMES/SAVES/TOP.SAV"},
                    {watch::kRenamedOldName, u"CROSS"},
                    {watch::kRenamedNewName, u"CROSSED"},
                    {watch::kRemoved, u"CROSSED/CROSS NAME NUMBER 2.TXT"},
                    {watch::kAdded, u"GAMES/SAVES/NEW.TXT"},
                    {watch::kAdded, u"games/saves/slot1"}});
  ASSERT_TRUE(script->WaitUntilDrained(10000));

  const std::string img = "-i '" + image.Path() + "' ";
  ASSERT_TRUE(test::Run("export MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8; mren " + img +
                        "::/lower.txt ::/RENAMED.TXT && mdel " + img +
                        "'::/Grüße Ωmega.txt' ::/Games/Saves/top.sav && mren " + img +
                        "::/Cross ::/CROSSED && mdel " + img +
                        "'::/CROSSED/cross name number 2.txt' && mcopy " + img + "'" +
                        (mount / "GAMES/SAVES/NEW.TXT").string() + "' ::/Games/Saves/NEW.TXT"));
  const std::map<std::string, int> volume =
      test::Contents(*test::ScanImage(image.Path(), drive), drive);

  // The watcher applies what it read on a thread of its own.
  std::map<std::string, int> index;
  for (int tries = 0; tries < 5000; ++tries) {
    {
      base::LockGuard g(disk->Mutex());
      disk->SettleChanges();
      index = test::Contents(*disk, drive);
    }
    if (Folded(index) == Folded(volume)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(Folded(index), Folded(volume));
  size_t records = 0;
  for (const auto& [path, n] : index) records += size_t(n);
  EXPECT_EQ(records, disk->Items.size());
  EXPECT_EQ(index.size(), volume.size());
  // No second spelling of a folder: the new file lies in the folder as the index spells it.
  EXPECT_TRUE(index.count("Games/Saves/NEW.TXT"));
  EXPECT_EQ(index.count("GAMES/SAVES/NEW.TXT"), 0u);
  EXPECT_TRUE(index.count("Games/Saves/Slot1/"));
}

}  // namespace
}  // namespace vt::engine
