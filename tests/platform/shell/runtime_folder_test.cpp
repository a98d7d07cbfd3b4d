#include "platform/shell/runtime_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/temp_dir.h"
#include "platform/shell/error.h"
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

}  // namespace
}  // namespace vt::shell
