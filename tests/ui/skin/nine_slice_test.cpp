/*
 * Cuts an image into nine pieces at two points, composes them at another size and draws them
 * straight into a bitmap. NinePieces owns the images and NinePieceRefs merely points at them, so
 * the owner must outlive its refs. Most checks use an image whose pixels can be told apart by
 * position, so a wrong pixel shows where it was taken from.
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

// The second point must lie beyond the first on both axes and inside the image, so no band is
// empty and the last column and row still have a pixel. In a 6 x 5 image (5, 4) passes, while x =
// 6 or y = 5 fails.
TEST(SplitPngNineSlice, AcceptsOnlyPointsInsideInOrder) {
  auto png = Unique(6, 5);
  const struct {
    gdi::Point p1, p2;
    int opacity;
    bool made;
  } cases[] = {
      {{2, 1}, {4, 3}, 255, true},  {{2, 1}, {5, 4}, 255, true},  // last column and row
      {{2, 1}, {2, 3}, 255, false}, {{2, 1}, {4, 1}, 255, false},  {{2, 1}, {6, 3}, 255, false},
      {{2, 1}, {4, 5}, 255, false}, {{-1, 1}, {4, 3}, 255, false}, {{2, 1}, {4, 3}, 256, false},
  };
  for (const auto& c : cases) {
    // The centre is filled beforehand to show that a refused split leaves the output untouched:
    // the same centre pointer, and still no top left piece.
    NinePieces out;
    out.centre = std::make_unique<TPngImage>();
    TPngImage* kept = out.centre.get();
    EXPECT_EQ(SplitPngNineSlice(png.get(), c.p1, c.p2, kNoTintColor, c.opacity, out), c.made);
    if (!c.made) {
      EXPECT_TRUE(out.centre.get() == kept && !out.top_left);
    }
  }
}

TEST(SplitPngNineSlice, CutsNinePiecesWithOpacity) {
  auto png = Unique(6, 5);
  NinePieces out;
  ASSERT_TRUE(SplitPngNineSlice(png.get(), {2, 1}, {5, 4}, kNoTintColor, 100, out));
  const NinePieceRefs p = Refs(out);
  const TPngImage* pieces[] = {p.top_left, p.top,         p.top_right, p.left,        p.centre,
                               p.right,    p.bottom_left, p.bottom,    p.bottom_right};
  // Piece i covers columns xs[c] to xs[c + 1] and rows ys[r] to ys[r + 1], ends excluded. Piece 5
  // has c = 2 and r = 1, so it is 1 wide and 3 high.
  const int xs[] = {0, 2, 5, 6}, ys[] = {0, 1, 4, 5};
  for (int i = 0; i < 9; ++i) {
    const int c = i % 3, r = i / 3;
    ASSERT_EQ(pieces[i]->Width(), xs[c + 1] - xs[c]) << i;
    ASSERT_EQ(pieces[i]->Height(), ys[r + 1] - ys[r]) << i;
    for (int y = 0; y < pieces[i]->Height(); ++y) {
      for (int x = 0; x < pieces[i]->Width(); ++x) {
        Px want = UniqueAt(xs[c] + x, ys[r] + y);
        // Opacity scales alpha alone, rounding down: 255 becomes 100. The colour channels stay as
        // they were.
        want.a = 100 * want.a / 255;
        ASSERT_EQ(At(*pieces[i], x, y), want) << "piece " << i << " at " << x << "," << y;
      }
    }
  }
}

// EXPECT is used because gtest's ASSERT macros need a void function; after a failed split the
// caller gets the pieces as they stand.
NinePieces SplitOf(TPngImage& png, gdi::Point p1, gdi::Point p2) {
  NinePieces out;
  EXPECT_TRUE(SplitPngNineSlice(&png, p1, p2, kNoTintColor, 255, out));
  return out;
}

// Where output position v along one axis comes from in the source, for bands split at a and b
// of a source `size` long, composed to `out` long.
int SourceOf(int v, int a, int b, int size, int out) {
  if (v < a) return v;
  // The far corner is counted from the end. With a = 2, b = 5, size 7 and out 12 it starts at 10,
  // which maps to source 5. Position 9 is still in the band and gives 2 + 7 % 3 = 3, so the last
  // repeat is cut short.
  if (v >= out - (size - b)) return v - (out - size);
  return a + (v - a) % (b - a);
}

TEST(ComposePngNineSlice, RepeatsBandsAndCentreBetweenTheCorners) {
  auto png = Unique(7, 6);
  NinePieces pieces = SplitOf(*png, {2, 1}, {5, 3});
  PngPtr out = ComposePngNineSlice(12, 11, Refs(pieces));
  ASSERT_NE(out, nullptr);
  for (int y = 0; y < 11; ++y) {
    for (int x = 0; x < 12; ++x) {
      ASSERT_EQ(At(*out, x, y), UniqueAt(SourceOf(x, 2, 5, 7, 12), SourceOf(y, 1, 3, 6, 11)))
          << x << "," << y;
    }
  }
}

TEST(ComposePngNineSlice, NeedsAPixelBeyondTheCornersAndMatchingPieces) {
  auto png = Unique(7, 6);
  NinePieces pieces = SplitOf(*png, {2, 1}, {5, 3});
  // Corners: 2 + 2 wide, 1 + 3 high.
  EXPECT_EQ(ComposePngNineSlice(4, 9, Refs(pieces)), nullptr);
  EXPECT_EQ(ComposePngNineSlice(9, 4, Refs(pieces)), nullptr);
  // One pixel more than the corners is enough, even though 5 x 5 is smaller than the 7 x 6 source.
  // Column 2 is then the whole middle band, and the rows come from source rows 0, 1, 3, 4 and 5.
  PngPtr out = ComposePngNineSlice(5, 5, Refs(pieces));
  ASSERT_NE(out, nullptr);
  for (int y = 0; y < 5; ++y) EXPECT_EQ(At(*out, 2, y), UniqueAt(2, SourceOf(y, 1, 3, 6, 5)));

  // The split gave a top piece of 3 x 1 and this one is 4 x 2. The 20 x 20 target is large enough,
  // so the refusal comes from the pieces; a null piece is refused as well.
  NinePieceRefs mismatched = Refs(pieces);
  auto wide = Unique(4, 2);
  mismatched.top = wide.get();  // wider than the centre below it
  EXPECT_EQ(ComposePngNineSlice(20, 20, mismatched), nullptr);
  mismatched.top = nullptr;
  EXPECT_EQ(ComposePngNineSlice(20, 20, mismatched), nullptr);
}

TEST(ComposePngNineSlice, GivesOpaquePiecesAlphaFirst) {
  auto png = Unique(3, 3, /*alpha=*/false);
  NinePieces pieces;
  // Each slot gets its own copy because composing converts the pieces in place, as the colour type
  // checked below shows.
  for (PngPtr* p : {&pieces.top_left, &pieces.top, &pieces.top_right, &pieces.left, &pieces.centre,
                    &pieces.right, &pieces.bottom_left, &pieces.bottom, &pieces.bottom_right}) {
    *p = std::make_unique<TPngImage>(*png);
  }
  PngPtr out = ComposePngNineSlice(7, 7, Refs(pieces));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(pieces.bottom_right->ColorType(), classlib::COLOR_RGBALPHA);
  EXPECT_EQ(At(*out, 6, 6), (Px{2, 2, 6, 255}));
}

