/*
 * Checks the two ways a resource gets into the program, by path from the resources folder and by
 * name through a linker section, and the path rules of reading from a folder on disk.
 * VT_SOURCE_DIR must be set, because a string cannot be built from getenv's null.
 */
#include <gtest/gtest.h>

#include "base/builtin_resources.h"
#include "base/file_io.h"
#include "classlib/resources.h"

// A resource linked in by name, as the build's vt_builtin_resource rule links one.
namespace {
// Holds a zero byte in the middle, so a reader that stops at the first zero would fail.
const char kLinkedBytes[] = "linked\0bytes";
}
// The used attribute keeps the constant although nothing here refers to it. Its end pointer leaves
// out the literal's closing zero: 13 bytes in the array, 12 in the resource.
extern "C" __attribute__((used, section("vt_builtin_resources")))
const vt::base::BuiltinResource test_linked_resource = {"TESTLINKED", kLinkedBytes,
                                                        kLinkedBytes + sizeof kLinkedBytes - 1};

namespace vt::classlib {
namespace {

TEST(EmbeddedResources, TheFilesUnderResourcesAreCompiledInByPath) {
  std::string root = std::string(getenv("VT_SOURCE_DIR")) + "/resources/";
  std::string on_disk = base::ReadWholeFile(base::FromUtf8(root + "forms/README.md"));
  auto embedded = EmbeddedResources().Read("forms/README.md");
  ASSERT_TRUE(embedded);
  EXPECT_EQ(*embedded, on_disk);
  EXPECT_FALSE(EmbeddedResources().Read("forms/none.form"));
}

TEST(EmbeddedResources, ResourcesLinkedInByNameAreFound) {
  const std::string bytes("linked\0bytes", 12);
  EXPECT_EQ(base::FindBuiltinResource("TESTLINKED"), std::string_view(bytes));
  EXPECT_EQ(EmbeddedResources().Read("TESTLINKED"), bytes);
  // A prefix of a linked name is not a match.
  EXPECT_FALSE(base::FindBuiltinResource("TESTLINKE"));
  EXPECT_FALSE(EmbeddedResources().Read("TQELEXCEPT"));  // not linked into these tests
}

TEST(FolderResources, PathsStayInsideTheFolder) {
  TFolderResources folder(base::FromUtf8(std::string(getenv("VT_SOURCE_DIR")) + "/resources"));
  EXPECT_TRUE(folder.Read("forms/README.md"));
  // Refused are climbing out, an absolute path, climbing from a subfolder, an empty path and a
  // doubled slash.
  for (const char* path :
       {"../README.md", "/etc/passwd", "forms/../../README.md", "", "forms//README.md"})
    EXPECT_FALSE(folder.Read(path)) << path;
}

}  // namespace
}  // namespace vt::classlib
