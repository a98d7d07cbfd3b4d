/*
 * Checks how text is measured, split into lines, placed and drawn, with an engine of fixed
 * character widths so that expected pixels can be worked out by hand. The layout cases call
 * LayoutText directly and compare each line's text, position, width and underline span. The canvas
 * tests go through the measuring and drawing calls instead, after giving the canvas an engine or
 * setting the default one. Several drawing tests keep a copy of the surface to show that alpha
 * stays as it was.
 */
#include "platform/gdi/text_layout.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "platform/gdi/canvas.h"
#include "platform/gdi/fixed_text_engine.h"

namespace vt::gdi {
namespace {

// Fixed metrics: 7 pixels a character (8 when bold), 16-pixel lines, ascent 13.
class FixedText : public testing::Test {
 protected:
  FixedTextEngine engine_;
  Font font_;
};

TEST_F(FixedText, ExtentsOfStringsAndPrefixes) {
  Surface s(1, 1);
  Canvas canvas(s);
  canvas.SetTextEngine(std::make_shared<FixedTextEngine>());
  EXPECT_EQ(canvas.TextExtent(u"abc"), (Size{21, 16}));
  EXPECT_EQ(canvas.TextExtent(u""), (Size{0, 16}));
  canvas.font().weight = FW_BOLD;
  EXPECT_EQ(canvas.TextExtent(u"abc"), (Size{24, 16}));
  canvas.font().weight = FW_NORMAL;

  // Starts at a value no count can have, so a call that fails to write it shows.
  int fit = -1;
  std::vector<int> extents;
  // Two characters take 14 of the 15 pixels and a third would need 21, so two fit. The extents
  // still cover the whole string, not just the part that fits.
  EXPECT_EQ(canvas.TextExtentEx(u"abcd", 15, &fit, &extents), (Size{28, 16}));
  EXPECT_EQ(fit, 2);
  EXPECT_EQ(extents, (std::vector<int>{7, 14, 21, 28}));
  // A surrogate pair is one character: both its units report the pair's extent.
  canvas.TextExtentEx(u"a\U0001F600b", 100, &fit, &extents);
  EXPECT_EQ(extents, (std::vector<int>{7, 14, 14, 21}));
  // The count is in UTF-16 units, not characters: "a", the pair's two units and "b" make four.
  EXPECT_EQ(fit, 4);
}

struct LayoutCase {
  const char* name;
  const char16_t* text;
  Rect rect;
  unsigned format;
  // Cases without a prefix character leave out the underline span, so they expect the default one
  // of TextLine.
  std::vector<TextLine> lines;  // text, x, y, width, underline span
  // Measured from the top of the rectangle to the bottom of the last line, so vertical placement
  // counts: VCenter starts 12 pixels down in a 40-pixel box and gives 12 + 16 = 28, Bottom gives
  // 24 + 16 = 40.
  int height;
};
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.name;
}

class LayoutTest : public FixedText, public testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, PlacesLines) {
  const LayoutCase& c = GetParam();
  const TextLayout layout = LayoutText(engine_, font_, c.text, c.rect, c.format);
  // Stops the test on a wrong line count, since the loop indexes both lists with the same i.
  ASSERT_EQ(layout.lines.size(), c.lines.size());
  for (size_t i = 0; i < c.lines.size(); ++i) {
    const TextLine& got = layout.lines[i];
    const TextLine& want = c.lines[i];
    EXPECT_EQ(base::ToUtf8(got.text), base::ToUtf8(want.text)) << i;
    EXPECT_EQ(got.x, want.x) << i;
    EXPECT_EQ(got.y, want.y) << i;
    EXPECT_EQ(got.width, want.width) << i;
    EXPECT_EQ(got.underline_left, want.underline_left) << i;
    EXPECT_EQ(got.underline_right, want.underline_right) << i;
  }
  EXPECT_EQ(layout.height, c.height);
}

