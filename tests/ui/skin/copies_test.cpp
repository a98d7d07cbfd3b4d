/*
 * Checks the functions that copy pixels between PNG images and 32-bit bitmaps, and those that work
 * out or blend alpha on the way. Sources are mostly filled so that a pixel tells its own
 * coordinates, and results are compared pixel by pixel, including the places that must stay
 * untouched. A rectangle that leaves the source or target is refused as a whole, not clipped. Some
 * functions return null in that case, others leave the target as it was.
 */
#include <gtest/gtest.h>

#include "ui/skin/png_imaging.h"
#include "ui/skin/skin_images.h"

namespace vt::skin {
namespace {

using test::At;
using test::Px;
using test::UniqueAt;

// Gives a bitmap the same pixels as a PNG made by test::Unique, so one expected value serves for
// both kinds of source.
TBitmap UniqueBitmap(int w, int h) {
  TBitmap bitmap(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) test::Set(bitmap, x, y, UniqueAt(x, y));
  }
  return bitmap;
}

// Right and bottom are excluded, so {0, 0, 6, 5} is the full source. An empty or inverted
// rectangle is refused, with the all-zero one as the exception: it yields an image of no size. The
// three functions must agree on every case.
TEST(Crops, CopyARectangleInsideTheSourceOrNothing) {
  auto png = test::Unique(6, 5);
  const TBitmap bitmap = UniqueBitmap(6, 5);
  const struct {
    Rect rect;
    bool made;
  } cases[] = {
      {{1, 2, 4, 5}, true},  {{0, 0, 6, 5}, true},   {{0, 0, 0, 0}, true},  // all zero: itself
      {{4, 2, 7, 4}, false}, {{-1, 0, 2, 2}, false}, {{2, 2, 2, 3}, false}, {{3, 1, 1, 4}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top << "," << c.rect.right
                                    << "," << c.rect.bottom);
    PngPtr a = CropPng(png.get(), c.rect);
    PngPtr b = CropBitmapToPng(&bitmap, c.rect);
    std::unique_ptr<TBitmap> d = CropBitmap32(&bitmap, c.rect);
    ASSERT_EQ(a != nullptr, c.made);
    ASSERT_EQ(b != nullptr, c.made);
    ASSERT_EQ(d != nullptr, c.made);
    if (!c.made) continue;
    ASSERT_EQ(d->Width(), c.rect.Width());
    for (int y = 0; y < c.rect.Height(); ++y) {
      for (int x = 0; x < c.rect.Width(); ++x) {
        const Px want = UniqueAt(c.rect.left + x, c.rect.top + y);
        ASSERT_EQ(At(*a, x, y), want);
        ASSERT_EQ(At(*b, x, y), want);
        ASSERT_EQ(At(*d, x, y), want);
      }
    }
  }
}

// A PNG larger than the rectangle is cut, not scaled: of the 3 x 3 source the first two columns
// land at x 1 and 2. Colour and alpha replace what was there. A new bitmap per case starts out as
// zeros, so a partial write by a refused call would show.
TEST(CopyPngToBitmap32, WritesColourAndAlphaInsideTheBitmapOnly) {
  auto png = test::Unique(3, 3);
  const struct {
    Rect rect;
    bool written;
  } cases[] = {
      {{1, 1, 3, 4}, true},    // cut to 2 x 3
      {{1, 1, 5, 5}, false},   // past the right edge
      {{-1, 0, 2, 2}, false},  // before the left edge
      {{0, -2, 2, 1}, false},
  };
  for (const auto& c : cases) {
    TBitmap bitmap(4, 4);
    CopyPngToBitmap32(&bitmap, c.rect, png.get());
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        const bool in = c.written && x >= 1 && x < 3 && y >= 1;
        ASSERT_EQ(At(bitmap, x, y), in ? UniqueAt(x - 1, y - 1) : Px{}) << x << "," << y;
      }
    }
  }
}

