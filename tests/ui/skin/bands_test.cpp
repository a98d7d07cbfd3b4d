/*
 * Checks the functions that cut PNG images into frames and bands and stretch them by repeating the
 * middle band. The sources are filled so that a pixel's colour tells its coordinates, which lets a
 * result be compared with the exact source column and row it should come from. Bad geometry is
 * expected to give no image, or to leave the caller's outputs as they were. Calls pass no tint, so
 * just the cutting and the opacity are measured.
 */
#include <gtest/gtest.h>

#include "ui/skin/png_imaging.h"
#include "ui/skin/skin_images.h"

namespace vt::skin {
namespace {

using test::At;
using test::Px;
using test::Unique;
using test::UniqueAt;

// Every pixel of `part` is the source pixel (x0 + x, y0 + y), alpha `alpha(source)`.
template <typename F>
void ExpectCut(const TPngImage& part, int x0, int y0, F alpha) {
  // The loops run over the part's own size, so a part that is too small or empty passes. Callers
  // have to check width and height themselves.
  for (int y = 0; y < part.Height(); ++y) {
    for (int x = 0; x < part.Width(); ++x) {
      Px want = UniqueAt(x0 + x, y0 + y);
      want.a = alpha(want.a);
      ASSERT_EQ(At(part, x, y), want) << "at " << x << "," << y;
    }
  }
}
void ExpectCut(const TPngImage& part, int x0, int y0) {
  ExpectCut(part, x0, y0, [](int a) { return a; });
}

// The width must divide evenly by the count: 100 / 3 leaves a rest and gives nothing, 100 / 4
// gives 25, and index 3 then starts at column 75. Counts of 0 or less are refused, so there is no
// division by zero, and {-4, -1} does not slip through as a product of two negatives.
TEST(GetPngFrame, CutsOnlyWholeFramesAtValidIndexes) {
  struct Case {
    int count, index, frame_width;  // 0: no frame
  } cases[] = {{3, 0, 0}, {4, 0, 25}, {4, 3, 25}, {4, 4, 0},  {1, 0, 100},
               {0, 0, 0}, {-1, 0, 0}, {4, -1, 0}, {-4, -1, 0}};
  auto strip = Unique(100, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " frames, index " << c.index);
    PngPtr frame = GetPngFrame(strip.get(), c.count, c.index);
    if (!c.frame_width) {
      EXPECT_EQ(frame, nullptr);
      continue;
    }
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Width(), c.frame_width);
    EXPECT_EQ(frame->Height(), 3);
    ExpectCut(*frame, c.index * c.frame_width, 0);
  }
  EXPECT_EQ(GetPngFrame(nullptr, 1, 0), nullptr);
}

// The strip passed in is itself converted to an alpha format, so the call changes its source.
// Frame 1 of 2 starts at column 2, which makes its pixel 1 source column 3.
TEST(GetPngFrame, GivesAnOpaqueStripItsAlpha) {
  auto strip = Unique(4, 1, /*alpha=*/false);
  PngPtr frame = GetPngFrame(strip.get(), 2, 1);
  EXPECT_EQ(strip->ColorType(), classlib::COLOR_RGBALPHA);
  EXPECT_EQ(frame->ColorType(), classlib::COLOR_RGBALPHA);
  EXPECT_EQ(frame->BitDepth(), 16);
  EXPECT_EQ(At(*frame, 1, 0), (Px{3, 0, 3, 255}));
}

// Splitting at 0 or at the full width is valid and yields an image of width 0, not null. Beyond
// either end both outputs stay null.
TEST(SplitPngAtX, SplitsAtAnyColumnOfTheImage) {
  auto png = Unique(5, 2);
  for (int x : {0, 3, 5}) {
    PngPtr left, right;
    SplitPngAtX(png.get(), x, left, right);
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->Width(), x);
    EXPECT_EQ(right->Width(), 5 - x);
    ExpectCut(*left, 0, 0);
    ExpectCut(*right, x, 0);
  }
  for (int x : {6, -1}) {
    PngPtr left, right;
    SplitPngAtX(png.get(), x, left, right);
    EXPECT_FALSE(left || right) << x;
  }
}

// Both cuts are coordinates and must satisfy 0 < x1 <= x2 <= width, with the opacity inside a
// byte. The sentinel sits in the first output to prove that a refused call does not clear or
// replace what the caller already had.
TEST(SplitPngHorz3, RejectsBadGeometryAndLeavesTheOutputs) {
  struct Case {
    int x1, x2, opacity;
  } cases[] = {{0, 3, 255}, {2, 0, 255}, {3, 2, 255}, {7, 7, 255}, {2, 7, 255},  // past the width
               {2, 3, 256}, {2, 3, -1}};
  auto png = Unique(6, 2);
  auto sentinel = std::make_unique<TPngImage>();
  TPngImage* const kept = sentinel.get();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << " " << c.x2 << " " << c.opacity);
    PngPtr a = std::move(sentinel), b, d;
    SplitPngHorz3(png.get(), c.x1, c.x2, kNoTintColor, c.opacity, a, b, d);
    EXPECT_EQ(a.get(), kept);
    EXPECT_FALSE(b || d);
    // The image is just 2 rows high, so a cut above 2 is replaced by 9, beyond the last row; {3,
    // 2} becomes 9 and 2.
    SplitPngVert3(png.get(), c.x1 > 2 ? 9 : c.x1, c.x2 > 2 ? 9 : c.x2, kNoTintColor, c.opacity, a,
                  b, d);
    EXPECT_EQ(a.get(), kept);
    sentinel = std::move(a);
  }
}