// Centring rounds down: "abc" leaves 100 - 21 = 79 pixels, half is 39, and 10 + 39 = 49.
constexpr Rect kBox{10, 5, 110, 45};    // 100 x 40
// An ellipsis takes 21 of the 50 pixels, and the 29 left hold four characters, hence "abcd..." at
// 49. Seven characters without one also take 49, so that text stays whole.
constexpr Rect kNarrow{0, 0, 50, 100};  // seven characters wide

// In HiddenRowsEndInEllipsis only two 16-pixel rows fit, so the second must show that text is
// missing. "ccc ddd" with dots would take 70 pixels; the dots leave room for four characters, "ccc
// " with its space, and the space is dropped, giving 42. In the two CutLastLine cases the third
// line would span rows 32 to 48 of a 40-pixel box: DT_EDITCONTROL drops it whole, otherwise it
// stays. ExpandTabs pads "a" to column 8, so "b" ends at 9 * 7 = 63.
INSTANTIATE_TEST_SUITE_P(
    Flags, LayoutTest,
    testing::Values(
        LayoutCase{"Left", u"abc", kBox, DT_SINGLELINE, {{u"abc", 10, 5, 21}}, 16},
        LayoutCase{"Center", u"abc", kBox, DT_SINGLELINE | DT_CENTER, {{u"abc", 49, 5, 21}}, 16},
        LayoutCase{"Right", u"abc", kBox, DT_SINGLELINE | DT_RIGHT, {{u"abc", 89, 5, 21}}, 16},
        LayoutCase{"VCenter", u"abc", kBox, DT_SINGLELINE | DT_VCENTER, {{u"abc", 10, 17, 21}}, 28},
        LayoutCase{"Bottom", u"abc", kBox, DT_SINGLELINE | DT_BOTTOM, {{u"abc", 10, 29, 21}}, 40},
        LayoutCase{"EllipsisCuts",
                   u"abcdefghij",
                   kNarrow,
                   DT_SINGLELINE | DT_END_ELLIPSIS,
                   {{u"abcd...", 0, 0, 49}},
                   16},
        LayoutCase{"EllipsisOnlyWhenTooWide",
                   u"abcdefg",
                   kNarrow,
                   DT_SINGLELINE | DT_END_ELLIPSIS,
                   {{u"abcdefg", 0, 0, 49}},
                   16},
        LayoutCase{"EllipsisCentred",
                   u"abcdefghij",
                   {0, 0, 60, 16},
                   DT_SINGLELINE | DT_CENTER | DT_END_ELLIPSIS,
                   {{u"abcde...", 2, 0, 56}},
                   16},
        LayoutCase{"Prefix", u"&File", kBox, DT_SINGLELINE, {{u"File", 10, 5, 28, 0, 7}}, 16},
        LayoutCase{
            "PrefixInside", u"Sa&ve", kBox, DT_SINGLELINE, {{u"Save", 10, 5, 28, 14, 21}}, 16},
        LayoutCase{"DoubleAmpersand", u"a&&b&", kBox, DT_SINGLELINE, {{u"a&b", 10, 5, 21}}, 16},
        LayoutCase{
            "NoPrefix", u"&File", kBox, DT_SINGLELINE | DT_NOPREFIX, {{u"&File", 10, 5, 35}}, 16},
        LayoutCase{"LineBreaks",
                   u"ab\r\ncd\ne",
                   kBox,
                   DT_LEFT,
                   {{u"ab", 10, 5, 14}, {u"cd", 10, 21, 14}, {u"e", 10, 37, 7}},
                   48},
        LayoutCase{
            "SingleLineDropsBreaks", u"ab\r\ncd", kBox, DT_SINGLELINE, {{u"abcd", 10, 5, 28}}, 16},
        LayoutCase{"WordBreak",
                   u"aaa bbb ccc",
                   kNarrow,
                   DT_WORDBREAK,
                   {{u"aaa bbb", 0, 0, 49}, {u"ccc", 0, 16, 21}},
                   32},
        LayoutCase{"WordBreakCentred",
                   u"aaa bbb ccc",
                   kNarrow,
                   DT_WORDBREAK | DT_CENTER,
                   {{u"aaa bbb", 0, 0, 49}, {u"ccc", 14, 16, 21}},
                   32},
        LayoutCase{"LongWordKeepsItsLine",
                   u"abcdefghij xy",
                   kNarrow,
                   DT_WORDBREAK,
                   {{u"abcdefghij", 0, 0, 70}, {u"xy", 0, 16, 14}},
                   32},
        LayoutCase{"EditControlBreaksLongWords",
                   u"abcdefghij",
                   kNarrow,
                   DT_WORDBREAK | DT_EDITCONTROL,
                   {{u"abcdefg", 0, 0, 49}, {u"hij", 0, 16, 21}},
                   32},
        LayoutCase{"EditControlDropsCutLastLine",
                   u"a b c",
                   {0, 0, 10, 40},
                   DT_WORDBREAK | DT_EDITCONTROL,
                   {{u"a", 0, 0, 7}, {u"b", 0, 16, 7}},
                   32},
        LayoutCase{"NoEditControlKeepsCutLastLine",
                   u"a b c",
                   {0, 0, 10, 40},
                   DT_WORDBREAK,
                   {{u"a", 0, 0, 7}, {u"b", 0, 16, 7}, {u"c", 0, 32, 7}},
                   48},
        LayoutCase{"HiddenRowsEndInEllipsis",
                   u"aaa bbb ccc ddd eee",
                   {0, 0, 50, 32},
                   DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS,
                   {{u"aaa bbb", 0, 0, 49}, {u"ccc...", 0, 16, 42}},
                   32},
        LayoutCase{"ExpandTabs",
                   u"a\tb",
                   kBox,
                   DT_SINGLELINE | DT_EXPANDTABS,
                   {{u"a       b", 10, 5, 63}},
                   16}),
    [](const testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.name); });

