#include "platform/shell/elevation.h"

#include <gtest/gtest.h>

#include "base/temp_dir.h"
#include "recording_launcher.h"
#include "shell_env.h"

namespace vt::shell {
namespace {

using testing::HasEnv;
using testing::RecordingLauncher;
using testing::ScopedEnv;
using Args = std::vector<std::string>;

// Every variable the elevated copy may be given, cleared, then `display` and `xauthority`.
void Display(ScopedEnv& env, const char* display, const char* xauthority) {
  std::vector<std::string> own;
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).starts_with("VT_"))
      own.push_back(std::string(*e).substr(0, std::string(*e).find('=')));
  for (const std::string& name : own) env.Set(name, nullptr);
  for (const char* name : {"DISPLAY", "XAUTHORITY", "LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
    env.Set(name, nullptr);
  env.Set("DISPLAY", display);
  env.Set("XAUTHORITY", xauthority);
}

TEST(Elevation, PkexecStartsTheProgramWithTheDisplayItsAuthorityAndTheLanguage) {
  ScopedEnv env;
  Display(env, ":1", "/run/user/1000/.mutter-Xwaylandauth.AB12");
  env.Set("LANG", "de_DE.UTF-8");
  env.Set("WAYLAND_DISPLAY", "wayland-0");
  env.Set("VT_DISK_IMAGES", "/tmp/disk.img");
  SpawnCommand c = ElevationCommand("/opt/vt/velltarvik", {"$UAC"});
  EXPECT_EQ(c.argv, (Args{"pkexec", "/usr/bin/env", "DISPLAY=:1",
                          "XAUTHORITY=/run/user/1000/.mutter-Xwaylandauth.AB12", "LANG=de_DE.UTF-8",
                          "VT_DISK_IMAGES=/tmp/disk.img", "/opt/vt/velltarvik", "$UAC"}));
  EXPECT_TRUE(c.wait);  // pkexec wants its parent alive until the prompt is answered
  EXPECT_FALSE(c.as);
  EXPECT_TRUE(HasEnv(c, "WAYLAND_DISPLAY=wayland-0"));  // pkexec itself keeps ours
}

TEST(Elevation, WithoutXauthorityTheUsersOwnAuthorityFileIsPassed) {
  test::TempDir home;
  ScopedEnv env;
  Display(env, ":0", nullptr);
  env.Set("HOME", home.Path().c_str());
  EXPECT_EQ(ElevatedVariables(), (Args{"DISPLAY=:0"}));
  home.Write(".Xauthority", "cookie");
  EXPECT_EQ(ElevatedVariables(), (Args{"DISPLAY=:0", "XAUTHORITY=" + home.Path(".Xauthority")}));
  Display(env, nullptr, nullptr);
  EXPECT_EQ(ElevatedVariables(), Args{});
}

TEST(Elevation, ATaskRunsItsActionThroughSudoWithoutAPromptAndDetached) {
  ScopedEnv env;
  Display(env, ":1", "/home/ada/.Xauthority");
  env.Set("LC_ALL", "fr_FR.UTF-8");
  SpawnCommand c = TaskCommand(ExecAction{"/opt/vt/velltarvik", {"--x", "two words"}});
  EXPECT_EQ(c.argv, (Args{"sudo", "-n", "--preserve-env=DISPLAY,XAUTHORITY,LC_ALL", "--",
                          "/opt/vt/velltarvik", "--x", "two words"}));
  EXPECT_FALSE(c.wait);
  EXPECT_TRUE(HasEnv(c, "XAUTHORITY=/home/ada/.Xauthority"));
}

TEST(Elevation, TheLaunchesGoThroughTheCurrentLauncher) {
  test::TempDir store;
  SetTaskRoot(store.Path().string());
  std::filesystem::create_directories(store.Path() / "Orvane");
  store.Write("Orvane/VTKSkipUAC.task", "[Action1]\nType=Exec\nPath=/opt/vt/velltarvik\n");
  ScopedEnv env;
  Display(env, nullptr, nullptr);
  RecordingLauncher launcher;

  EXPECT_TRUE(RunElevated({"$UAC"}));
  EXPECT_TRUE(RunTask(u"\\Orvane\\VTKSkipUAC"));
  EXPECT_FALSE(RunTask(u"\\Orvane\\Missing"));
  EXPECT_TRUE(StartProgramCopy());
  SetTaskRoot("");

  std::string self = ProgramPath();
  ASSERT_FALSE(self.empty());
  ASSERT_EQ(launcher.commands.size(), 3u);
  EXPECT_EQ(launcher.commands[0].argv, (Args{"pkexec", "/usr/bin/env", self, "$UAC"}));
  EXPECT_EQ(launcher.commands[1].argv, (Args{"sudo", "-n", "--", "/opt/vt/velltarvik"}));
  EXPECT_EQ(launcher.commands[2].argv, Args{self});
  EXPECT_FALSE(launcher.commands[2].wait);
}

TEST(Elevation, RootIsTheEffectiveUserIdZero) {
  EXPECT_EQ(IsUserAdmin(), ::geteuid() == 0);
}

}  // namespace
}  // namespace vt::shell
