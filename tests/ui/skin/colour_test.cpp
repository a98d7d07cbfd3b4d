/*
 * Checks the colour arithmetic of the skin images: conversion between RGB and HSL, tinting, alpha
 * scaling and greyscale. The same rules are tried on single colours, on PNG images and on 32-bit
 * bitmaps, the last of which are changed in place. The expected values pin down rounding, since
 * one pass rounds ties to even while another truncates. Out-of-range input is expected to give
 * black, no image or no change, depending on the function.
 */
#include <gtest/gtest.h>

#include "platform/gdi/color.h"
#include "ui/skin/hsl.h"
#include "ui/skin/png_imaging.h"
#include "ui/skin/skin_images.h"

namespace vt::skin {
namespace {

using test::At;
using test::Px;

// Arguments come as lightness, saturation, hue. A pure hue is first pulled toward 128 by the
// saturation, then toward black or white by the lightness, and each stage rounds before the next.
// For {75, 50, 0} red goes 255, 192, 224 and the other two go 0, 64, 160; without the rounding in
// between red would be 223. Hue 360 is outside the range and gives black instead of wrapping to 0.
TEST(Hsl, ConvertsByTheSectorTableWithTiesToEven) {
  const struct {
    double l, s, h;
    Rgb rgb;
  } cases[] = {
      {50, 100, 0, {255, 0, 0}},      {25, 100, 0, {128, 0, 0}},  // 127.5 goes to the even 128
      {50, 100, 30, {255, 128, 0}},   {50, 100, 90, {128, 255, 0}},  {50, 100, 150, {0, 255, 128}},
      {50, 100, 210, {0, 128, 255}},  {50, 100, 270, {128, 0, 255}}, {50, 100, 330, {255, 0, 128}},
      {50, 0, 200, {128, 128, 128}},  // no saturation pulls toward 128
      {75, 50, 0, {224, 160, 160}},   // 191.5, 223.5 and 159.5 go to the even neighbour
      {50, 100, 2, {255, 8, 0}},      // 8.5 goes down to 8
      {100, 100, 0, {255, 255, 255}}, {50, 100, 360, {0, 0, 0}},     {50, 101, 0, {0, 0, 0}},
      {-1, 100, 0, {0, 0, 0}},        {50, 100, -0.5, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    const Rgb got = HslToRgb(c.l, c.s, c.h);
    EXPECT_EQ(got, c.rgb) << c.l << " " << c.s << " " << c.h << " -> " << int(got.r) << ","
                          << int(got.g) << "," << int(got.b);
  }
}

// Lightness is (max + min) / 2 as a percentage of 255, so 128 gives about 50.2. A grey has no
// spread between its channels, and its hue and saturation come out as 0. For magenta the red
// sector gives -60, which is wrapped to 300.
TEST(Hsl, ReadsLightnessSaturationAndHue) {
  const struct {
    uint8_t r, g, b;
    double l, s, h;
  } cases[] = {
      {255, 0, 0, 50, 100, 0},
      {0, 255, 0, 50, 100, 120},
      {0, 0, 255, 50, 100, 240},
      {255, 0, 255, 50, 100, 300},
      {128, 128, 128, 100 * 128 / 255.0, 0, 0},
      {255, 255, 0, 50, 100, 60},  // ties go to red
  };
  for (const auto& c : cases) {
    const Hsl hsl = RgbToHsl(c.r, c.g, c.b);
    EXPECT_DOUBLE_EQ(hsl.l, c.l);
    EXPECT_DOUBLE_EQ(hsl.s, c.s);
    EXPECT_DOUBLE_EQ(hsl.h, c.h);
  }
}

// The pixel's lightness is (200 + 55) / 2 / 255 = 50%. A grey or black tint has no saturation, so
// both give the same mid grey; how dark the tint is plays no part.
TEST(Tint, TakesHueAndSaturationAndKeepsLightness) {
  // (200, 55, 100) has lightness 50.
  const struct {
    uint32_t tint;
    Rgb want;
  } cases[] = {
      {gdi::MakeRgb(255, 0, 0), {255, 0, 0}},
      {gdi::MakeRgb(90, 90, 90), {128, 128, 128}},
      {gdi::MakeRgb(0, 0, 0), {128, 128, 128}},
      {gdi::MakeRgb(0, 0, 255), {0, 0, 255}},
  };
  for (const auto& c : cases) EXPECT_EQ(Tint(c.tint).Apply(200, 55, 100), c.want) << c.tint;
}

// Alpha becomes 200 * 128 / 255 = 100.39, cut to 100, while the tint changes the colour alone. A
// refused opacity returns null, yet the source has by then been given its alpha channel.
TEST(CopyPngTinted, TintsAndScalesAlphaOrRejectsABadOpacity) {
  auto png = test::Solid(2, 1, {200, 55, 100, 200});
  PngPtr copy = CopyPngTinted(png.get(), gdi::MakeRgb(0, 0, 255), 128);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(At(*copy, 1, 0), (Px{0, 0, 255, 100}));
  copy = CopyPngTinted(png.get(), kNoTintColor, 255);
  EXPECT_EQ(At(*copy, 0, 0), (Px{200, 55, 100, 200}));

  auto opaque = test::Unique(2, 1, /*alpha=*/false);
  EXPECT_EQ(CopyPngTinted(opaque.get(), kNoTintColor, 256), nullptr);
  EXPECT_EQ(CopyPngTinted(opaque.get(), kNoTintColor, -1), nullptr);
  EXPECT_EQ(opaque->ColorType(), classlib::COLOR_RGBALPHA);  // alpha is ensured first
  EXPECT_EQ(CopyPngTinted(nullptr, kNoTintColor, 255), nullptr);
}

// ScalePngAlpha multiplies the alpha that is there, whereas SetPngAlpha replaces it and first
// gives an opaque image an alpha channel. A solid image has the alpha format even when it is fully
// opaque.
TEST(PngAlpha, ScalesSetsAndMakesSolidImages) {
  auto png = test::Solid(1, 1, {1, 2, 3, 255});
  ScalePngAlpha(png.get(), 300);  // outside a byte: nothing
  EXPECT_EQ(At(*png, 0, 0).a, 255);
  ScalePngAlpha(png.get(), 128);
  EXPECT_EQ(At(*png, 0, 0).a, 128);
  auto opaque = test::Unique(1, 1, /*alpha=*/false);
  SetPngAlpha(opaque.get(), 7);
  EXPECT_EQ(At(*opaque, 0, 0).a, 7);

  PngPtr solid = CreateSolidPng(2, 2, gdi::MakeRgb(10, 20, 30), 255);
  EXPECT_EQ(solid->ColorType(), classlib::COLOR_RGBALPHA);
  EXPECT_EQ(At(*solid, 1, 1), (Px{10, 20, 30, 255}));
  solid = CreateSolidPng(1, 1, gdi::MakeRgb(10, 20, 30), 40);
  EXPECT_EQ(At(*solid, 0, 0), (Px{10, 20, 30, 40}));
}

// The weighted sum is truncated, not rounded, so a single unit of red gives 0. Equal channels do
// not always survive: 7 drops to 6 while 255 stays. Alpha is set to 255 whatever it was before.
TEST(GrayscaleBitmap, TruncatesTheExtendedPrecisionSum) {
  const struct {
    Px in;
    int gray;
  } cases[] = {
      {{7, 7, 7, 0}, 6},  // the sum lands just below 7
      {{255, 255, 255, 9}, 255}, {{100, 150, 200, 0}, 140}, {{1, 0, 0, 0}, 0}, {{0, 0, 10, 0}, 1},
  };
  TBitmap bitmap(std::size(cases), 1);
  for (size_t i = 0; i < std::size(cases); ++i) test::Set(bitmap, i, 0, cases[i].in);
  GrayscaleBitmap(&bitmap);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const int g = cases[i].gray;
    EXPECT_EQ(At(bitmap, i, 0), (Px{g, g, g, 255})) << cases[i].in;
  }
}

// The grey area runs from the border to the size minus the border: 1 to 4 across and 1 to 3 down
// in the first case. Pixels outside it keep their alpha of 0 as well as their colour, so a pass
// that touched them would be noticed.
TEST(GrayscaleBitmapInner, GraysOnlyInsideTheBorder) {
  const struct {
    int w, h, border;
    int x0, y0, x1, y1;  // the grey pixels; x1 == x0 for none
  } cases[] = {
      {5, 4, 1, 1, 1, 4, 3},
      {4, 3, 2, 0, 0, 0, 0},   // height - border - 1 < border
      {3, 3, -1, 0, 0, 3, 3},  // a negative border stays inside the bitmap
  };
  for (const auto& c : cases) {
    TBitmap bitmap(c.w, c.h);
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) test::Set(bitmap, x, y, {100, 150, 200, 0});
    }
    GrayscaleBitmapInner(&bitmap, c.border);
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) {
        const bool inner = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
        EXPECT_EQ(At(bitmap, x, y), (inner ? Px{140, 140, 140, 255} : Px{100, 150, 200, 0}))
            << c.border << ": " << x << "," << y;
      }
    }
  }
}

