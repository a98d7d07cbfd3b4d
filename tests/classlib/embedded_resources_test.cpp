#include <gtest/gtest.h>

#include "base/file_io.h"
#include "classlib/resources.h"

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

TEST(FolderResources, PathsStayInsideTheFolder) {
  TFolderResources folder(base::FromUtf8(std::string(getenv("VT_SOURCE_DIR")) + "/resources"));
  EXPECT_TRUE(folder.Read("forms/README.md"));
  for (const char* path :
       {"../README.md", "/etc/passwd", "forms/../../README.md", "", "forms//README.md"})
    EXPECT_FALSE(folder.Read(path)) << path;
}

}  // namespace
}  // namespace vt::classlib
