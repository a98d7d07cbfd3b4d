/*
 * Checks three path helpers: finding the last of a set of characters, returning a path only if it
 * exists, and naming the temporary folder. The path cases run on a real folder tree made for the
 * test, and the last test changes TMPDIR and puts it back. An empty string is how the helpers
 * report failure.
 */
#include "services/long_path.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "base/temp_dir.h"

namespace vt::services {
namespace {

// The second argument is a set of characters, not a substring: in "a.b.c" the set ".x" matches the
// last dot, at index 3, which gives 4. An empty set matches nothing.
TEST(LastCharPos, IsOneBasedAndZeroWhenAbsent) {
  struct Case {
    const char16_t* text;
    const char16_t* ch;
    int pos;
  } cases[] = {
      {u"/a/b", u"/", 3}, {u"abc", u"/", 0},    {u"", u"/", 0},
      {u"/", u"/", 1},    {u"a.b.c", u".x", 4}, {u"abc", u"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(LastCharPos(c.text, c.ch), c.pos) << base::ToUtf8(c.text);
}

TEST(GetLongPath, IsThePathWhenEveryPartExistsElseEmpty) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.Path("a b/c"));
  dir.Write("a b/c/file", "");
  // The link's target does not exist, yet the path is expected back, so it is the link itself that
  // counts. A bare name without a folder also comes back unchanged although no such file was made.
  std::filesystem::create_symlink("nowhere", dir.Path("dangling"));
  std::string root = dir.Path("");
  struct Case {
    std::string path, expected;
  } cases[] = {
      {root + "a b/c/file", root + "a b/c/file"},
      {root + "a b/c/", root + "a b/c/"},
      {root + "a b/c", root + "a b/c"},
      {root + "dangling", root + "dangling"},
      {root + "a b/missing/file", ""},
      {root + "missing", ""},
      {root + "a b/c/file/x", ""},
      {"/", "/"},
      {"name-without-folder", "name-without-folder"},
      {"", ""},
  };
  for (const Case& c : cases) {
    // Starting from a non-empty value shows that a failure clears the result instead of leaving it
    // alone.
    base::String result = u"stale";
    int length = ExpandLongPath(base::FromUtf8(c.path), result);
    EXPECT_EQ(base::ToUtf8(result), c.expected) << c.path;
    EXPECT_EQ(length, c.expected.empty() ? 0 : static_cast<int>(c.path.size())) << c.path;
    EXPECT_EQ(base::ToUtf8(GetLongPath(base::FromUtf8(c.path))), c.expected) << c.path;
  }
}

TEST(GetTempDir, IsTheTemporaryFolderWithATrailingDelimiter) {
  test::TempDir dir;
  const char* old = std::getenv("TMPDIR");
  // Copied because the pointer from getenv may no longer be valid once setenv has changed the
  // variable.
  std::string saved = old ? old : "";
  std::string with_slash = dir.Path("");
  std::string without_slash = with_slash.substr(0, with_slash.size() - 1);
  std::string missing = dir.Path("missing");
  struct Case {
    const char* tmpdir;  // null: unset
    std::string expected;
  } cases[] = {
      {nullptr, "/tmp/"},
      {"", "/tmp/"},
      {with_slash.c_str(), with_slash},
      {without_slash.c_str(), with_slash},
      {missing.c_str(), ""},
  };
  for (const Case& c : cases) {
    if (c.tmpdir)
      ::setenv("TMPDIR", c.tmpdir, 1);
    else
      ::unsetenv("TMPDIR");
    EXPECT_EQ(base::ToUtf8(GetTempDir()), c.expected) << (c.tmpdir ? c.tmpdir : "unset");
  }
  // A variable that was unset before is unset again rather than left empty.
  if (old)
    ::setenv("TMPDIR", saved.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace vt::services