// Equal cuts are allowed and leave an empty middle band. In the vertical call the second cut is
// the full height, so there the last band is empty. The outputs still hold the horizontal bands
// and are replaced.
TEST(SplitPngHorz3, CutsThreeBandsWithOpacity) {
  auto png = Unique(6, 2);
  PngPtr l, m, r;
  SplitPngHorz3(png.get(), 2, 2, kNoTintColor, 128, l, m, r);
  ASSERT_TRUE(l && m && r);
  EXPECT_EQ(m->Width(), 0);
  EXPECT_EQ(r->Width(), 4);
  ExpectCut(*l, 0, 0, [](int a) { return 128 * a / 255; });
  ExpectCut(*r, 2, 0, [](int a) { return 128 * a / 255; });

  SplitPngVert3(png.get(), 1, 2, kNoTintColor, 255, l, m, r);
  ASSERT_TRUE(l && m && r);
  EXPECT_EQ(l->Height(), 1);
  EXPECT_EQ(r->Height(), 0);
  ExpectCut(*m, 0, 1);
}

// The result is opacity * alpha / 255 without rounding: 254 * 1 / 255 is just under 1 and becomes
// 0, so nearly transparent pixels vanish.
TEST(SplitPngHorz3, OpacityTruncatesTheScaledAlpha) {
  auto png = test::Solid(2, 1, {9, 9, 9, 255});
  test::Set(*png, 1, 0, {9, 9, 9, 1});
  PngPtr l, m, r;
  SplitPngHorz3(png.get(), 1, 1, kNoTintColor, 128, l, m, r);
  EXPECT_EQ(At(*l, 0, 0).a, 128);
  SplitPngHorz3(png.get(), 1, 1, kNoTintColor, 254, l, m, r);
  EXPECT_EQ(At(*r, 0, 0).a, 0);
}

// The outer bands take 20 of the 55 pixels and the 10-pixel middle fills 35, three full copies and
// a half one cut at column 45. From there on the right band is read 25 columns back, so 45 maps to
// 20.
TEST(StretchPngHorzTiled, RepeatsTheMiddleBandBetweenTheOuterBands) {
  auto png = Unique(30, 2);
  PngPtr out = StretchPngHorzTiled(png.get(), 10, 20, 55, kNoTintColor, 255);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->Width(), 55);
  for (int x = 0; x < 55; ++x) {
    const int from = x < 10 ? x : x >= 45 ? x - 25 : 10 + (x - 10) % 10;
    for (int y = 0; y < 2; ++y) ASSERT_EQ(At(*out, x, y), UniqueAt(from, y)) << x;
  }
  // The vertical stretch does the same with rows.
  auto tall = Unique(2, 30);
  out = StretchPngVertTiled(tall.get(), 10, 20, 55, kNoTintColor, 255);
  ASSERT_NE(out, nullptr);
  for (int y = 0; y < 55; ++y) {
    const int from = y < 10 ? y : y >= 45 ? y - 25 : 10 + (y - 10) % 10;
    ASSERT_EQ(At(*out, 1, y), UniqueAt(1, from)) << y;
  }
}

TEST(StretchPngHorzTiled, GivesNoImageWhereBandsCannotFill) {
  auto png = Unique(30, 1);
  const struct {
    int x1, x2, width;
    bool made;
  } cases[] = {
      {10, 20, 20, true},   // exactly the outer bands
      {10, 20, 19, false},  // narrower than the outer bands
      {10, 10, 31, false},  // nothing to repeat in the middle
      {10, 10, 30, true},   // and nothing to fill
      {10, 31, 40, false},  // past the width
      {0, 20, 40, false},
  };
  for (const auto& c : cases) {
    PngPtr out = StretchPngHorzTiled(png.get(), c.x1, c.x2, c.width, kNoTintColor, 255);
    EXPECT_EQ(out != nullptr, c.made) << c.x1 << " " << c.x2 << " " << c.width;
  }
  auto tall = Unique(1, 30);
  EXPECT_EQ(StretchPngVertTiled(tall.get(), 10, 10, 31, kNoTintColor, 255), nullptr);
  // The outer bands are 10 and 19 rows, so the single middle row is repeated twice to reach 31.
  EXPECT_NE(StretchPngVertTiled(tall.get(), 10, 11, 31, kNoTintColor, 255), nullptr);
}

}  // namespace
}  // namespace vt::skin
