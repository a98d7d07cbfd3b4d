/*
 * Pins the results of the pixel blending routines to the last bit, because the table, integer and
 * SSE2 groups round differently. A test either takes a routine from a group by slot number,
 * whatever is bound, or calls a bound name such as BlendPixel, which leads to the routine chosen
 * when the library was last started. Those bindings are shared by the whole executable, so the
 * library must be running before a test begins, and a test that rebinds must bind back afterwards.
 * Colours are written with alpha in the high byte, then red, green and blue.
 */
#include "raster/blend.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "raster/startup.h"

namespace vt::raster {
namespace {

// The product is j * i / 255 and the quotient i * 255 / j, of which only the low byte is kept. Row
// 192, column 64 gives 12288 / 255 = 48.19, so 48, and 16320 / 192 = 85.
TEST(BlendTables, ProductAndQuotientRoundToNearestTiesToEven) {
  struct Case {
    int j, i, product, quotient;
  } cases[] = {
      {255, 77, 77, 77},   {128, 255, 128, 252},  // 255 * 255 / 128 = 508.01: low byte 252
      {128, 128, 64, 255}, {2, 1, 0, 128},        // 127.5 -> 128
      {2, 3, 0, 126},      {1, 2, 0, 254},        // 382.5 -> 382, low byte 126; 510 -> 254
      {0, 200, 0, 0},      {192, 64, 48, 85},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProductTable[c.j][c.i], c.product) << c.j << "," << c.i;
    EXPECT_EQ(QuotientTable[c.j][c.i], c.quotient) << c.j << "," << c.i;
  }
  // Row 0 would divide by zero, so its entries are defined as 0.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(QuotientTable[0][i], 0);
}

TEST(BlendTables, AlphaWeightTableIsAlignedWords) {
  ASSERT_NE(AlphaWeightTable, nullptr);
  // SSE2 instructions that expect aligned memory fault on an address that is not a multiple of 16.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(AlphaWeightTable) % 16, 0u);
  EXPECT_EQ(AlphaWeightTable[128][7], 128);
  EXPECT_EQ(AlphaWeightTable[255][0], 255);
}

// Half-transparent red over opaque blue, and the edge weights, in each group.
TEST(BlendGroups, BlendPixelByGroup) {
  // Half red over blue gives red 128 and blue 127 in the table and integer groups, but 128 for
  // both in SSE2. Alpha differs as well: the table result stays opaque, the integer one is 64 +
  // 127 = 191 (BF) and the SSE2 one 192 (C0). At foreground alpha 255 and 0 the three agree.
  struct Case {
    const BlendGroup& group;
    TColor32 f, b, expected;
  } cases[] = {
      {TableBlendGroup(), 0x80FF0000, 0xFF0000FF, 0xFF80007F},
      {IntegerBlendGroup(), 0x80FF0000, 0xFF0000FF, 0xBF80007F},
      {Sse2BlendGroup(), 0x80FF0000, 0xFF0000FF, 0xC0800080},
      {TableBlendGroup(), 0xFFFF0000, 0xFF0000FF, 0xFFFF0000},
      {IntegerBlendGroup(), 0xFFFF0000, 0xFF0000FF, 0xFFFF0000},
      {Sse2BlendGroup(), 0xFFFF0000, 0xFF0000FF, 0xFFFF0000},  // exact, not $FFFE0001
      {TableBlendGroup(), 0x00123456, 0x89ABCDEF, 0x89ABCDEF},
      {IntegerBlendGroup(), 0x00123456, 0x89ABCDEF, 0x89ABCDEF},
      {Sse2BlendGroup(), 0x00123456, 0x89ABCDEF, 0x89ABCDEF},
  };
  for (const Case& c : cases) {
    // Slot 10 returns the colour and slot 11 writes it over the background, so one expected value
    // serves both.
    EXPECT_EQ(c.group.Get<BlendRegRoutine>(10)(c.f, c.b), c.expected) << std::hex << c.f;
    TColor32 d = c.b;
    c.group.Get<BlendMemRoutine>(11)(c.f, d);
    EXPECT_EQ(d, c.expected);
  }
}

// Slot 13 scales the foreground's alpha by w, while slot 7 mixes by w alone: alpha 0x10 at w = 128
// still gives red 128. The mixed alpha is then 8 + 128 = 136 (88) in SSE2 and 8 + 127 = 135 (87)
// in the integer group, while the table group keeps the foreground's 10.
TEST(BlendGroups, WeightedAndCombineByGroup) {
  struct Case {
    const BlendGroup& group;
    int id;
    TColor32 f, b;
    uint32_t w;
    TColor32 expected;
  } cases[] = {
      // master alpha 128 of alpha 255: table weight P[128][255] = 128, SSE2 ((129 * 255) >> 8)
      {TableBlendGroup(), 13, 0xFFFF0000, 0xFF0000FF, 128, 0xFF80007F},
      {Sse2BlendGroup(), 13, 0xFFFF0000, 0xFF0000FF, 128, 0xFF800080},
      {IntegerBlendGroup(), 13, 0xFFFF0000, 0xFF0000FF, 128, 0x0080007F},
      {TableBlendGroup(), 13, 0x80FF0000, 0xFF0000FF, 0, 0xFF0000FF},
      {Sse2BlendGroup(), 13, 0x80FF0000, 0xFF0000FF, 0, 0xFF0000FF},
      {TableBlendGroup(), 7, 0x10FF0000, 0xFF0000FF, 128, 0x1080007F},
      {Sse2BlendGroup(), 7, 0x10FF0000, 0xFF0000FF, 128, 0x88800080},
      {IntegerBlendGroup(), 7, 0x10FF0000, 0xFF0000FF, 128, 0x8780007F},
      {TableBlendGroup(), 7, 0x10FF0000, 0xFF0000FF, 0, 0xFF0000FF},
      {Sse2BlendGroup(), 7, 0x10FF0000, 0xFF0000FF, 0, 0xFF0000FF},
      {IntegerBlendGroup(), 7, 0x10FF0000, 0xFF0000FF, 0, 0xFF0000FF},
      {TableBlendGroup(), 7, 0x10FF0000, 0xFF0000FF, 255, 0x10FF0000},
      {Sse2BlendGroup(), 7, 0x10FF0000, 0xFF0000FF, 255, 0x10FF0000},
      {IntegerBlendGroup(), 7, 0x10FF0000, 0xFF0000FF, 255, 0x10FF0000},
  };
  for (const Case& c : cases) {
    // The id picks the routine type along with the slot, because calling a function through a type
    // other than its own is undefined.
    const TColor32 got = c.id == 13 ? c.group.Get<BlendRegExRoutine>(13)(c.f, c.b, c.w)
                                    : c.group.Get<CombineRegRoutine>(7)(c.f, c.b, c.w);
    EXPECT_EQ(got, c.expected) << "id " << c.id << " w " << c.w << std::hex << " got " << got;
  }
}

// Binding is decided routine by routine: blending comes from the SSE2 group while averaging and
// dividing still come from the table group. The test needs a processor with SSE2.
TEST(BlendBound, OnThisProcessorTheSse2GroupIsBound) {
  EXPECT_EQ(AsRoutine(BlendPixel), Sse2BlendGroup().routines[10]);
  EXPECT_EQ(AsRoutine(CombinePixelRow), Sse2BlendGroup().routines[9]);
  EXPECT_EQ(AsRoutine(Color32Average), TableBlendGroup().routines[18]);
  EXPECT_EQ(AsRoutine(Color32Div), TableBlendGroup().routines[21]);
  // Opaque red merged or blended over blue is red, exactly.
  EXPECT_EQ(BlendPixel(0xFFFF0000, 0xFF0000FF), 0xFFFF0000u);
  EXPECT_EQ(CombinePixel(0xFFFF0000, 0xFF0000FF, 255), 0xFFFF0000u);
  EXPECT_EQ(MergePixel(0xFFFF0000, 0x800000FF), 0xFFFF0000u);
}

TEST(BlendBound, WithoutSse2TheIntegerAndTableGroupsAreBound) {
  EndRasterLibrary();
  // The override goes between the end and the new start, so that the start binds by it. With MMX
  // alone the single-pixel blend is the integer one, but the rows and Color32Max are taken from
  // the tables.
  OverrideCpuFeatures(FeatureBit(kCpuMmx));
  StartRasterLibrary();
  EXPECT_EQ(AsRoutine(BlendPixel), IntegerBlendGroup().routines[10]);
  EXPECT_EQ(AsRoutine(BlendPixelRowWeighted), TableBlendGroup().routines[15]);
  EXPECT_EQ(AsRoutine(CombinePixelRow), TableBlendGroup().routines[9]);
  EXPECT_EQ(AsRoutine(Color32Max), TableBlendGroup().routines[16]);
  EXPECT_EQ(AsRoutine(FinishPixelOps), IntegerBlendGroup().routines[0]);
  EndRasterLibrary();
  // Dropping the override and starting again gives later tests the processor's own bindings back.
  OverrideCpuFeatures(std::nullopt);
  StartRasterLibrary();
  EXPECT_EQ(AsRoutine(BlendPixel), Sse2BlendGroup().routines[10]);
}

// Half red over half blue has alpha 128 + 128 - 64 = 192 (C0). Red's share is 128 / 192, which is
// 170 (AA) of 255, and blue gets the remaining 85 (55).
TEST(Merge, Rule) {
  struct Case {
    TColor32 f, b, expected;
  } cases[] = {
      {0x80FF0000, 0x800000FF, 0xC0AA0055}, {0x00FF0000, 0x800000FF, 0x800000FF},  // Fa = 0: B
      {0x80FF0000, 0x000000FF, 0x80FF0000},                                        // Ba = 0: F
      {0x80FF0000, 0xFF0000FF, 0xFF80007F},  // Ba = 255: blended, opaque
      {0xFF00FF00, 0x40FFFFFF, 0xFF00FF00},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MergePixel(c.f, c.b), c.expected) << std::hex << c.f << " " << c.b;
  }
  // Weighted: the foreground's alpha becomes P[M][Fa].
  EXPECT_EQ(MergePixelWeighted(0xFFFF0000, 0x800000FF, 128), MergePixel(0x80FF0000, 0x800000FF));
  TColor32 d = 0x800000FF;
  MergePixelTo(0x80FF0000, d);
  EXPECT_EQ(d, 0xC0AA0055u);
}

