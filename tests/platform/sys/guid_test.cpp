/*
 * Checks the form of generated GUID texts and that a thousand of them all differ.
 */
#include "platform/sys/guid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace vt::sys {
namespace {

TEST(CreateGuidText, IsARandomGuidInBracesAndUpperCase) {
  // The fixed 4 is the version of a random GUID, and 8, 9, A or B its variant.
  const std::regex form(
      "\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
  std::set<base::String> seen;
  for (int i = 0; i < 1000; ++i) {
    base::String guid = CreateGuidText();
    EXPECT_TRUE(std::regex_match(base::ToUtf8(guid), form)) << base::ToUtf8(guid);
    seen.insert(guid);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
}  // namespace vt::sys
