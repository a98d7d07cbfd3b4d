/*
 * Builds a table of names and values from an environment held in a map, so the results do not
 * depend on the machine's own variables. Tests fill the map before they build the table, then look
 * at its entries, expand %name% placeholders or ask for folders by number. Entries added by hand
 * go behind those the table already has, and that order decides both which value wins and which
 * placeholders get filled.
 */
#include "platform/web/environment_strings.h"

#include <gtest/gtest.h>

#include <map>

#include "base/temp_dir.h"

namespace vt::web {
namespace {

class EnvironmentStringsTest : public ::testing::Test {
 protected:
  // The lookup keeps an unset variable (nullopt) apart from one set to an empty string. It refers
  // to the fixture's map, so a table must not outlive the fixture.
  TEnvironmentStrings Table() {
    return TEnvironmentStrings([this](const char* name) -> std::optional<std::string> {
      auto it = env_.find(name);
      if (it == env_.end()) return std::nullopt;
      return it->second;
    });
  }
  std::map<std::string, std::string> env_;
};

TEST_F(EnvironmentStringsTest, FoldersComeFirstThenTheVariablesInTheirOrder) {
  env_ = {{"HOME", "/home/ann"}, {"windir", "C:/Windows"}, {"TEMP", "/tmp/t"},
          {"ProgramFiles", "/opt"}, {"TMP", ""}, {"PATH", "/bin"}};
  TEnvironmentStrings table = Table();
  std::vector<base::String> names;
  for (const TEnvironmentStringRec& e : table.Entries()) names.push_back(e.Name);
  // TMP is set but empty and gets no entry; PATH and HOME get none under their own names, though
  // HOME is the base of several folders.
  EXPECT_EQ(names, (std::vector<base::String>{u"FONTS", u"APPDATA", u"LOCAL_APPDATA",
                                              u"INTERNET_CACHE", u"PROFILE",
                                              u"LOCAL_APPDATA_LOW", u"ProgramFiles", u"TEMP",
                                              u"windir"}));
  // Names match without regard to case. With no XDG_CONFIG_HOME set, APPDATA falls back to .config
  // under HOME.
  EXPECT_EQ(table.Expand(u"%local_appdata_low%"), u"/home/ann/AppData/LocalLow");
  EXPECT_EQ(table.Expand(u"%Profile%|%APPDATA%"), u"/home/ann|/home/ann/.config");
}

TEST_F(EnvironmentStringsTest, UserFoldersComeFromTheUserDirsFile) {
  test::TempDir dir;
  // The file is found through XDG_CONFIG_HOME, which points at this folder. The literal is split
  // after \xA4 because the "c" that follows is a hex digit.
  dir.Write("user-dirs.dirs",
            "# written by xdg-user-dirs-update\n"
            "XDG_DESKTOP_DIR=\"$HOME/Arbeitsfl\xC3\xA4" "che\"\n"
            "XDG_MUSIC_DIR=\"/srv/music\"\n"
            "XDG_VIDEOS_DIR=\"relative\"\n");
  env_ = {{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", dir.Path().string()}};
  TEnvironmentStrings table = Table();
  // Numbers 0 and 16 share the desktop's entry, with $HOME filled in. The relative videos path is
  // dropped, so 14 gives an empty string and not a path that depends on the current folder.
  EXPECT_EQ(table.GetSpecialFolder(0), u"/home/ann/Arbeitsfl\u00E4che");
  EXPECT_EQ(table.GetSpecialFolder(16), u"/home/ann/Arbeitsfl\u00E4che");
  EXPECT_EQ(table.GetSpecialFolder(13), u"/srv/music");
  EXPECT_EQ(table.GetSpecialFolder(14), u"");
  EXPECT_EQ(table.GetSpecialFolder(36), u"");
  EXPECT_EQ(table.GetSpecialFolder(15), u"");
}

TEST_F(EnvironmentStringsTest, ExpandsInTableOrder) {
  // The map is empty here, so the ProgramFiles and windir added below are the first of their
  // names.
  TEnvironmentStrings table = Table();
  table.Add(u"A", u"[%windir%|%B%]");
  table.Add(u"B", u"b");
  table.Add(u"ProgramFiles", u"/opt/programs");
  table.Add(u"PROGRAMFILES", u"ignored: the first entry of a name wins");
  table.Add(u"windir", u"/win");
  struct Case {
    const char16_t* text;
    const char16_t* expanded;
  } cases[] = {
      {u"%programfiles%\\internet explorer\\IEXPLORE.EXE",
       u"/opt/programs\\internet explorer\\IEXPLORE.EXE"},
      {u"%PROGRAMFILES% %ProgramFiles%", u"/opt/programs /opt/programs"},
      {u"%unknown% stays", u"%unknown% stays"},
      // The placeholders A's value brings in name later entries, which are filled after it.
      {u"%A%", u"[/win|b]"},
      {u"100%", u"100%"},
  };
  // %A% first becomes [%windir%|%B%]; B, next in the table, makes it [%windir%|b], and windir then
  // gives [/win|b]. An unknown name or a lone percent sign is left as it is.
  for (const Case& c : cases) EXPECT_EQ(table.Expand(c.text), c.expanded) << base::ToUtf8(c.text);
}

TEST_F(EnvironmentStringsTest, AnEarlierEntryInAValueStaysUnexpanded) {
  TEnvironmentStrings table = Table();
  table.Add(u"FIRST", u"1");
  table.Add(u"SECOND", u"<%first%>");
  // FIRST has had its turn by the time SECOND's value brings its placeholder in, and the table is
  // not gone through again.
  EXPECT_EQ(table.Expand(u"%second%"), u"<%first%>");
}

TEST(SpecialFolderNames, NumbersWithoutANameAreSkipped) {
  EXPECT_EQ(SpecialFolderName(0), u"DESKTOP");
  EXPECT_EQ(SpecialFolderName(59), u"CDBURN_AREA");
  EXPECT_EQ(SpecialFolderName(40), u"PROFILE");
  // Gaps inside the range and numbers outside it, -1 included, both give an empty name.
  for (int n : {15, 50, 51, 52, 60, 61, -1}) EXPECT_TRUE(SpecialFolderName(n).empty()) << n;
}

}  // namespace
}  // namespace vt::web