// The operations work on alpha like on the colours. Average drops the half (0x41 and 0x10 give
// 0x28), Add and Sub clamp at 255 and 0, and Modulate shifts by 8, so 255 * 255 gives 254. Div
// divides the second colour by the first: 0x20 over 0x40 gives 127.5, rounded to 128, and 0x80
// over 0 gives 255. Exclusion is a + b - (a * b >> 7), so 255 with 255 leaves 2.
TEST(ChannelOps, Rules) {
  struct Case {
    ChannelOpRoutine* op;
    TColor32 a, b, expected;
  } cases[] = {
      {Color32Max, 0x10203040, 0x40302010, 0x40303040},
      {Color32Min, 0x10203040, 0x40302010, 0x10202010},
      {Color32Average, 0x10203041, 0x40302010, 0x28282828},
      {Color32Add, 0xF0203040, 0x40302010, 0xFF505050},
      {Color32Sub, 0x10203040, 0x40302010, 0x00001030},
      {Color32Div, 0x80FF0040, 0x40808020, 0x8080FF80},
      {Color32Modulate, 0xFF808080, 0xFF804000, 0xFE402000},
      {Color32Difference, 0x10203040, 0x40302010, 0x30101030},
      {Color32Exclusion, 0xFFFF8000, 0xFF80FF40, 0x02808040},
  };
  for (const Case& c : cases) EXPECT_EQ(c.op(c.a, c.b), c.expected) << std::hex << c.a;
  // Scale reduces alpha too (255 * 128 >> 8 = 127), whereas Lighten keeps alpha and clamps the
  // three colours.
  EXPECT_EQ(Color32Scale(0xFF804020, 128), 0x7F402010u);
  EXPECT_EQ(Color32Lighten(0x80102030, -0x18), 0x80000818u);
  EXPECT_EQ(Color32Lighten(0x80F02030, 0x20), 0x80FF4050u);
}