TEST(DrawNinePartFrame, ClearsAndFillsTheBitmapPieceByPiece) {
  // Nine opaque pieces of distinct colours, each 2x2 but the 1x1 centre column and row.
  const int widths[] = {2, 1, 2}, heights[] = {2, 1, 2};
  PngPtr owned[9];
  NinePieceRefs p{};
  TPngImage** slots[] = {&p.top_left, &p.top,         &p.top_right, &p.left,        &p.centre,
                         &p.right,    &p.bottom_left, &p.bottom,    &p.bottom_right};
  for (int i = 0; i < 9; ++i) {
    owned[i] = test::Solid(widths[i % 3], heights[i / 3], {i * 20, 0, 0, 255});
    *slots[i] = owned[i].get();
  }
  TBitmap bitmap(1, 1);
  test::Set(bitmap, 0, 0, {1, 1, 1, 1});
  DrawNinePartFrame(&bitmap, 7, 6, p);
  ASSERT_EQ(bitmap.Width(), 7);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 7; ++x) {
      // The corners keep their 2 pixels, so the last column band starts at 7 - 2 = 5 and the last
      // row band at 6 - 2 = 4. The 1 x 1 centre has to fill the 3 x 2 area between them.
      const int c = x < 2 ? 0 : x >= 5 ? 2 : 1, r = y < 2 ? 0 : y >= 4 ? 2 : 1;
      ASSERT_EQ(At(bitmap, x, y), (Px{(r * 3 + c) * 20, 0, 0, 255})) << x << "," << y;
    }
  }
  // Without a centre the middle stays cleared.
  p.centre = nullptr;
  // The bitmap still holds the centre colour of the first draw at (3, 3), so a zero pixel there
  // proves that the second draw cleared it.
  DrawNinePartFrame(&bitmap, 7, 6, p);
  EXPECT_EQ(At(bitmap, 3, 3), (Px{0, 0, 0, 0}));
}

}  // namespace
}  // namespace vt::skin
