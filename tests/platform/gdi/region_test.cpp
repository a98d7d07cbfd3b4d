/*
 * Checks the set algebra on pixel regions and the byte form they are saved in. A region is read
 * back as a list of half-open rectangles in bands, ordered top to bottom and then left to right,
 * where rectangles of one band share their top and bottom. Many checks compare that list exactly,
 * so a change in the order, or in how bands are split or merged, fails here even when the same
 * pixels are covered. The byte form holds the same rectangles and must give an equal region when
 * parsed.
 */
#include "platform/gdi/region.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace vt::gdi {
namespace {

using Rects = std::vector<Rect>;

struct CombineCase {
  const char* name;
  CombineMode mode;
  Rects expected;
};
void PrintTo(const CombineCase& c, std::ostream* os) {
  *os << c.name;
}

// Two overlapping squares: a = (0,0)-(4,4), b = (2,2)-(6,6).
class RegionCombine : public testing::TestWithParam<CombineCase> {};

TEST_P(RegionCombine, GivesBandedRectangles) {
  const Region a({0, 0, 4, 4}), b({2, 2, 6, 6});
  EXPECT_EQ(Region::Combine(a, b, GetParam().mode).Rects(), GetParam().expected);
}

// Or shows the banding: rows 0 to 2 hold only a, rows 2 to 4 join 0-4 and 2-6 into 0-6, and rows 4
// to 6 hold only b. Xor leaves out the shared 2-4 of the middle band, which therefore keeps two
// rectangles.
INSTANTIATE_TEST_SUITE_P(
    Modes, RegionCombine,
    testing::Values(CombineCase{"And", CombineMode::kAnd, {{2, 2, 4, 4}}},
                    CombineCase{"Or", CombineMode::kOr, {{0, 0, 4, 2}, {0, 2, 6, 4}, {2, 4, 6, 6}}},
                    CombineCase{"Diff", CombineMode::kDiff, {{0, 0, 4, 2}, {0, 2, 2, 4}}},
                    CombineCase{"Xor",
                                CombineMode::kXor,
                                {{0, 0, 4, 2}, {0, 2, 2, 4}, {4, 2, 6, 4}, {2, 4, 6, 6}}},
                    CombineCase{"Copy", CombineMode::kCopy, {{0, 0, 4, 4}}}),
    [](const testing::TestParamInfo<CombineCase>& i) { return std::string(i.param.name); });

TEST(Region, AdjacentRowsWithEqualSpansMergeIntoOneBand) {
  Region r;
  for (int y = 0; y < 5; ++y) r = r.Union(Region({1, y, 3, y + 1}));
  EXPECT_EQ(r.Rects(), (Rects{{1, 0, 3, 5}}));
  // Touching spans in one band join too.
  EXPECT_EQ(Region({0, 0, 2, 1}).Union(Region({2, 0, 4, 1})).Rects(), (Rects{{0, 0, 4, 1}}));
}

TEST(Region, FromRectsAcceptsAnyOrderAndOverlap) {
  // Row 1 is covered by 0-3 and 2-4, which join to 0-4, while row 0 keeps 0-3, so the first
  // rectangle is split. The last one has no width and must add nothing.
  const Rects input = {{5, 5, 7, 6}, {0, 0, 3, 2}, {2, 1, 4, 2}, {0, 0, 0, 9}};
  const Region r = Region::FromRects(input);
  EXPECT_EQ(r.Rects(), (Rects{{0, 0, 3, 1}, {0, 1, 4, 2}, {5, 5, 7, 6}}));
  Region by_union;
  for (const Rect& rect : input) by_union = by_union.Union(Region(rect));
  EXPECT_EQ(r, by_union);
}

TEST(Region, ContainsBoundsAndOffset) {
  Region r = Region({0, 0, 2, 2}).Union(Region({5, 1, 6, 3}));
  EXPECT_EQ(r.Bounds(), (Rect{0, 0, 6, 3}));
  EXPECT_TRUE(r.Contains({1, 1}));
  EXPECT_FALSE(r.Contains({2, 1}));
  EXPECT_TRUE(r.Contains({5, 2}));
  EXPECT_FALSE(r.Contains({5, 3}));
  r.Offset(10, -1);
  EXPECT_EQ(r.Bounds(), (Rect{10, -1, 16, 2}));
  EXPECT_TRUE(r.Contains({15, 1}));
  EXPECT_EQ(Region().Bounds(), Rect{});
  EXPECT_TRUE(Region({3, 3, 3, 8}).IsEmpty());
}

TEST(Region, RoundRectCoversOnePixelLessAndCutsSymmetricCorners) {
  const Region r = Region::RoundRect(0, 0, 11, 9, 5, 5);
  EXPECT_EQ(r.Bounds(), (Rect{0, 0, 10, 8}));
  // 5 x 5 corners: only the outermost row loses a pixel at each end.
  EXPECT_EQ(r.Rects(), (Rects{{1, 0, 9, 1}, {0, 1, 10, 7}, {1, 7, 9, 8}}));
  const Region big = Region::RoundRect(0, 0, 41, 31, 20, 20);
  const std::vector<Rect> rows = big.Rects();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(big.Bounds(), (Rect{0, 0, 40, 30}));
  for (const Rect& row : rows) {
    EXPECT_EQ(row.left, 40 - row.right) << row.top;  // left-right symmetric
    // The region is 30 rows high, so row t mirrors to 29 - t. The mirrored row must start at the
    // same column, which is why the pixel one to the left has to be outside.
    Point mirror{row.left, 29 - row.top};
    EXPECT_TRUE(big.Contains(mirror)) << row.top;  // top-bottom symmetric
    EXPECT_FALSE(big.Contains({row.left - 1, 29 - row.top})) << row.top;
  }
  EXPECT_FALSE(big.Contains({0, 0}));
  EXPECT_TRUE(big.Contains({20, 0}));
  // No rounding asked: a plain rectangle.
  EXPECT_EQ(Region::RoundRect(0, 0, 5, 5, 0, 0).Rects(), (Rects{{0, 0, 4, 4}}));
}

TEST(RegionData, RoundTripsThroughTheWindowsLayout) {
  const Region r = Region({0, 0, 4, 4}).Union(Region({2, 2, 6, 6}));
  const std::vector<uint8_t> data = r.ToData();
  ASSERT_EQ(data.size(), 32u + 3 * 16);
  EXPECT_EQ(data[0], 32);   // dwSize
  EXPECT_EQ(data[4], 1);    // RDH_RECTANGLES
  EXPECT_EQ(data[8], 3);    // nCount
  EXPECT_EQ(data[12], 48);  // nRgnSize
  EXPECT_EQ(data[24], 6);   // rcBound.right
  const std::optional<Region> back = Region::FromData(data);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, r);
}

TEST(RegionData, RejectsMalformedData) {
  std::vector<uint8_t> data = Region({0, 0, 4, 4}).ToData();
  EXPECT_FALSE(Region::FromData(std::span(data).first(31)).has_value());
  EXPECT_FALSE(Region::FromData(std::span(data).first(40)).has_value());  // count runs past
  std::vector<uint8_t> huge = data;
  // Only the count's top byte changes, giving 0x80000001. Times 16 in 32 bits that wraps to 16,
  // the size of the one rectangle present, so the length check must not wrap.
  huge[11] = 0x80;  // nCount of two thousand million
  EXPECT_FALSE(Region::FromData(huge).has_value());
  std::vector<uint8_t> wrong_type = data;
  wrong_type[4] = 2;
  EXPECT_FALSE(Region::FromData(wrong_type).has_value());
  std::vector<uint8_t> empty = Region().ToData();
  ASSERT_TRUE(Region::FromData(empty).has_value());
  EXPECT_TRUE(Region::FromData(empty)->IsEmpty());
}

}  // namespace
}  // namespace vt::gdi