// The source is opaque red, so even one pixel written by mistake would replace the small marker
// values 1 and 2.
TEST(Rows, ZeroOrNegativeCountsLeaveTheDestination) {
  const TColor32 s[2] = {0xFFFF0000, 0xFFFF0000};
  for (int n : {0, -3}) {
    TColor32 d[2] = {1, 2};
    BlendPixelRow(s, d, n);
    BlendPixelRowWeighted(s, d, n, 128);
    MergePixelRow(s, d, n);
    MergePixelRowWeighted(s, d, n, 128);
    CombinePixelRow(s, d, n, 128);
    EXPECT_EQ(d[0], 1u);
    EXPECT_EQ(d[1], 2u);
  }
}

// The SSE2 row loops against the scalar pixel rule, on random colours with every kind of
// alpha, at lengths that leave a remainder.
TEST(Rows, Sse2RowsMatchTheScalarRuleOnRandomInput) {
  const BlendGroup& g = Sse2BlendGroup();
  auto* reg = g.Get<BlendRegRoutine>(10);
  auto* reg_ex = g.Get<BlendRegExRoutine>(13);
  auto* combine = g.Get<CombineRegRoutine>(7);
  // The fixed seed makes a failure repeatable.
  std::mt19937 rng(7);
  // An SSE2 register holds four pixels, so 4 and 64 fill whole registers while 1, 7 and 131 leave
  // one or three pixels over.
  for (int n : {1, 4, 7, 64, 131}) {
    std::vector<TColor32> s(n), d(n);
    for (int i = 0; i < n; ++i) {
      s[i] = rng();
      d[i] = rng();
      // Where both conditions hold, as at 0 and 35, the second wins and the pixel is transparent.
      // The run of length 1 therefore tests a transparent pixel.
      if (i % 5 == 0) s[i] |= 0xFF000000u;
      if (i % 7 == 0) s[i] &= 0x00FFFFFFu;
    }
    for (uint32_t w : {0u, 1u, 77u, 128u, 254u, 255u}) {
      // The rows are changed in place, so each weight starts from fresh copies of d.
      std::vector<TColor32> row = d, weighted = d, combined = d;
      g.Get<BlendLineRoutine>(12)(s.data(), row.data(), n);
      g.Get<BlendLineExRoutine>(15)(s.data(), weighted.data(), n, w);
      g.Get<CombineLineRoutine>(9)(s.data(), combined.data(), n, w);
      for (int i = 0; i < n; ++i) {
        ASSERT_EQ(row[i], reg(s[i], d[i])) << n << " " << i;
        ASSERT_EQ(weighted[i], reg_ex(s[i], d[i], w)) << n << " " << i << " " << w;
        // At weight 0 the row is held to its old contents directly, not to the pixel routine's
        // result.
        ASSERT_EQ(combined[i], w ? combine(s[i], d[i], w) : d[i]) << n << " " << i << " " << w;
      }
    }
  }
}

TEST(Rows, RowFormsMatchTheirPixelForms) {
  std::mt19937 rng(24);
  TColor32 s[64], d[64], e[64];
  // Both destinations start equal, one for the row form and one for the pixel form.
  for (int i = 0; i < 64; ++i) s[i] = rng(), d[i] = e[i] = rng();
  BlendPixelRowWeighted(s, d, 64, 200);
  for (int i = 0; i < 64; ++i) BlendPixelToWeighted(s[i], e[i], 200);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(d[i], e[i]);
  // This second pass runs over the blended results of the first, so the two arrays must still
  // agree going in.
  CombinePixelRow(s, d, 64, 77);
  for (int i = 0; i < 64; ++i) e[i] = CombinePixel(s[i], e[i], 77);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(d[i], e[i]);
}

}  // namespace
}  // namespace vt::raster