// A long line is measured only as far as it takes to see that it is wider than the box: the
// extents cover the whole line when it fits, else the first prefix (256 units, then four times
// longer) that does not; a prefix never ends inside a surrogate pair.
TEST_F(FixedText, ExtentsPastMeasureOnlyAsFarAsTheyMust) {
  const base::String long_line(2000, u'x');
  struct Case {
    base::StringView text;
    int width;
    size_t measured;
  };
  // The pair sits at units 255 and 256, so a prefix of 256 would split it; the measured prefix
  // grows to 257.
  base::String pair_at_end(255, u'x');
  pair_at_end += u"\U0001F600" + base::String(100, u'x');
  // At width 1792 the first 256 units fit exactly, 256 * 7, and only a wider prefix settles the
  // question, so 1024 are measured. Those take 7168 pixels, so widths 13999 and 14000 both need
  // the next step, which is capped at the line's 2000 units.
  for (const Case& c :
       {Case{base::StringView(long_line).substr(0, 100), 1000, 100}, Case{long_line, 100, 256},
        Case{long_line, 1792, 1024}, Case{long_line, 13999, 2000}, Case{long_line, 14000, 2000},
        Case{pair_at_end, 100, 257}, Case{u"", 10, 0}}) {
    const std::vector<int> ext = ExtentsPast(engine_, font_, c.text, c.width);
    ASSERT_EQ(ext.size(), c.measured) << c.width;
    if (!ext.empty()) {
      EXPECT_EQ(ext, engine_.PrefixExtents(font_, c.text.substr(0, c.measured)));
    }
  }
  // The cut line is the one the whole line's extents give.
  const TextLayout cut =
      LayoutText(engine_, font_, long_line, {0, 0, 100, 16}, DT_SINGLELINE | DT_END_ELLIPSIS);
  ASSERT_EQ(cut.lines.size(), 1u);
  // The dots leave 100 - 21 = 79 pixels: eleven characters take 77, a twelfth would need 84.
  EXPECT_EQ(cut.lines[0].text, base::String(11, u'x') + u"...");
}

