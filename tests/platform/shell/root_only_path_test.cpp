#include "platform/shell/root_only_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/temp_dir.h"

namespace vt::shell {
namespace {

namespace fs = std::filesystem;
constexpr uid_t kOtherUser = 54321;  // no account needed: only the owner's number matters

struct Entry {
  const char* path;  // below the tree; a trailing '/' makes a folder, "->x" a link to x
  mode_t mode;
  uid_t owner;
};

// Makes the entries in order below `root` (root's own folder, 0755).
void Make(const test::TempDir& root, const std::vector<Entry>& entries) {
  for (const Entry& e : entries) {
    std::string entry = e.path;
    std::string path = root.Path(entry);
    if (size_t arrow = entry.find("->"); arrow != std::string::npos) {
      path = root.Path(entry.substr(0, arrow));
      fs::create_symlink(entry.substr(arrow + 2), path);
    } else if (entry.back() == '/') {
      fs::create_directory(path);
      ASSERT_EQ(::chmod(path.c_str(), e.mode), 0);
    } else {
      root.Write(entry, "#!/bin/sh\n");
      ASSERT_EQ(::chmod(path.c_str(), e.mode), 0);
    }
    ASSERT_EQ(::lchown(path.c_str(), e.owner, 0), 0) << path;
  }
}

// The helper runs as root by path: whoever can replace the file, or a folder or link on the
// way to it, must be root; a sticky folder protects an entry of root's as a root-only one does.
TEST(RootOnlyPath, RefusesAHelperThatAUserCouldReplace) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to another owner needs root";
  test::TempDir probe;
  ::chmod(probe.Path().c_str(), 0755);
  probe.Write("h", "");
  ::chmod(probe.Path("h").c_str(), 0755);
  if (!WhyNotRootOnly(probe.Path("h")).empty())
    GTEST_SKIP() << "the temporary folder lies below a folder users may write: "
                 << WhyNotRootOnly(probe.Path("h"));

  const struct {
    const char* label;
    std::vector<Entry> tree;
    const char* helper;
    const char* why;  // nullptr: accepted
  } cases[] = {
      {"root's file in root's folders", {{"d/", 0755, 0}, {"d/h", 0755, 0}}, "d/h", nullptr},
      {"the file is a user's",
       {{"d/", 0755, 0}, {"d/h", 0755, kOtherUser}},
       "d/h",
       "is not root's"},
      {"the group may write the file",
       {{"d/", 0755, 0}, {"d/h", 0775, 0}},
       "d/h",
       "may be written by users other than root"},
      {"a folder above is a user's",
       {{"d/", 0755, kOtherUser}, {"d/e/", 0755, 0}, {"d/e/h", 0755, 0}},
       "d/e/h",
       "is not root's"},
      {"everyone may write a folder above",
       {{"d/", 0777, 0}, {"d/e/", 0755, 0}, {"d/e/h", 0755, 0}},
       "d/e/h",
       "may be written by users other than root"},
      {"a sticky folder holding root's folder",
       {{"t/", 01777, 0}, {"t/e/", 0755, 0}, {"t/e/h", 0755, 0}},
       "t/e/h",
       nullptr},
      {"a sticky folder holding a user's folder",
       {{"t/", 01777, 0}, {"t/e/", 0755, kOtherUser}, {"t/e/h", 0755, 0}},
       "t/e/h",
       "may be written by users other than root"},
      {"root's link in root's folder",
       {{"d/", 0755, 0}, {"d/h", 0755, 0}, {"l->d/h", 0, 0}},
       "l",
       nullptr},
      {"a user's link in a sticky folder",
       {{"d/", 0755, 0}, {"d/h", 0755, 0}, {"t/", 01777, 0}, {"t/l->../d/h", 0, kOtherUser}},
       "t/l",
       "may be written by users other than root"},
      {"a link to a user's file",
       {{"d/", 0755, 0}, {"d/h", 0755, kOtherUser}, {"l->d/h", 0, 0}},
       "l",
       "is not root's"},
      {"no such file", {{"d/", 0755, 0}}, "d/h", "No such file"},
      {"a folder, not a file", {{"d/", 0755, 0}}, "d", "is not a file"},
  };
  for (const auto& c : cases) {
    test::TempDir root;
    ::chmod(root.Path().c_str(), 0755);
    Make(root, c.tree);
    std::string why = WhyNotRootOnly(root.Path(c.helper));
    if (!c.why)
      EXPECT_EQ(why, "") << c.label;
    else
      EXPECT_NE(why.find(c.why), std::string::npos) << c.label << ": " << why;
  }
  EXPECT_NE(WhyNotRootOnly("usr/bin/true").find("not absolute"), std::string::npos);
}

}  // namespace
}  // namespace vt::shell
