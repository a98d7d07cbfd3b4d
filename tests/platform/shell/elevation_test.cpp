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

// pkexec runs the program itself, so its prompt names the program; it is given the display,
// its authority and the language, and nothing of the program's own (no VT_ variable, no env
// wrapper that would slip variables past pkexec's checks).
TEST(Elevation, PkexecRunsTheProgramItselfWithTheDisplayAndTheLanguageOnly) {
  ScopedEnv env;
  Display(env, ":1", "/run/user/1000/.mutter-Xwaylandauth.AB12");
  env.Set("LANG", "de_DE.UTF-8");
  env.Set("TERM", "xterm");
  env.Set("WAYLAND_DISPLAY", "wayland-0");
  env.Set("VT_DISK_IMAGES", "/tmp/disk.img");
  env.Set("VT_UPDATE_SERVER", "http://127.0.0.1:1");
  env.Set("LD_PRELOAD", "/tmp/evil.so");
  SpawnCommand c = ElevationCommand("/opt/vt/velltarvik", {"$UAC"});
  EXPECT_EQ(c.argv, (Args{"pkexec", "/opt/vt/velltarvik", "$UAC"}));
  EXPECT_EQ(c.env, (Args{"DISPLAY=:1", "XAUTHORITY=/run/user/1000/.mutter-Xwaylandauth.AB12",
                         "LANG=de_DE.UTF-8", "TERM=xterm"}));
  EXPECT_TRUE(c.wait);  // pkexec wants its parent alive until the prompt is answered
  EXPECT_FALSE(c.as);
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

// sudo is handed exactly the variables its rule keeps (env_keep): the display, the language
// and the disk images. It is never asked to keep more (that would need SETENV, which lets
// LD_PRELOAD through).
TEST(Elevation, ATaskRunsItsActionThroughSudoWithoutAPromptAndDetached) {
  ScopedEnv env;
  Display(env, ":1", "/home/ada/.Xauthority");
  env.Set("LC_ALL", "fr_FR.UTF-8");
  env.Set("VT_DISK_IMAGES", "/srv/usb.img");
  env.Set("VT_RUNTIME_DIR", "/tmp/elsewhere");
  env.Set("LD_PRELOAD", "/tmp/evil.so");
  SpawnCommand c = TaskCommand(ExecAction{"/opt/vt/velltarvik", {"--x", "two words"}});
  EXPECT_EQ(c.argv, (Args{"sudo", "-n", "--", "/opt/vt/velltarvik", "--x", "two words"}));
  EXPECT_FALSE(c.wait);
  EXPECT_EQ(c.env, (Args{"DISPLAY=:1", "XAUTHORITY=/home/ada/.Xauthority", "LC_ALL=fr_FR.UTF-8",
                         "VT_DISK_IMAGES=/srv/usb.img"}));
}

// A root process started by a user keeps the short list and what pkexec or sudo set; a process
// started as root directly keeps everything. Run in a child, whose environment may be cut.
TEST(Elevation, ARootCopyKeepsOnlyTheListedVariables) {
  if (::geteuid() != 0) GTEST_SKIP() << "the rule is root's";
  auto kept_after = [](const char* invoker) {
    ::clearenv();
    for (const char* v : {"DISPLAY=:1", "LANG=C.UTF-8", "VT_DISK_IMAGES=/srv/a.img", "PATH=/usr/bin",
                          "LD_PRELOAD=/tmp/evil.so", "GTK_MODULES=evil", "VT_RUNTIME_DIR=/tmp/x",
                          "VT_UPDATE_SERVER=http://127.0.0.1:1", "XDG_CONFIG_HOME=/tmp/c"})
      ::putenv(const_cast<char*>(v));
    if (invoker) ::setenv(invoker, "1000", 1);
    KeepElevatedEnvironment();
    std::string names;
    for (char** e = environ; *e; ++e) names += std::string(*e).substr(0, std::string(*e).find('=')) + " ";
    return names;
  };
  EXPECT_EXIT(
      {
        bool ok = kept_after("PKEXEC_UID") == "DISPLAY LANG VT_DISK_IMAGES PATH PKEXEC_UID " &&
                  kept_after("SUDO_UID") == "DISPLAY LANG VT_DISK_IMAGES PATH SUDO_UID " &&
                  kept_after(nullptr).find("VT_UPDATE_SERVER") != std::string::npos;
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Elevation, TheLaunchesGoThroughTheCurrentLauncher) {
  test::TempDir store;
  SetTaskRoot(store.Path().string());
  std::filesystem::create_directories(store.Path() / "Orvane");
  store.Write("Orvane/VTKSkipUAC.task", "[Action1]\nType=Exec\nPath=/opt/vt/velltarvik\n");
  ScopedEnv env;
  Display(env, nullptr, nullptr);
  RecordingLauncher launcher;

  EXPECT_EQ(RunElevated({"$UAC"}), 1);  // the recording launcher's answer for pkexec
  EXPECT_TRUE(RunTask(u"\\Orvane\\VTKSkipUAC"));
  EXPECT_FALSE(RunTask(u"\\Orvane\\Missing"));
  EXPECT_TRUE(StartProgramCopy());
  SetTaskRoot("");

  std::string self = ProgramPath();
  ASSERT_FALSE(self.empty());
  ASSERT_EQ(launcher.commands.size(), 3u);
  EXPECT_EQ(launcher.commands[0].argv, (Args{"pkexec", self, "$UAC"}));
  EXPECT_EQ(launcher.commands[1].argv, (Args{"sudo", "-n", "--", "/opt/vt/velltarvik"}));
  EXPECT_EQ(launcher.commands[2].argv, Args{self});
  EXPECT_FALSE(launcher.commands[2].wait);
}

TEST(Elevation, RootIsTheEffectiveUserIdZero) {
  EXPECT_EQ(IsUserAdmin(), ::geteuid() == 0);
}

}  // namespace
}  // namespace vt::shell
