/*
 * Checks how rectangles and lines mark a grid of 32-pixel tiles and how the marks are read back as
 * rectangles. A tile packs one used box in its own coordinates, or is empty or full.
 * BoundsUsedTiles holds the inclusive range of touched tiles and must follow additions and unions.
 * Grid builds the input, and Rects reads the result back.
 */
#include "raster/micro_tiles.h"

#include <gtest/gtest.h>

#include "raster/bindings.h"

namespace vt::raster {
namespace {

TMicroTiles Grid(int w, int h) {
  TMicroTiles t;
  MicroTilesSetSize(t, {0, 0, w, h});
  return t;
}

// Runs the calculation twice, once filling a list and once only counting with no list, and expects
// the same number from both.
std::vector<TRect> Rects(const TMicroTiles& t, bool rounded = false) {
  RectangleList list;
  const int n = MicroTilesCalcRects(t, &list, false, rounded);
  EXPECT_EQ(MicroTilesCalcRects(t, nullptr, true, rounded), n);
  std::vector<TRect> v;
  for (int i = 0; i < list.Count(); ++i) v.push_back(*list.RectAt(i));
  return v;
}

// A union is the box around both parts, so (5, 5, 10, 10) with (1, 8, 6, 20) gives (1, 5, 10, 20).
// A source without width adds nothing, even at full height.
TEST(MicroTile, Union) {
  const TMicroTile a = MakeMicroTile(5, 5, 10, 10);
  struct Case {
    TMicroTile dst, src, expected;
  } cases[] = {
      {MICROTILE_FULL, a, MICROTILE_FULL},
      {MICROTILE_EMPTY, a, a},
      {a, MakeMicroTile(1, 8, 6, 20), MakeMicroTile(1, 5, 10, 20)},
      {a, MakeMicroTile(0, 0, 0, 32), a},  // degenerate
      {a, MICROTILE_EMPTY, a},
      {a, MICROTILE_FULL, MICROTILE_FULL},
  };
  for (const Case& c : cases) {
    TMicroTile d = c.dst;
    MicroTileUnion(d, c.src);
    EXPECT_EQ(d, c.expected) << std::hex << c.dst << " " << c.src;
  }
}

// A size gives size / 32 + 1 tiles: 4 for 100 and 3 for 64. Count has one more column and row, 5 *
// 4 = 20. The used bounds start inverted, so that the first addition sets both corners.
TEST(MicroTiles, GridSize) {
  TMicroTiles t = Grid(100, 64);
  EXPECT_EQ(t.Columns, 4);
  EXPECT_EQ(t.Rows, 3);
  EXPECT_EQ(t.Count, 20);
  EXPECT_EQ(t.BoundsUsedTiles, (TRect{4, 3, 0, 0}));
}

TEST(MicroTiles, AddingOneWholeTile) {
  TMicroTiles t = Grid(100, 100);
  MicroTilesAddRect(t, {0, 0, 32, 32});
  EXPECT_EQ(t.At(0, 0), MICROTILE_FULL);
  EXPECT_EQ(t.At(1, 0), MICROTILE_EMPTY);
  // Right and bottom edges are exclusive in pixels, so 32 does not touch tile 1, but the tile
  // bounds are inclusive: all zeros means tile (0, 0) is used.
  EXPECT_EQ(t.BoundsUsedTiles, (TRect{0, 0, 0, 0}));
}

TEST(MicroTiles, ARectangleOutsideChangesNothing) {
  TMicroTiles t = Grid(64, 64);
  MicroTilesAddRect(t, {200, 200, 300, 300});
  MicroTilesAddRect(t, {-50, 10, -5, 20});
  EXPECT_EQ(t.BoundsUsedTiles, (TRect{3, 3, 0, 0}));
  for (TMicroTile tile : t.Tiles) EXPECT_EQ(tile, MICROTILE_EMPTY);
}

TEST(MicroTiles, EdgeTilesGetTheirPartOfTheRectangle) {
  TMicroTiles t = Grid(100, 100);
  MicroTilesAddRect(t, {40, 70, 10, 20});  // reversed corners are swapped
  // The swapped rectangle is (10, 20, 40, 70). It ends 40 - 32 = 8 pixels into column 1 and 70 -
  // 64 = 6 pixels into row 2.
  EXPECT_EQ(t.At(0, 0), MakeMicroTile(10, 20, 32, 32));
  EXPECT_EQ(t.At(1, 0), MakeMicroTile(0, 20, 8, 32));
  EXPECT_EQ(t.At(0, 1), MakeMicroTile(10, 0, 32, 32));
  EXPECT_EQ(t.At(1, 2), MakeMicroTile(0, 0, 8, 6));
  EXPECT_EQ(t.BoundsUsedTiles, (TRect{0, 0, 1, 2}));
  // With rounding, even a single pixel fills its whole tile.
  MicroTilesAddRect(t, {0, 0, 1, 1}, true);
  EXPECT_EQ(t.At(0, 0), MICROTILE_FULL);
}

TEST(MicroTiles, RectanglesMergeAlongRowsAndDownColumns) {
  struct Case {
    TRect added;
    bool rounded;
    std::vector<TRect> expected;
  } cases[] = {
      {{16, 0, 48, 10}, false, {{16, 0, 48, 10}}},
      {{0, 0, 64, 64}, false, {{0, 0, 64, 64}}},
      {{10, 20, 40, 70}, true, {{0, 0, 64, 96}}},
      {{10, 20, 40, 70}, false, {{10, 20, 40, 70}}},
      {{90, 90, 200, 200}, true, {{64, 64, 100, 100}}},  // clipped to the grid's bounds
  };
  for (const Case& c : cases) {
    TMicroTiles t = Grid(100, 100);
    MicroTilesAddRect(t, c.added, c.rounded);
    EXPECT_EQ(Rects(t, c.rounded), c.expected) << c.added.left << "," << c.added.top;
  }
}

TEST(MicroTiles, Lines) {
  TMicroTiles t = Grid(200, 200);
  MicroTilesAddLine(t, 50, 10, 10, 10, 1);
  // The ends run from right to left, and the box still comes out ordered, reaching two pixels past
  // the line.
  EXPECT_EQ(Rects(t), (std::vector<TRect>{{8, 8, 52, 12}}));
  MicroTilesClear(t);
  MicroTilesAddLine(t, 0, 0, 127, 127, 0);
  // The diagonal marks the tiles it crosses, not its bounding box, so the corner tile (3, 0) stays
  // empty.
  for (int i = 0; i < 4; ++i) EXPECT_NE(t.At(i, i), MICROTILE_EMPTY) << i;
  EXPECT_EQ(t.At(3, 0), MICROTILE_EMPTY);
}

TEST(MicroTiles, UnionCopyAndClearUsed) {
  TMicroTiles a = Grid(100, 100), b = Grid(100, 100);
  MicroTilesAddRect(a, {5, 5, 10, 10});
  MicroTilesAddRect(b, {40, 40, 50, 50});
  // The first argument receives the union. Its used bounds widen from tile (1, 1) alone to (0, 0)
  // through (1, 1).
  MicroTilesU(b, a, false);
  EXPECT_EQ(b.At(0, 0), MakeMicroTile(5, 5, 10, 10));
  EXPECT_EQ(b.BoundsUsedTiles, (TRect{0, 0, 1, 1}));
  TMicroTiles c;
  MicroTilesCopy(c, b);
  EXPECT_EQ(c.Tiles, b.Tiles);
  // With rounding, the partly used source tile makes the target tile full.
  MicroTilesU(c, a, true);
  EXPECT_EQ(c.At(0, 0), MICROTILE_FULL);
  MicroTilesClearUsed(c);
  for (TMicroTile tile : c.Tiles) EXPECT_EQ(tile, MICROTILE_EMPTY);
  EXPECT_EQ(MicroTilesCalcRects(c, nullptr, true), 0);
}

}  // namespace
}  // namespace vt::raster
