/*
 * Checks plain and stretched block copies by giving source pixels numbered colours, so that each
 * destination pixel tells which source pixel it came from. Clipping, overlap within one surface,
 * sampling and empty rectangles are covered.
 */
#include "platform/gdi/blit.h"

#include <gtest/gtest.h>

namespace vt::gdi {
namespace {

// The number y * 16 + x is unique as long as the width is at most 16.
Surface Numbered(int w, int h) {
  Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.SetPixel(x, y, 0xFF000000u | (y * 16 + x));
  return s;
}

TEST(CopyBlock, CopiesOnlyInsideClipAndSource) {
  Surface src = Numbered(4, 4);
  Surface dst(6, 6);
  // The block reaches one column past the source's right edge; that column is left alone.
  CopyBlock(dst, 1, 1, 4, 2, src, 1, 0, {0, 0, 6, 2});
  EXPECT_EQ(dst.Pixel(1, 1), src.Pixel(1, 0));
  EXPECT_EQ(dst.Pixel(3, 1), src.Pixel(3, 0));
  EXPECT_EQ(dst.Pixel(4, 1), 0u);  // source column 4 does not exist
  EXPECT_EQ(dst.Pixel(1, 2), 0u);  // clipped row
}

TEST(CopyBlock, OverlappingCopyWithinOneSurfaceReadsTheOldPixels) {
  Surface s = Numbered(5, 1);
  CopyBlock(s, 1, 0, 4, 1, s, 0, 0, {0, 0, 5, 1});
  // Copying in place from left to right would spread pixel 0 over the whole row.
  for (int x = 1; x < 5; ++x) EXPECT_EQ(s.Pixel(x, 0), 0xFF000000u | (x - 1));
}

TEST(StretchBlock, TakesThePixelUnderEachDestinationCentre) {
  Surface src = Numbered(4, 1);
  Surface dst(2, 1);
  ASSERT_TRUE(StretchBlock(dst, {0, 0, 2, 1}, src, {0, 0, 4, 1}, {0, 0, 2, 1}));
  // Each destination pixel spans two source pixels, so the centres 0.5 and 1.5 map to 1.0 and 3.0.
  EXPECT_EQ(dst.Pixel(0, 0), src.Pixel(1, 0));
  EXPECT_EQ(dst.Pixel(1, 0), src.Pixel(3, 0));

  Surface wide(6, 1);
  ASSERT_TRUE(StretchBlock(wide, {0, 0, 6, 1}, src, {1, 0, 3, 1}, {0, 0, 6, 1}));
  // Two source columns starting at 1 fill six: x = 2 maps to 1 + 2.5 / 3 = 1.83, and x = 3 to
  // 2.17.
  const uint32_t want[] = {1, 1, 1, 2, 2, 2};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(wide.Pixel(x, 0), 0xFF000000u | want[x]) << x;
}

TEST(StretchBlock, EmptyRectanglesDrawNothing) {
  Surface src = Numbered(2, 2), dst(2, 2);
  EXPECT_FALSE(StretchBlock(dst, {0, 0, 0, 2}, src, {0, 0, 2, 2}, {0, 0, 2, 2}));
  EXPECT_FALSE(StretchBlock(dst, {0, 0, 2, 2}, src, {2, 0, 2, 2}, {0, 0, 2, 2}));
  EXPECT_EQ(dst.Pixel(0, 0), 0u);
}

}  // namespace
}  // namespace vt::gdi