// Target pixel 0 becomes opaque although its own alpha was 7, because its colour differs from the
// reference. Equal pixels are kept. Bitmaps of different size are left alone.
TEST(MergeBitmapAlpha, OpaqueWhereColourChangedMixedWhereOnlyAlphaDiffers) {
  TBitmap reference(3, 1), target(3, 1);
  for (TBitmap* b : {&reference, &target}) {
    for (int x = 0; x < 3; ++x) test::Set(*b, x, 0, {100, 100, 100, 128});
  }
  test::Set(target, 0, 0, {101, 100, 100, 7});  // the text changed its colour
  test::Set(target, 2, 0, {100, 100, 100, 0});  // same colour, alpha 0 against 128
  MergeBitmapAlpha(&target, &reference);
  EXPECT_EQ(At(target, 0, 0), (Px{101, 100, 100, 255}));
  EXPECT_EQ(At(target, 1, 0), (Px{100, 100, 100, 128}));
  EXPECT_EQ(At(target, 2, 0), (Px{100, 100, 100, 64}));  // round(0.50196 * 128)

  TBitmap other(2, 1);
  MergeBitmapAlpha(&other, &reference);
  EXPECT_EQ(At(other, 0, 0), Px{});
}

// Alpha depends on how many colour bytes the drawing changed: all three give 255, some of them
// keep the bitmap's own 77, and none gives 0. The second call has to start from the original
// background; on top of the first text just the green byte would change, and alpha would stay at
// 77.
TEST(PngFromBitmapRegion, AlphaTellsWhereTheTextWent) {
  // The fixed-metric engine (fixed_text_environment.cpp) draws glyphs as solid boxes.
  TBitmap bitmap(12, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 12; ++x) test::Set(bitmap, x, y, {10, 20, 30, 77});
  }
  gdi::Font font;
  font.color = gdi::MakeRgb(200, 20, 90);  // green stays: only two bytes change
  PngPtr partial = PngFromBitmapRegion(&bitmap, u"A", font, {2, 0, 12, 16});
  font.color = gdi::MakeRgb(200, 100, 90);
  PngPtr full = PngFromBitmapRegion(&bitmap, u"A", font, {2, 0, 12, 16});
  ASSERT_TRUE(partial && full);
  ASSERT_EQ(full->Width(), 10);
  // The fixed engine's glyph box: columns 1..5, rows 1..12 of the line.
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 10; ++x) {
      const bool ink = x >= 1 && x <= 5 && y >= 1 && y <= 12;
      ASSERT_EQ(At(*full, x, y), (ink ? Px{200, 100, 90, 255} : Px{10, 20, 30, 0}))
          << x << "," << y;
      ASSERT_EQ(At(*partial, x, y).a, ink ? 77 : 0);
    }
  }
  // The region has to lie inside the 12 x 16 bitmap; one column or row too many, or a negative
  // left, gives no image.
  EXPECT_EQ(PngFromBitmapRegion(&bitmap, u"A", font, {2, 0, 13, 16}), nullptr);
  EXPECT_EQ(PngFromBitmapRegion(&bitmap, u"A", font, {-1, 0, 3, 16}), nullptr);
  EXPECT_EQ(PngFromBitmapRegion(&bitmap, u"A", font, {0, 10, 5, 17}), nullptr);
}

// Opacity 128 over an opaque pixel gives 200 * 128 / 255 = 100 for red and 200 * 127 / 255,
// rounded to 100, for the blue underneath. Over an empty pixel the colour is stored already
// multiplied by its alpha, so red is 100 at alpha 128. The canvas variant takes no opacity, and an
// opaque source simply replaces the target.
TEST(AlphaBlendWrappers, BlendWithConstantAlphaWhenSizesMatch) {
  TBitmap source(2, 1), target(3, 1);
  test::Set(source, 0, 0, {200, 100, 0, 255});
  test::Set(source, 1, 0, {200, 100, 0, 255});
  test::Set(target, 1, 0, {0, 0, 200, 255});
  AlphaBlendBitmapOnBitmap(&source, &target, {1, 0, 3, 0}, 128);  // size differs: nothing
  EXPECT_EQ(At(target, 1, 0), (Px{0, 0, 200, 255}));
  AlphaBlendBitmapOnBitmap(&source, &target, {1, 0, 3, 1}, 128);
  EXPECT_EQ(At(target, 1, 0), (Px{100, 50, 100, 255}));
  EXPECT_EQ(At(target, 2, 0), (Px{100, 50, 0, 128}));
  AlphaBlendBitmapOnCanvas(&source, target.Canvas(), {0, 0, 2, 1});
  EXPECT_EQ(At(target, 1, 0), (Px{200, 100, 0, 255}));
}

}  // namespace
}  // namespace vt::skin
