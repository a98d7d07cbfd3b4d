/*
 * Checks that padding values are set by index and copied, that assigning to an unrelated class
 * throws, and how the Windows version test answers.
 */
#include "ui/skin/padding.h"

#include <gtest/gtest.h>

#include "classlib/error.h"
#include "classlib/png_image.h"
#include "ui/skin/os_facts.h"

namespace vt::skin {
namespace {

TEST(VellPadding, IndexedSetterAndAssign) {
  TVellPadding padding;
  EXPECT_TRUE(padding.IsEmpty());
  // Indices 0 to 3 are left, top, right and bottom; -1 and 4 fall outside and must change nothing.
  for (int i = -1; i <= 4; ++i) padding.SetValue(i, 10 + i);
  EXPECT_EQ(padding.Left(), 10);
  EXPECT_EQ(padding.Top(), 11);
  EXPECT_EQ(padding.Right(), 12);
  EXPECT_EQ(padding.Bottom(), 13);
  EXPECT_FALSE(padding.IsEmpty());

  TVellPadding copy;
  copy.Assign(&padding);
  EXPECT_EQ(copy.Bottom(), 13);
  EXPECT_EQ(copy.Left(), 10);

  classlib::TPngImage png;
  try {
    png.Assign(&padding);
    FAIL();
  } catch (const classlib::Error& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TVellPadding to a TPngImage");
  }
}

TEST(IsWindows10, AnswersForEveryMajorVersionTen) {
  EXPECT_TRUE(IsWindows10());
  EXPECT_FALSE(IsWindows10Version({6, 3}));
  EXPECT_TRUE(IsWindows10Version({10, 0}));
}

}  // namespace
}  // namespace vt::skin
