/*
 * Checks how the volume helper is started with root's rights: through pkexec, which prompts, or
 * through sudo for a stored task. The command builders are compared as plain values.
 * RunHelperPrompt and RunHelperTask go to a RecordingLauncher, so nothing is started, and the test
 * looks at both ends of the socket they set up.
 */
#include "platform/shell/elevation.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include "base/temp_dir.h"
#include "recording_launcher.h"
#include "shell_env.h"

namespace vt::shell {
namespace {

using testing::RecordingLauncher;
using testing::ScopedEnv;
using Args = std::vector<std::string>;

// pkexec runs the helper itself, so that its prompt names the helper; the prompt's language is
// all it is given: no display, no authority file, nothing of the program's own.
TEST(Elevation, PkexecRunsTheHelperWithTheLanguageOnly) {
  ScopedEnv env;
  // Any of these set on the machine running the test could join LANG in the command's environment
  // and break the exact comparison below.
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) env.Set(name, nullptr);
  env.Set("LANG", "de_DE.UTF-8");
  env.Set("DISPLAY", ":1");
  env.Set("XAUTHORITY", "/home/ada/.Xauthority");
  env.Set("VT_DISK_IMAGES", "/tmp/disk.img");
  env.Set("LD_PRELOAD", "/tmp/evil.so");
  SpawnCommand c = HelperPromptCommand("/opt/vt/velltarvik-volumes");
  EXPECT_EQ(c.argv, (Args{"pkexec", "/opt/vt/velltarvik-volumes"}));
  EXPECT_EQ(c.env, Args{"LANG=de_DE.UTF-8"});
  EXPECT_FALSE(c.as);
}

TEST(Elevation, ATaskRunsItsActionThroughSudoWithoutAPromptOrAnyVariable) {
  ScopedEnv env;
  env.Set("DISPLAY", ":1");
  env.Set("VT_DISK_IMAGES", "/srv/usb.img");
  SpawnCommand c = TaskCommand(ExecAction{"/opt/vt/velltarvik-volumes", {"--x", "two words"}});
  // "-n" makes sudo fail instead of asking for a password, and "--" ends its own options so that
  // "--x" reaches the helper. "two words" stays one argument.
  EXPECT_EQ(c.argv, (Args{"sudo", "-n", "--", "/opt/vt/velltarvik-volumes", "--x", "two words"}));
  EXPECT_EQ(c.env, Args{});
}

TEST(Elevation, TheInstalledHelperIsAskedForWithASocketAsItsInput) {
  test::TempDir store;
  // The task root outlives this test unless it is set back, which is done once the calls are made.
  SetTaskRoot(store.Path().string());
  std::filesystem::create_directories(store.Path() / "Orvane");
  store.Write("Orvane/VTKSkipUAC.task", "[Action1]\nType=Exec\nPath=/opt/vt/velltarvik-volumes\n");
  RecordingLauncher launcher;

  base::Fd prompt = RunHelperPrompt();
  base::Fd task = RunHelperTask(u"\\Orvane\\VTKSkipUAC");
  // A task without a file gives -1 and starts no command, so only three are recorded: prompt, task
  // and the failed prompt.
  EXPECT_EQ(RunHelperTask(u"\\Orvane\\Missing").get(), -1);
  launcher.start_children = false;
  EXPECT_EQ(RunHelperPrompt().get(), -1);
  SetTaskRoot("");

  const std::string helper = "/usr/local/libexec/velltarvik/velltarvik-volumes";
  EXPECT_EQ(VolumeHelperPath(), helper);
  ASSERT_EQ(launcher.commands.size(), 3u);
  EXPECT_EQ(launcher.commands[0].argv, (Args{"pkexec", helper}));
  // The task takes its program from the stored Path, the prompt from VolumeHelperPath.
  EXPECT_EQ(launcher.commands[1].argv, (Args{"sudo", "-n", "--", "/opt/vt/velltarvik-volumes"}));
  for (int i : {0, 1}) EXPECT_TRUE(launcher.child_stdin[i].starts_with("socket:")) << i;
  for (const base::Fd* ours : {&prompt, &task}) {
    int type = 0;
    socklen_t size = sizeof type;
    // SOCK_SEQPACKET keeps the bounds between messages, which a stream socket would not.
    ASSERT_EQ(::getsockopt(ours->get(), SOL_SOCKET, SO_TYPE, &type, &size), 0);
    EXPECT_EQ(type, SOCK_SEQPACKET);
  }
}

TEST(Elevation, RootIsTheEffectiveUserIdZero) {
  EXPECT_EQ(IsUserAdmin(), ::geteuid() == 0);
}

}  // namespace
}  // namespace vt::shell
