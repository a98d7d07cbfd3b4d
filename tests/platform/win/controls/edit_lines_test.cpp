// How an edit's text falls into lines, with the fixed-metric engine's 7-pixel characters.
#include <gtest/gtest.h>

#include "platform/gdi/fixed_text_engine.h"
#include "platform/win/controls/edit_lines.h"

namespace vt::win::controls {
namespace {

TEST(EditLines, BreaksAtLineEndsAndWrapsAtSpacesOrBetweenCharacters) {
  struct Case {
    const char16_t* text;
    int width;
    // Each line is its start, the end of its text and the start of the next line. "ab\r\ncd" gives
    // {0, 2, 4}: text in units 0 to 2, with the line end skipped up to 4.
    std::vector<EditLine> lines;
  };
  // Width 0 means no wrapping. At 49 pixels seven characters fit, so "one two" ends at 7 and the
  // space there is swallowed: the next line starts at 8.
  const Case cases[] = {
      {u"", 0, {{0, 0, 0}}},
      {u"ab\r\ncd", 0, {{0, 2, 4}, {4, 6, 6}}},
      {u"ab\n", 0, {{0, 2, 3}, {3, 3, 3}}},
      {u"a\rb", 0, {{0, 1, 2}, {2, 3, 3}}},
      {u"one two three", 49, {{0, 7, 8}, {8, 13, 13}}},
      {u"one   two", 28, {{0, 3, 6}, {6, 9, 9}}},
      {u"abcdefghij", 28, {{0, 4, 4}, {4, 8, 8}, {8, 10, 10}}},
      {u"\U0001F600\U0001F600\U0001F600", 14, {{0, 4, 4}, {4, 6, 6}}},
      // Narrower than one character: each pair whole on its own line.
      {u"\U0001F600\U0001F600", 5, {{0, 2, 2}, {2, 4, 4}}},
  };
  gdi::FixedTextEngine engine;
  for (const Case& c : cases) {
    const auto lines = BreakEditLines(engine, gdi::Font(), c.text, c.width);
    EXPECT_EQ(lines, c.lines) << base::ToUtf8(c.text) << " in " << c.width;
  }
}

TEST(EditLines, APositionBelongsToTheLastLineStartingAtOrBeforeIt) {
  const std::vector<EditLine> lines = {{0, 4, 4}, {4, 8, 9}, {9, 9, 9}};
  EXPECT_EQ(LineOfPosition(lines, 0), 0u);
  EXPECT_EQ(LineOfPosition(lines, 4), 1u);
  EXPECT_EQ(LineOfPosition(lines, 8), 1u);
  EXPECT_EQ(LineOfPosition(lines, 9), 2u);
}

}  // namespace
}  // namespace vt::win::controls
