#include "platform/shell/runtime_folder.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "base/temp_dir.h"
#include "platform/shell/error.h"
#include "platform/shell/marker_lock.h"
#include "shell_env.h"

namespace vt::shell {
namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

TEST(RuntimeFolder, IsMadePrivateAndNeverALink) {
  test::TempDir dir;
  testing::ScopedEnv env;
  env.Set("VT_RUNTIME_DIR", dir.Path("run").c_str());
  EXPECT_EQ(PrivateRuntimeFolder(), dir.Path("run"));
  EXPECT_EQ(ModeOf(dir.Path("run")) & 07777, 0700u);
  ::chmod(dir.Path("run").c_str(), 0777);
  EXPECT_EQ(PrivateRuntimeFolder(), dir.Path("run"));
  EXPECT_EQ(ModeOf(dir.Path("run")) & 07777, 0700u);

  ASSERT_EQ(::symlink(dir.Path("run").c_str(), dir.Path("link").c_str()), 0);
  env.Set("VT_RUNTIME_DIR", dir.Path("link").c_str());
  EXPECT_THROW(PrivateRuntimeFolder(), Error);
  dir.Write("file", "x");
  env.Set("VT_RUNTIME_DIR", dir.Path("file").c_str());
  EXPECT_THROW(PrivateRuntimeFolder(), Error);
}

TEST(RuntimeFolder, OfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder away needs root";
  test::TempDir dir;
  ::mkdir(dir.Path("theirs").c_str(), 0700);
  ASSERT_EQ(::chown(dir.Path("theirs").c_str(), 65534, 65534), 0);
  SetRuntimeRoot(dir.Path("theirs"));
  EXPECT_THROW(PrivateRuntimeFolder(), Error);
  SetRuntimeRoot("");
}

// What PrivateRuntimeFolder gives a user `uid` whose home is `home`, with no runtime folder of
// the system's: the folder, or "refused" when it throws.
std::string FolderForUserWithoutRuntime(uid_t uid, const std::string& home,
                                        const std::string& answer_file) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
        ::setresuid(uid, uid, uid) != 0)
      ::_exit(2);
    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("VT_RUNTIME_DIR");
    ::setenv("HOME", home.c_str(), 1);
    std::string answer;
    try {
      answer = PrivateRuntimeFolder();
    } catch (const Error&) {
      answer = "refused";
    }
    std::FILE* f = std::fopen(answer_file.c_str(), "w");
    if (!f) ::_exit(3);
    std::fputs(answer.c_str(), f);
    std::fclose(f);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  std::ifstream in(answer_file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Without XDG_RUNTIME_DIR or /run/user/<uid>, the folder is made private in the user's own
// home; never under a name in /tmp that another user could make first, nor in a home that is
// not the user's.
TEST(RuntimeFolder, FallsBackToThePrivateHomeNotToTmp) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as a user without a runtime folder needs root";
  constexpr uid_t kUser = 54322;  // no account and so no /run/user/54322
  if (::access(("/run/user/" + std::to_string(kUser)).c_str(), F_OK) == 0)
    GTEST_SKIP() << "the machine has a runtime folder for uid " << kUser;
  test::TempDir dir;
  ::chmod(dir.Path().c_str(), 0755);
  ::mkdir(dir.Path("home").c_str(), 0700);
  ASSERT_EQ(::chown(dir.Path("home").c_str(), kUser, kUser), 0);
  ::mkdir(dir.Path("answers").c_str(), 0777);
  ::chmod(dir.Path("answers").c_str(), 0777);

  const std::string folder = dir.Path("home/.cache/velltarvik-runtime");
  EXPECT_EQ(FolderForUserWithoutRuntime(kUser, dir.Path("home"), dir.Path("answers/1")), folder);
  struct stat st;
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kUser);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_NE(::access(("/tmp/velltarvik-" + std::to_string(kUser)).c_str(), F_OK), 0);

  // A home that is root's (as a shared or missing one would be) holds no folder of the user's.
  EXPECT_EQ(FolderForUserWithoutRuntime(kUser, dir.Path("answers/.."), dir.Path("answers/2")),
            "refused");
}

// A root process started by a user carries that user's environment: it never makes its folder,
// locks and socket where that environment says.
TEST(RuntimeFolder, IsChosenByTheEnvironmentOnlyWhenItIsTheProcessOwn) {
  if (::geteuid() != 0) GTEST_SKIP() << "the rule is root's";
  test::TempDir dir;
  testing::ScopedEnv env;
  env.Set("VT_RUNTIME_DIR", dir.Path("chosen").c_str());
  env.Set("PKEXEC_UID", nullptr);
  env.Set("SUDO_UID", nullptr);
  EXPECT_EQ(PrivateRuntimeFolder(), dir.Path("chosen"));
  for (const char* invoker : {"PKEXEC_UID", "SUDO_UID"}) {
    env.Set(invoker, "1000");
    EXPECT_EQ(PrivateRuntimeFolder(), "/run/velltarvik-0") << invoker;
    env.Set(invoker, nullptr);
  }
}

// The folder's parent is reached without following a link that another user could have put
// there (here in a folder anyone may write to).
TEST(RuntimeFolder, IsNeverMadeThroughALinkOthersControl) {
  test::TempDir dir;
  testing::ScopedEnv env;
  ::mkdir(dir.Path("open").c_str(), 0700);
  ::chmod(dir.Path("open").c_str(), 01777);
  ::mkdir(dir.Path("target").c_str(), 0700);
  ASSERT_EQ(::symlink(dir.Path("target").c_str(), dir.Path("open/parent").c_str()), 0);
  env.Set("VT_RUNTIME_DIR", dir.Path("open/parent/run").c_str());
  EXPECT_THROW(PrivateRuntimeFolder(), Error);
  EXPECT_EQ(ModeOf(dir.Path("target/run")), 0u);
}

// Lock files are this process's own: a link, or a file others may write, in a lock's place is
// refused and left as it was.
TEST(RuntimeFolder, LockFilesAreNeverLinksOrSharedFiles) {
  test::TempDir dir;
  dir.Write("victim", "keep");
  ASSERT_EQ(::symlink(dir.Path("victim").c_str(), dir.Path("link.lock").c_str()), 0);
  dir.Write("shared.lock", "");
  ::chmod(dir.Path("shared.lock").c_str(), 0666);
  ::mkfifo(dir.Path("fifo.lock").c_str(), 0600);
  for (const char* name : {"link.lock", "shared.lock", "fifo.lock"})
    EXPECT_LT(OpenLockFile(dir.Path(name)).get(), 0) << name;
  EXPECT_GE(OpenLockFile(dir.Path("fresh.lock")).get(), 0);
  EXPECT_EQ(dir.Read("victim"), "keep");
  SetRuntimeRoot(dir.Path("run"));
  PrivateRuntimeFolder();
  ASSERT_EQ(::symlink(dir.Path("victim").c_str(), dir.Path("run/VTKMutex2012.lock").c_str()), 0);
  EXPECT_FALSE(HoldMarkerLock("VTKMutex2012"));
  SetRuntimeRoot("");
  EXPECT_EQ(dir.Read("victim"), "keep");
}

}  // namespace
}  // namespace vt::shell
