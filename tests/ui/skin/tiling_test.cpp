/*
 * Draws small ramp images into bitmaps and reads pixels back; since a pixel's red and green give
 * its source column and row, each check shows which source pixel landed there. Whole cells must
 * repeat the image, and a last cell with less room must show all of it squeezed. Images without
 * pixels must leave the bitmap untouched.
 */
#include <gtest/gtest.h>

#include "ui/skin/png_imaging.h"
#include "ui/skin/skin_images.h"

namespace vt::skin {
namespace {

using test::At;
using test::Px;

// An opaque PNG whose column (row) i has red (green) 10 + i.
PngPtr Ramp(int w, int h) {
  // Set casts to a byte, so w and h must not pass 246: 10 + 245 is 255.
  auto png = TPngImage::CreateBlank(classlib::COLOR_RGBALPHA, 8, w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) test::Set(*png, x, y, {10 + x, 10 + y, 0, 255});
  }
  return png;
}

TEST(DrawPngTiled, LastCellTakesTheWholeImageSqueezed) {
  auto png = Ramp(10, 1);
  TBitmap bitmap(30, 2);
  DrawPngTiledHorz(&bitmap, png.get(), {0, 0, 25, 2});
  for (int x = 0; x < 20; ++x) EXPECT_EQ(At(bitmap, x, 1).r, 10 + x % 10) << x;
  // Five pixels show source columns 1, 3, 5, 7, 9: the centres of the squeezed cell.
  for (int x = 20; x < 25; ++x) EXPECT_EQ(At(bitmap, x, 0).r, 10 + 2 * (x - 20) + 1) << x;
  EXPECT_EQ(At(bitmap, 25, 0), (Px{0, 0, 0, 0}));
}

TEST(DrawPngTiled, TilesRowsAndBothWays) {
  auto png = Ramp(3, 2);
  TBitmap bitmap(8, 8);
  DrawPngTiledVert(&bitmap, png.get(), {0, 0, 3, 5});
  for (int y = 0; y < 4; ++y) EXPECT_EQ(At(bitmap, 2, y), (Px{12, 10 + y % 2, 0, 255}));
  EXPECT_EQ(At(bitmap, 0, 4).g, 11);  // one row left: the 2-row image squeezed to its centre

  TBitmap both(8, 8);
  DrawPngTiled(&both, png.get(), {1, 1, 8, 5});
  for (int y = 1; y < 5; ++y) {
    for (int x = 1; x < 7; ++x) {
      EXPECT_EQ(At(both, x, y), (Px{10 + (x - 1) % 3, 10 + (y - 1) % 2, 0, 255}));
    }
  }
  // Two 3-wide cells fill columns 1 to 6; the squeezed third shows its centre, source column 1: 10
  // + 1.
  EXPECT_EQ(At(both, 7, 1).r, 11);
  EXPECT_EQ(At(both, 0, 0).a, 0);
}

TEST(DrawPngTiled, EmptyImageDrawsNothingAndEnds) {
  TBitmap bitmap(4, 4);
  TPngImage empty;
  auto no_width = TPngImage::CreateBlank(classlib::COLOR_RGBALPHA, 8, 0, 3);
  // no_width has rows but no columns, so stepping by its width would not advance.
  for (const TPngImage* png : {&empty, no_width.get(), static_cast<TPngImage*>(nullptr)}) {
    DrawPngTiledHorz(&bitmap, png, {0, 0, 4, 4});
    DrawPngTiledVert(&bitmap, png, {0, 0, 4, 4});
    DrawPngTiled(&bitmap, png, {0, 0, 4, 4});
  }
  EXPECT_EQ(At(bitmap, 1, 1), (Px{0, 0, 0, 0}));
}

}  // namespace
}  // namespace vt::skin
