/*
 * Checks that the user's config and state folders are chosen from the environment, are created by
 * the lookup and have mode 0700. The tests work below a temporary folder and change the variables
 * through Env, which puts the old values back at scope end.
 */
#include "base/user_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "base/temp_dir.h"

namespace vt::base {
namespace {

// Copies the old value into a string, since a later setenv may invalidate getenv's pointer. An
// empty optional means the variable was unset, so the destructor unsets it again.
struct Env {
  explicit Env(const char* name) : name(name) {
    if (const char* v = std::getenv(name)) old = v;
  }
  ~Env() {
    if (old)
      ::setenv(name, old->c_str(), 1);
    else
      ::unsetenv(name);
  }
  // An empty value unsets the variable rather than setting it to nothing.
  void Set(const std::string& value) {
    if (value.empty())
      ::unsetenv(name);
    else
      ::setenv(name, value.c_str(), 1);
  }
  const char* name;
  std::optional<std::string> old;
};

// The XDG variable when it names an absolute folder, else the home's default; the program's
// folder below it is made private.
TEST(UserFolders, FollowTheXdgRulesAndArePrivate) {
  test::TempDir dir;
  Env home("HOME"), config("XDG_CONFIG_HOME"), state("XDG_STATE_HOME");
  home.Set(dir.Path("home"));
  const struct {
    std::string config, state, want_config, want_state;
  } cases[] = {
      {dir.Path("c"), dir.Path("s"), dir.Path("c/velltarvik"), dir.Path("s/velltarvik")},
      {"", "", dir.Path("home/.config/velltarvik"), dir.Path("home/.local/state/velltarvik")},
      {"relative", "also/relative", dir.Path("home/.config/velltarvik"),
       dir.Path("home/.local/state/velltarvik")},
  };
  // The last two cases expect the same folders, so the third also covers folders that already
  // exist.
  for (const auto& c : cases) {
    config.Set(c.config);
    state.Set(c.state);
    EXPECT_EQ(UserConfigFolder(), c.want_config);
    EXPECT_EQ(UserStateFolder(), c.want_state);
    for (const std::string& folder : {c.want_config, c.want_state}) {
      struct stat st {};
      ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
      EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
  }
}

TEST(UserFolders, AFolderThatCannotBeMadeSafelyIsNone) {
  test::TempDir dir;
  Env config("XDG_CONFIG_HOME");
  dir.Write("file", "not a folder");
  // The path is absolute but names a regular file, so nothing can be created below it.
  config.Set(dir.Path("file"));
  EXPECT_EQ(UserConfigFolder(), "");
}

}  // namespace
}  // namespace vt::base