TEST_F(FixedText, CalcRectReportsBoundsWithoutDrawing) {
  Surface s(200, 100);
  Canvas canvas(s);
  canvas.SetTextEngine(std::make_shared<FixedTextEngine>());
  Rect r{5, 5, 5, 5};
  EXPECT_EQ(canvas.DrawText(u"abc", r, DT_CALCRECT | DT_SINGLELINE), 16);
  EXPECT_EQ(r, (Rect{5, 5, 26, 21}));
  // The width is an input here, as the limit for wrapping, and an output, pulled in to the widest
  // line, 49. The bottom of 0 does not limit the text and is replaced.
  r = {0, 0, 50, 0};
  EXPECT_EQ(canvas.DrawText(u"aaa bbb ccc", r, DT_CALCRECT | DT_WORDBREAK), 32);
  EXPECT_EQ(r, (Rect{0, 0, 49, 32}));
  r = {0, 0, 0, 0};
  // The ampersand is a prefix mark and adds no width, so nine columns of 7 pixels remain.
  canvas.DrawText(u"\t&x", r, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
  EXPECT_EQ(r.right, 63);  // eight columns of tab, then "x"
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) ASSERT_EQ(s.Pixel(x, y), 0u);
}

// A surface whose every pixel has its own alpha, so a change of alpha anywhere shows.
Surface Patterned(int w, int h) {
  Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      s.SetPixel(x, y, (static_cast<uint32_t>((x * 7 + y * 13) & 0xFF) << 24) | 0x404040);
  return s;
}

TEST_F(FixedText, DrawingChangesOnlyColourBytesInsideGlyphBoxes) {
  Surface s = Patterned(40, 20);
  const Surface before = s;
  Canvas canvas(s);
  canvas.SetTextEngine(std::make_shared<FixedTextEngine>());
  // A clear brush leaves the cell background alone; with a solid one the pixels around the glyphs
  // would change as well.
  canvas.brush().style = BrushStyle::kClear;
  canvas.font().color = MakeRgb(255, 0, 0);
  // Starting at x = 2, "b" is the third character and its cell begins at 2 + 14 = 16; the glyph
  // box is set in by one pixel, so it covers 17 to 21.
  canvas.TextOut(2, 1, u"a b");
  for (int y = 0; y < s.Height(); ++y) {
    for (int x = 0; x < s.Width(); ++x) {
      const uint32_t was = before.Pixel(x, y), now = s.Pixel(x, y);
      ASSERT_EQ(now >> 24, was >> 24) << x << "," << y;
      // Glyph boxes: columns 3..7 ("a") and 17..21 ("b"), rows 2..13.
      const bool in_box = y >= 2 && y <= 13 && ((x >= 3 && x <= 7) || (x >= 17 && x <= 21));
      EXPECT_EQ(now & 0xFFFFFF, in_box ? 0xFF0000u : 0x404040u) << x << "," << y;
    }
  }
}

TEST_F(FixedText, DrawTextClipsToItsRectangleAndUnderlinesThePrefix) {
  Surface s = Patterned(60, 30);
  const Surface before = s;
  Canvas canvas(s);
  canvas.SetTextEngine(std::make_shared<FixedTextEngine>());
  canvas.brush().style = BrushStyle::kClear;
  canvas.font().color = MakeRgb(0, 0, 255);
  // Ten pixels cut through the second cell, which spans 7 to 13. Column 10 would be inside the
  // glyph of "b" without the clipping.
  Rect r{0, 0, 10, 30};
  canvas.DrawText(u"&ab", r, DT_SINGLELINE);
  EXPECT_EQ(s.Pixel(3, 5) & 0xFFFFFF, 0x0000FFu);   // inside "a"
  EXPECT_EQ(s.Pixel(10, 5) & 0xFFFFFF, 0x404040u);  // "b" is cut by the rectangle
  // Row 13 equals the ascent and lies just below the glyph box, so only the underline can colour
  // it.
  EXPECT_EQ(s.Pixel(0, 13) & 0xFFFFFF, 0x0000FFu);  // underline under "a" at the baseline
  EXPECT_EQ(s.Pixel(7, 13) & 0xFFFFFF, 0x404040u);  // and not under "b"
  EXPECT_EQ(s.Pixel(0, 13) >> 24, before.Pixel(0, 13) >> 24);
}