// The steps build on each other in one bitmap. An opacity of 254 turns alpha 255 into 254 and
// alpha 1 into 0, but the tinted colour stays under the zero alpha, which is why making the bitmap
// opaque brings red back.
TEST(BitmapPasses, TintOpacityOpaqueAndClear) {
  TBitmap bitmap(2, 1);
  test::Set(bitmap, 0, 0, {200, 55, 100, 255});
  test::Set(bitmap, 1, 0, {200, 55, 100, 1});
  TintBitmap(&bitmap, gdi::MakeRgb(255, 0, 0), 254);
  EXPECT_EQ(At(bitmap, 0, 0), (Px{255, 0, 0, 254}));
  EXPECT_EQ(At(bitmap, 1, 0), (Px{255, 0, 0, 0}));
  TintBitmap(&bitmap, kNoTintColor, 256);  // outside a byte: nothing
  EXPECT_EQ(At(bitmap, 0, 0), (Px{255, 0, 0, 254}));
  SetBitmapAlphaOpaque(&bitmap);
  EXPECT_EQ(At(bitmap, 1, 0), (Px{255, 0, 0, 255}));
  ClearBitmap32(&bitmap);
  EXPECT_EQ(At(bitmap, 0, 0), (Px{0, 0, 0, 0}));
}

}  // namespace
}  // namespace vt::skin
