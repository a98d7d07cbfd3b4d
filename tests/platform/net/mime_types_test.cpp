/*
 * Checks ContentTypeOf against a small list written to a temporary folder, and against a path
 * where no list exists. The extension after the last dot of the file name decides, in either case
 * of letters.
 */
#include "platform/net/mime_types.h"

#include <gtest/gtest.h>

#include "base/temp_dir.h"

namespace vt::net {
namespace {

TEST(ContentTypeOf, LooksTheExtensionUpInTheList) {
  test::TempDir dir;
  // The first word of a line is the type and the words after it are its extensions, up to a '#'.
  // So "asc" is not an extension here, and file.asc gets the default type.
  dir.Write("mime.types",
            "# comment naming png\n"
            "image/png\t\t\t\tpng\n"
            "text/plain  txt text conf # asc\n"
            "application/zip zip\n"
            "\n"
            "application/x-empty\n");
  std::string list = dir.Path("mime.types");
  struct Case {
    std::string name, type;
  } cases[] = {
      {"shot.png", "image/png"},
      {"/home/u/SHOT.PNG", "image/png"},
      {"notes 1.conf", "text/plain"},
      {"a.text", "text/plain"},
      {"archive.tar.zip", "application/zip"},
      {"readme", "application/octet-stream"},
      {"dir.png/readme", "application/octet-stream"},
      {"file.asc", "application/octet-stream"},
      {"file.", "application/octet-stream"},
      {"file.bin", "application/octet-stream"},
  };
  for (const Case& c : cases) EXPECT_EQ(ContentTypeOf(c.name, list.c_str()), c.type) << c.name;
}

TEST(ContentTypeOf, MissingListGivesTheDefault) {
  EXPECT_EQ(ContentTypeOf("a.png", "/nonexistent/mime.types"), "application/octet-stream");
}

}  // namespace
}  // namespace vt::net