TEST_F(FixedText, SolidBrushFillsTheLineCellColourOnly) {
  Surface s = Patterned(30, 20);
  const Surface before = s;
  Canvas canvas(s);
  canvas.SetTextEngine(std::make_shared<FixedTextEngine>());
  canvas.brush().color = MakeRgb(0, 255, 0);
  canvas.TextOut(0, 0, u"a");
  EXPECT_EQ(s.Pixel(0, 0) & 0xFFFFFF, 0x00FF00u);   // cell background
  EXPECT_EQ(s.Pixel(6, 15) & 0xFFFFFF, 0x00FF00u);  // last pixel of the 7 x 16 cell
  EXPECT_EQ(s.Pixel(7, 0) & 0xFFFFFF, 0x404040u);   // outside the cell
  // The background has to be filled before the glyph is drawn, or it would cover it.
  EXPECT_EQ(s.Pixel(3, 5) & 0xFFFFFF, 0x000000u);   // the glyph, in the font's black
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) ASSERT_EQ(s.Pixel(x, y) >> 24, before.Pixel(x, y) >> 24);
}

TEST_F(FixedText, UnderlineAndStrikeOutAcrossTheAdvance) {
  Surface s(30, 20);
  Canvas canvas(s);
  canvas.SetTextEngine(std::make_shared<FixedTextEngine>());
  canvas.brush().style = BrushStyle::kClear;
  canvas.font().color = MakeRgb(255, 255, 255);
  canvas.font().underline = true;
  canvas.font().strike_out = true;
  // Spaces draw no glyph, so any coloured pixel comes from the two lines. They must span the full
  // advance of 2 * 7 = 14 pixels and stop there.
  canvas.TextOut(0, 0, u"  ");
  for (int x = 0; x < 14; ++x) {
    EXPECT_EQ(s.Pixel(x, 13) & 0xFFFFFF, 0xFFFFFFu) << x;
    EXPECT_EQ(s.Pixel(x, 6) & 0xFFFFFF, 0xFFFFFFu) << x;
  }
  EXPECT_EQ(s.Pixel(14, 13), 0u);
}

// At 96 pixels an inch 8 points are 8 * 96 / 72 = 10.67, rounded to 11, and 9 points are exactly
// 12. The height is negative because it asks for the character height, not the cell height. MulDiv
// reports a zero divisor as -1.
TEST(FontSize, PointsAndPixelsConvertAsTheClassLibraryDoes) {
  Font f;
  f.SetPoints(8);
  EXPECT_EQ(f.height, -11);
  f.SetPoints(9);
  EXPECT_EQ(f.height, -12);
  f.height = -16;
  EXPECT_EQ(f.Points(), 12);
  EXPECT_EQ(MulDiv(7, 3, 2), 11);  // 10.5 rounds away from zero
  EXPECT_EQ(MulDiv(-7, 3, 2), -11);
  EXPECT_EQ(MulDiv(1, 2, 0), -1);
}

TEST(DefaultTextEngine, CanvasesUseTheEngineSetBeforeTheirFirstText) {
  // The default engine is shared by canvases that are given none of their own. A 5-pixel advance
  // and 9-pixel line differ from the usual 7 and 16, so 4 * 5 = 20 proves this engine was used.
  SetDefaultTextEngine(std::make_shared<FixedTextEngine>(FixedTextEngine::Params{5, 9, 7, 0}));
  Surface s(1, 1);
  Canvas canvas(s);
  EXPECT_EQ(canvas.TextExtent(u"abcd"), (Size{20, 9}));
  // Clears the shared default so that later tests do not measure with this engine.
  SetDefaultTextEngine(nullptr);
}

}  // namespace
}  // namespace vt::gdi
