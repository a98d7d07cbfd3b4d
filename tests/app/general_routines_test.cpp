/*
 * Checks the program's small general routines: completing a folder path, handing an address to the
 * desktop, and reading and writing out the version number. The OpenURL test needs root and judges
 * the result by the commands that a RecordingLauncher collected. The version tests compare the
 * record found for the running executable with the one the program builds in.
 */
#include "app/general_routines.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/version.h"
#include "base/temp_dir.h"
#include "platform/shell/open.h"
#include "platform/shell/recording_launcher.h"
#include "platform/shell/shell_env.h"

namespace vt::app {
namespace {

TEST(AddTrailingBackslash, AppendsTheDelimiterOnlyWhereItIsMissing) {
  // An empty path stays empty; a delimiter added to it would turn it into the root folder.
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"", u""},
      {u"/", u"/"},
      {u"/home", u"/home/"},
      {u"/home/", u"/home/"},
      {u"sdb1:", u"sdb1:/"},
  };
  for (const auto& [path, result] : cases) EXPECT_EQ(AddTrailingBackslash(path), result);
}

TEST(OpenURL, HandsAddressesAndMailToTheDesktopUsersDefaultHandler) {
  if (::getuid() != 0) GTEST_SKIP() << "the desktop user behind PKEXEC_UID is taken by root only";
  shell::testing::ScopedEnv env;
  env.Set("PKEXEC_UID", "65534");
  // OpenURL is not given the launcher, so it has to exist before the first call for the commands
  // to reach it.
  shell::testing::RecordingLauncher launcher;
  OpenURL(nullptr, u"https://example.org/help?lang=de");
  OpenURL(nullptr, u"mailto:?subject=Try Vell Tarvik&body=<a href=\"x\">x</a>");
  // Blank and empty addresses start nothing, so four calls leave two commands.
  OpenURL(nullptr, u"  \t ");
  OpenURL(nullptr, u"");
  ASSERT_EQ(launcher.commands.size(), 2u);
  EXPECT_EQ(launcher.commands[0].argv,
            (std::vector<std::string>{"xdg-open", "https://example.org/help?lang=de"}));
  EXPECT_EQ(launcher.commands[1].argv[1],
            "mailto:?subject=Try Vell Tarvik&body=<a href=\"x\">x</a>");
  for (const shell::SpawnCommand& c : launcher.commands) {
    ASSERT_TRUE(c.as);
    EXPECT_EQ(c.as->uid, 65534u);
    EXPECT_EQ(c.as->gid, 65534u);
  }
}

TEST(Version, IsTheBuildsNumberWrittenAsTheProgramShowsIt) {
  TFixedFileInfo info = ProgramVersionInfo();
  EXPECT_EQ(info.Signature, 0xFEEF04BDu);
  EXPECT_EQ(VersionText(info), u"2.26.131");
  EXPECT_EQ(BuildNumber(info), 131);
  // Each half holds two 16-bit numbers, and the second and third are written with no dot between
  // them: 0x0001000A and 0x00020007 give 1, 10, 2 and 7, hence 1.102.7.
  const std::tuple<uint32_t, uint32_t, const char16_t*> cases[] = {
      {0x00030000, 0x00010005, u"3.01.5"},
      {0x0001000A, 0x00020007, u"1.102.7"},
      {0, 0, u"0.00.0"},
      {0xFFFFFFFF, 0xFFFFFFFF, u"65535.6553565535.65535"},
  };
  for (const auto& [ms, ls, text] : cases) {
    TFixedFileInfo v;
    v.FileVersionMS = ms;
    v.FileVersionLS = ls;
    EXPECT_EQ(VersionText(v), text);
  }
}

TEST(Version, OnlyTheProgramsOwnFileHasARecord) {
  TFixedFileInfo info;
  // A marker value, to show that a file without a record leaves the caller's structure untouched.
  info.FileVersionMS = 7;
  GetFileVersionFixedInfo(u"/bin/sh", info);
  EXPECT_EQ(info.FileVersionMS, 7u);  // left as it was
  GetFileVersionFixedInfo(u"/no/such/file", info);
  EXPECT_EQ(info.FileVersionMS, 7u);
  GetFileVersionFixedInfo(u"/proc/self/exe", info);
  EXPECT_EQ(info, ProgramVersionInfo());
  base::String folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  // The folder ends in a delimiter, so a file name can be appended directly.
  EXPECT_EQ(folder.back(), u'/');
  EXPECT_TRUE(std::filesystem::exists(base::ToUtf8(folder) + "test_app"));
}

}  // namespace
}  // namespace vt::app
