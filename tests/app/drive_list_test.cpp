#include "app/drive_list.h"

#include <gtest/gtest.h>

#include "app/language.h"
#include "base/temp_dir.h"
#include "platform/volume/handed_devices.h"

namespace vt::app {
namespace {

TEST(CompareDriveItems, PutsEmptyPathsLastAndOrdersTheRestOrdinally) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int sign;
  };
  const Case cases[] = {
      {u"", u"/", 1},
      {u"/", u"", -1},
      {u"", u"", 0},
      {u"/", u"/boot", -1},
      {u"/media/b", u"/media/a", 1},
      {u"/media/B", u"/media/a", -1},  // ordinal: upper case first
      {u"sdb1:", u"sdb1:", 0},
  };
  for (const Case& c : cases) {
    int r = CompareDriveItems(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << base::ToUtf8(c.a) << " vs " << base::ToUtf8(c.b);
  }
}

// Two unmounted volumes of one name (a loop device and the image it reads) are told apart.
TEST(UniqueRoot, NumbersARootThatAnEarlierItemHas) {
  const std::vector<base::String> taken = {u"/", u"disk.img#1:/", u"disk.img#1:/ (2)"};
  EXPECT_EQ(UniqueRoot(u"/media/usb/", taken), u"/media/usb/");
  EXPECT_EQ(UniqueRoot(u"/", taken), u"/ (2)");
  EXPECT_EQ(UniqueRoot(u"disk.img#1:/", taken), u"disk.img#1:/ (3)");
}

TDriveEntry Entry(const char16_t* root, bool supported, bool ticked = false) {
  return {root, true, supported, ticked};
}

std::vector<bool> Ticks(const std::vector<TDriveEntry>& entries) {
  std::vector<bool> ticks;
  for (auto& e : entries) ticks.push_back(e.Ticked);
  return ticks;
}

TEST(DirList, TicksTheNamedSupportedVolumesOrEverySupportedOne) {
  struct Case {
    std::vector<base::String> dir_list;
    std::vector<bool> ticks;
  };
  const Case cases[] = {
      {{}, {true, false, true}},                  // nothing stored: all supported
      {{u"/nowhere/"}, {true, false, true}},      // no name matches: all supported
      {{u"/media/usb/"}, {false, false, true}},   // the one named
      {{u"/media/old/"}, {false, false, false}},  // named but unsupported: stays unticked
      {{u"/", u"/media/usb/"}, {true, false, true}},
      {{u"/media/usb"}, {true, false, true}},  // the root is compared whole
  };
  for (const Case& c : cases) {
    std::vector<TDriveEntry> entries = {Entry(u"/", true), Entry(u"/media/old/", false),
                                        Entry(u"/media/usb/", true)};
    ApplyDirList(entries, c.dir_list);
    EXPECT_EQ(Ticks(entries), c.ticks);
  }
}

// The names kept at the end: the ticks of the volumes that could be ticked, and the saved names
// of the ones that could not (unread, or gone) as they were.
TEST(DirList, KeepsTheSavedTicksOfVolumesThatCouldNotBeTicked) {
  struct Case {
    std::vector<base::String> saved;
    std::vector<bool> ticks;  // of "/", "/media/old/" (unread), "/media/usb/"
    std::vector<base::String> kept;
  };
  const Case cases[] = {
      {{}, {true, false, false}, {u"/"}},
      {{u"/", u"/media/usb/"}, {true, false, false}, {u"/"}},  // unticked now: dropped
      {{u"/media/old/"}, {true, false, false}, {u"/", u"/media/old/"}},
      {{u"/media/gone/", u"/"}, {true, false, true}, {u"/", u"/media/usb/", u"/media/gone/"}},
  };
  for (const Case& c : cases) {
    std::vector<TDriveEntry> entries = {Entry(u"/", true, c.ticks[0]),
                                        Entry(u"/media/old/", false, c.ticks[1]),
                                        Entry(u"/media/usb/", true, c.ticks[2])};
    EXPECT_EQ(DirListToSave(entries, c.saved), c.kept);
  }
}

TEST(DirList, UnsupportedVolumesCannotBeTickedAndOneStaysTicked) {
  EXPECT_TRUE(MayTick(Entry(u"/", true), true));
  EXPECT_FALSE(MayTick(Entry(u"/", false), true));
  EXPECT_TRUE(MayTick(Entry(u"/", false), false));

  std::vector<TDriveEntry> entries = {Entry(u"/", true), Entry(u"/media/usb/", true)};
  KeepOneTicked(entries, 1);
  EXPECT_EQ(Ticks(entries), (std::vector<bool>{false, true}));
  entries[0].Ticked = true, entries[1].Ticked = false;
  KeepOneTicked(entries, 1);
  EXPECT_EQ(Ticks(entries), (std::vector<bool>{true, false}));
}

TEST(DriveBoxText, ListsTheTickedRootsOrSaysWhyNoneCanBeSearched) {
  SetLanguageFilePath(u"");
  const base::String why = NoReadableDriveText();
  const base::String formats = NoKnownFormatText();
  struct Case {
    std::vector<TDriveEntry> entries;
    base::String text;
    bool none, unreadable;
  };
  const Case cases[] = {
      {{Entry(u"/", true, true), Entry(u"/media/usb/", true, true)},
       u"Local Hard Drives(/; /media/usb/ )",
       false,
       false},
      {{Entry(u"/", true, false), Entry(u"sdb1:/", true, true)},
       u"Local Hard Drives(sdb1:/ )",
       false,
       false},
      {{Entry(u"", true, true)}, u"Local Hard Drives(?/ )", false, false},
      {{Entry(u"/", true, false)}, u"Please Select a Hard Drives", true, false},
      {{Entry(u"/", false, false), Entry(u"/boot/", true, false)},
       u"Please Select a Hard Drives",
       true,
       false},
      // A volume that could not be opened: the box says why and what gives access.
      {{TDriveEntry{u"/", true, false, false, true}, Entry(u"/home/", false)}, why, true, true},
      // Nothing listed, or nothing in a known format: access is not what is missing.
      {{}, formats, true, true},
      {{TDriveEntry{u"", false, false, true}}, formats, true, true},
      {{Entry(u"/", false, false), Entry(u"/home/", false, false)}, formats, true, true},
  };
  for (const Case& c : cases) {
    TDriveBoxText text = DriveBoxText(c.entries);
    EXPECT_EQ(text.Text, c.text);
    EXPECT_EQ(text.NoVolumeTicked, c.none);
    EXPECT_EQ(text.NoReadableVolume, c.unreadable);
  }
  EXPECT_NE(why.find(u"volume helper"), base::String::npos);  // it names what gives access
}

TEST(DriveItems, ShowLabelAndRootOrWhyTheVolumeIsNotSearched) {
  SetLanguageFilePath(u"");
  test::TempDir dir;
  dir.Write("zeros.img", std::string(64 * 1024, '\0'));
  engine::TDiskObject missing(dir.Path("missing.img"), u"/media/gone");
  engine::TDiskObject blank(dir.Path("zeros.img"), u"");
  EXPECT_EQ(DriveLabel(missing), u"Access denied");
  EXPECT_EQ(DriveLabel(blank), u"Unsupported format");
  EXPECT_EQ(DriveRoot(missing), u"/media/gone/");
  EXPECT_EQ(DriveRoot(blank), u"zeros.img:/");  // unmounted: named by its device
  blank.FileSystem = 4;
  blank.Label = u"Data";
  EXPECT_EQ(DriveLabel(blank), u"Data");
  EXPECT_EQ(DriveCaption(u"Data", u"/media/usb/"), u"Data(/media/usb/)");
  engine::TDiskObject root(dir.Path("zeros.img"), u"/");
  EXPECT_EQ(DriveRoot(root), u"/");
}

// With the volume helper's listing in place, a volume it gave but that cannot be opened now is
// denied; one it left out holds no NTFS or FAT, and says so, so that the box does not blame
// access when the helper works.
TEST(DriveItems, AVolumeTheHelperLeftOutIsOfAnUnsupportedFormat) {
  SetLanguageFilePath(u"");
  const std::string dev = "/dev/vt-no-such-" + std::to_string(::getpid());
  volume::SetGivenVolumes({{dev + "1", 1, 0, 4096, "NTFS"}},
                          [](const volume::GivenVolume&) { return volume::HelperGrant{}; });
  engine::TDiskObject given(dev + "1", u"");
  engine::TDiskObject left_out(dev + "2", u"");
  volume::ClearGivenVolumes();
  EXPECT_EQ(DriveLabel(given), u"Access denied");
  EXPECT_EQ(DriveLabel(left_out), u"Unsupported format");
}

}  // namespace
}  // namespace vt::app
