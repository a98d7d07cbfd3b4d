/*
 * Exercises the nearest, draft, linear and kernel resamplers on bitmaps a few pixels wide, with
 * expected values small enough to work out by hand. Stretch tests go through StretchInto or
 * TransferStretched and read back the destination rows, while sampling tests attach a resampler,
 * call BeginSampling and ask for single points. A change of access mode, kernel mode or outer
 * colour is followed by a new BeginSampling before the next sample. The weight tables, kernels,
 * block routines and class lists are also called directly, without drawing.
 */
#include "raster/resamplers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "raster/error.h"
#include "raster_fixture.h"

namespace vt::raster {
namespace {

using test::Indices;
using test::MakeBitmap;
using test::Ramp;
using test::Row;

// Stretches a ramp of `src_w` pixels over a destination of `dst_w` pixels filled with 0xDEAD.
std::vector<int> Stretched(int src_w, int dst_w, TRect src_rect, TRect dst_rect) {
  auto src = Ramp(src_w);
  auto dst = MakeBitmap(dst_w, 1);
  // The marker value shows which destination pixels the stretch never wrote, which the tests with
  // a cut source depend on.
  dst->FillAll(0xDEAD);
  // The clip is the whole destination, so just the part of src_rect outside the source can shorten
  // what is drawn.
  TransferStretched(dst.get(), dst_rect, dst->WholeRect(), src.get(), src_rect, src->Resampler(),
                    dmOpaque, nullptr);
  return Indices(*dst);
}

// Destination column i takes source column floor(i * src_w / dst_w): for 10 -> 4 the products 0,
// 2.5, 5 and 7.5 give 0, 2, 5 and 7. Width 1 is the exception, since the formula would give column
// 0 there instead of 4.
TEST(Nearest, MappingTables) {
  struct Case {
    int src_w, dst_w;
    std::vector<int> expected;
  } cases[] = {
      {4, 10, {0, 0, 0, 1, 1, 2, 2, 2, 3, 3}},
      {10, 4, {0, 2, 5, 7}},
      {3, 7, {0, 0, 0, 1, 1, 2, 2}},
      {10, 1, {4}},  // width 1: the middle column
      {1, 5, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Stretched(c.src_w, c.dst_w, {0, 0, c.src_w, 1}, {0, 0, c.dst_w, 1}), c.expected)
        << c.src_w << " -> " << c.dst_w;
  }
}

// The source alpha of 0x80 must arrive unchanged, so a blend with the destination would fail here
// as surely as a wrong position.
TEST(Nearest, EnlargingOnePixelRepeatsIt) {
  auto src = MakeBitmap(1, 1, {0x80123456});
  auto dst = MakeBitmap(5, 3);
  src->StretchInto(*dst, dst->WholeRect());
  for (int y = 0; y < 3; ++y) EXPECT_EQ(Row(*dst, y), std::vector<TColor32>(5, 0x80123456));
}

// A cut at the left rounds up and a cut at the right rounds down. What remains is then mapped
// afresh: in the third case 4 source pixels fall on 6 columns, and floor(i * 4 / 6) gives 0, 0, 1,
// 2, 2, 3.
TEST(TransferStretched, CutsTheDestinationInProportionToTheSourceCut) {
  constexpr int D = 0xDEAD;
  struct Case {
    int src_w, dst_w;
    TRect src_rect, dst_rect;
    std::vector<int> expected;
  } cases[] = {
      // 2 pixels cut on the left at scale 2: the destination starts ceil(4) = 4 later
      {4, 12, {-2, 0, 4, 1}, {0, 0, 12, 1}, {D, D, D, D, 0, 0, 1, 1, 2, 2, 3, 3}},
      // 1 cut on the left at scale 7/3: ceil(2.33) = 3
      {2, 7, {-1, 0, 2, 1}, {0, 0, 7, 1}, {D, D, D, 0, 0, 1, 1}},
      // 2 cut on the right at scale 1.5: floor(3) = 3 off the right edge
      {4, 9, {0, 0, 6, 1}, {0, 0, 9, 1}, {0, 0, 1, 2, 2, 3, D, D, D}},
      // same size after the cut: a block copy
      {4, 6, {-2, 0, 4, 1}, {0, 0, 6, 1}, {D, D, 0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Stretched(c.src_w, c.dst_w, c.src_rect, c.dst_rect), c.expected);
  }
}

TEST(TransferStretched, MissingBitmapsRaise) {
  auto b = MakeBitmap(2, 2);
  try {
    TransferStretched(nullptr, {0, 0, 1, 1}, {0, 0, 1, 1}, b.get(), {0, 0, 1, 1}, b->Resampler(),
                      dmOpaque, nullptr);
    // Reached when nothing was thrown; FAIL also returns, so the second half runs only after the
    // first call has raised its error.
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Destination bitmap is nil");
  }
  try {
    TransferStretched(b.get(), {0, 0, 1, 1}, {0, 0, 1, 1}, nullptr, {0, 0, 1, 1}, b->Resampler(),
                      dmOpaque, nullptr);
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Source bitmap is nil");
  }
}

// Between BeginMeasure and EndMeasure a stretch reports its rectangle to the callback but writes
// no pixel. The white source would show at (1, 1) if it did.
TEST(TransferStretched, MeasuringOnlyReportsTheArea) {
  auto src = MakeBitmap(1, 1, {0xFFFFFFFF});
  auto dst = MakeBitmap(4, 4);
  std::vector<TRect> areas;
  dst->BeginMeasure([&](TCustomBitmap32*, const TRect& r, uint32_t) { areas.push_back(r); });
  src->StretchInto(*dst, {1, 1, 3, 3});
  dst->EndMeasure();
  EXPECT_EQ(areas, (std::vector<TRect>{{1, 1, 3, 3}}));
  EXPECT_EQ(dst->PixelAt(1, 1), 0xFF000000u);
}

TEST(DrawModes, SameSizeTransfers) {
  struct Case {
    TDrawMode mode;
    uint32_t master;
    TColor32 expected[2];
  } cases[] = {
      {dmOpaque, 255, {0x80FF0000, 0x00000000}},
      {dmBlend, 255, {0xC0800080, 0xFF0000FF}},  // SSE2 rule: alpha blended too
      {dmBlend, 0, {0xFF0000FF, 0xFF0000FF}},    // master alpha 0 draws nothing
      {dmTransparent, 255, {0x80FF0000, 0xFF0000FF}},
      {dmCustom, 77, {0x80FF004D, 0xFF00004D}},
  };
  // Both bitmaps are made anew for each mode, because the draw would otherwise start from the
  // previous mode's result.
  for (const Case& c : cases) {
    auto src = MakeBitmap(2, 1, {0x80FF0000, 0x00000000});
    auto dst = MakeBitmap(2, 1, {0xFF0000FF, 0xFF0000FF});
    src->StoreDrawMode(c.mode);
    src->SetMasterAlpha(c.master);
    // Set for every mode to show that only dmCustom uses it: if dmOpaque called it, the first
    // pixel would become 0x80FF00FF instead of 0x80FF0000.
    src->OnPixelCombine = [](TColor32 f, TColor32& b, uint32_t m) { b = (f & 0xFFFFFF00) | m; };
    if (c.mode == dmCustom) {
      // The callback sees each source pixel and the master alpha.
      src->OnPixelCombine = [](TColor32 f, TColor32& b, uint32_t m) {
        b = ((f ? f : b) & 0xFFFFFF00) | m;
      };
    }
    src->StretchInto(*dst, dst->WholeRect());
    EXPECT_EQ(Row(*dst, 0), std::vector<TColor32>(c.expected, c.expected + 2)) << c.mode;
  }
}

// Weights are whole numbers out of 256, so a sum of 255 or 257 would darken or brighten even a
// plain area. The pairs cover shrinking, enlarging, equal sizes and a single destination pixel.
TEST(Clusters, EverySumIs256ForEveryKernelAndScale) {
  int count = 0;
  const TClass* const* kernels = KernelClasses(count);
  ASSERT_EQ(count, 14);
  for (int k = 0; k < count; ++k) {
    // The cast below is valid because each class in this list creates a TCustomKernel.
    std::unique_ptr<TPersistent> object(kernels[k]->create());
    const auto& kernel = static_cast<const TCustomKernel&>(*object);
    for (auto [src, dst] : {std::pair{10, 3}, {10, 7}, {7, 10}, {3, 17}, {5, 5}, {64, 9}, {2, 1}}) {
      // The source starts at 2, not 0, so the range checks below also prove that positions are
      // absolute columns and not offsets into the source range.
      const TMappingTable table = BuildClusterTable(2, 2 + src, 0, dst, 0, dst, kernel);
      ASSERT_EQ(static_cast<int>(table.size()), dst);
      for (const TCluster& c : table) {
        int sum = 0;
        for (const TPointRec& p : c) {
          sum += p.Weight;
          EXPECT_GE(p.Pos, 2);
          EXPECT_LT(p.Pos, 2 + src);
        }
        EXPECT_EQ(sum, 256) << kernel.ClassName() << " " << src << " -> " << dst;
      }
    }
  }
}

// An empty source gives an empty table, so callers must not index it by destination column. A
// source of one pixel gives one full-weight point per column, and the clip 1 to 3 leaves two of
// the four columns.
TEST(Clusters, SmallSources) {
  TBoxKernel box;
  EXPECT_TRUE(BuildClusterTable(3, 3, 0, 4, 0, 4, box).empty());
  const TMappingTable one = BuildClusterTable(3, 4, 0, 4, 1, 3, box);
  ASSERT_EQ(one.size(), 2u);
  EXPECT_EQ(one[0].size(), 1u);
  EXPECT_EQ(one[0][0].Pos, 3);
  EXPECT_EQ(one[0][0].Weight, 256);
}

TEST(Kernels, Values) {
  TCubicKernel cubic;
  THermiteKernel hermite;
  // The reference member binds to temporaries in the table below. Brace initialisation of an
  // aggregate keeps them alive as long as the array; giving Case a constructor would leave the
  // references dangling.
  struct Case {
    const TCustomKernel& kernel;
    float x, expected;
  } cases[] = {
      {TBoxKernel(), 0.5f, 1},
      {TBoxKernel(), 0.6f, 0},
      {TLinearKernel(), -0.25f, 0.75f},
      {TCosineKernel(), 0.5f, 0.5f},
      {TSplineKernel(), 0, 2 / 3.0f},
      {TSplineKernel(), 1, 1 / 6.0f},
      {TMitchellKernel(), 0, 16 / 18.0f},
      {TMitchellKernel(), 1, 1 / 18.0f},
      {cubic, 0, 1},
      {cubic, 1.5f, -0.0625f},
      {hermite, 0, 1},
      {hermite, 0.5f, 0.5625f},
      {TSinshKernel(), 0, 1},
      {TLanczosKernel(), 0, 1},
      {TLanczosKernel(), 3, 0},
      {TLanczosKernel(), 1, 0},
      {THannKernel(), 1.5f, -0.5f * 0.21220659f},  // window 0.5, sinc(1.5) = -2/(3 pi)
      {TGaussianKernel(), 0, 1},
      {TAlbrechtKernel(), 0, 1},
      {TBlackmanKernel(), 0, 1},
      {THammingKernel(), 0, 1},
  };
  // The tolerance allows for float rounding. The cubic value at 1.5 implies a default coefficient
  // of -0.5, since its outer piece is coeff * (3.375 - 11.25 + 12 - 4), or coeff * 0.125.
  for (const Case& c : cases) {
    EXPECT_NEAR(c.kernel.Evaluate(c.x), c.expected, 2e-6) << c.kernel.ClassName() << " " << c.x;
  }
  // Box weights are never negative, so an average stays within the range of its inputs. Lanczos
  // has negative lobes and can overshoot 0 to 255, hence the clamp.
  EXPECT_FALSE(TBoxKernel().ClampsResult());
  EXPECT_TRUE(TLanczosKernel().ClampsResult());
}

// Two rules meet here: a value beyond a limit is pulled to that limit, as 20 terms become 11,
// while a zero or negative divisor is dropped and the old value stays.
TEST(Kernels, SettersClampAndIgnoreDivisorsOfZeroOrBelow) {
  TAlbrechtKernel albrecht;
  albrecht.SetTerms(20);
  EXPECT_EQ(albrecht.Terms(), 11);
  albrecht.SetTerms(0);
  EXPECT_EQ(albrecht.Terms(), 2);
  TGaussianKernel gauss;
  for (double v : {0.0, -1.0}) {
    gauss.SetSigma(v);
    EXPECT_EQ(gauss.Sigma(), 1.33);
  }
  TLanczosKernel lanczos;
  lanczos.SetWidth(20);
  EXPECT_EQ(lanczos.Width(), 16);
  // The width is still 16 from the call before, which shows that a refused value restores no
  // default.
  for (double v : {0.0, -2.0}) {
    lanczos.SetWidth(v);
    EXPECT_EQ(lanczos.Width(), 16);
  }
  TSinshKernel sinsh;
  sinsh.SetWidth(0);
  sinsh.SetCoeff(0);
  EXPECT_EQ(sinsh.Width(), 3);
  EXPECT_EQ(sinsh.Coeff(), 0.5);
  TKernelResampler resampler;
  resampler.SetTableSize(1);
  EXPECT_EQ(resampler.TableSize(), 2);
  resampler.SetTableSize(0);
  resampler.SetTableSize(-4);
  EXPECT_EQ(resampler.TableSize(), 2);
}

TEST(Kernels, AssignCopiesParameters) {
  TCubicKernel a, b;
  // Differs from the default of -0.5, so an Assign that copied nothing would be noticed.
  a.SetCoeff(-0.75);
  b.Assign(&a);
  EXPECT_EQ(b.Coeff(), -0.75);
  TAlbrechtKernel c, d;
  c.SetTerms(4);
  d.Assign(&c);
  EXPECT_EQ(d.Terms(), 4);
}

// No kernel is chosen, so this rests on the default one. Each destination pixel averages two
// source pixels: (0x10 + 0x30) / 2 = 0x20.
TEST(KernelResampler, BoxHalvingAveragesPairs) {
  auto src = MakeBitmap(4, 1, {0xFF000000, 0xFF020202, 0xFF101010, 0xFF303030});
  auto dst = MakeBitmap(2, 1);
  src->SetResamplerClassName("TKernelResampler");
  // Stops the test if the name was not taken up, before the pixels are judged against another
  // resampler.
  ASSERT_EQ(src->ResamplerClassName(), "TKernelResampler");
  src->StretchInto(*dst, dst->WholeRect());
  EXPECT_EQ(Row(*dst, 0), (std::vector<TColor32>{0xFF010101, 0xFF202020}));
}

// At a whole coordinate the centre pixel carries all the weight, so the direct and both table
// modes must agree exactly.
TEST(KernelResampler, SamplesByKernelMode) {
  auto src = MakeBitmap(3, 3, {1, 2, 3, 4, 0xFF405060, 6, 7, 8, 9});
  src->SetOuterColor(0x11223344);
  auto* r = new TKernelResampler;
  r->AttachTo(*src);
  for (TKernelMode mode : {kmDynamic, kmTableNearest, kmTableLinear}) {
    r->SetKernelMode(mode);
    r->BeginSampling();
    EXPECT_EQ(r->SampleAtFloat(1, 1), 0xFF405060u) << mode;
    EXPECT_EQ(r->SampleAtFloat(7, 1), 0x11223344u) << mode;  // outside: the outer colour
    r->EndSampling();
  }
  // With a transparent edge, a point far outside gives zero and no longer the outer colour.
  r->SetPixelAccessMode(pamTransparentEdge);
  r->BeginSampling();
  EXPECT_EQ(r->SampleAtFloat(-3, 1), 0u);
  r->EndSampling();
}

TEST(KernelResampler, TapsCutOffBySafeAccessTakeTheOuterColour) {
  auto src = MakeBitmap(3, 3, {});
  src->FillAll(0xFFFFFFFF);
  src->SetOuterColor(0xFF000000);
  auto* r = new TKernelResampler;
  r->AttachTo(*src);
  r->SetKernelClassName("TLinearKernel");
  r->BeginSampling();
  // The taps lie at columns -1 and 0 with half the weight each, so 255 / 2 is cut to 0x7F; alpha
  // stays full because the outer colour is opaque.
  EXPECT_EQ(r->SampleAtFloat(-0.5f, 1), 0xFF7F7F7Fu);  // half white, half the outer black
  EXPECT_EQ(r->SampleAtFloat(0.5f, 1), 0xFFFFFFFFu);
  r->EndSampling();
  src->SetOuterColor(0x00000000);  // a transparent outer colour adds nothing
  r->BeginSampling();
  // Only alpha is halved. The colour stays white because a fully transparent tap must not darken
  // it.
  EXPECT_EQ(r->SampleAtFloat(-0.5f, 1), 0x7FFFFFFFu);
  r->EndSampling();
}

TEST(LinearResampler, SamplesByAccessMode) {
  auto src = MakeBitmap(2, 2, {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF});
  src->SetOuterColor(0x12345678);
  auto* r = new TLinearResampler;
  r->AttachTo(*src);
  r->BeginSampling();
  // PixelAtFloat takes 16.16 fixed point, where 0x8000 is one half.
  EXPECT_EQ(r->SampleAtFloat(0.5f, 0), src->PixelAtFloat(0x8000, 0));
  EXPECT_EQ(r->SampleAtFloat(-3, 0), 0x12345678u);
  r->SetPixelAccessMode(pamTransparentEdge);
  r->BeginSampling();
  EXPECT_EQ(r->SampleAtFloat(-3, 0), 0u);
  EXPECT_EQ(r->SampleAtFloat(0.5f, 0), src->PixelAtFloat(0x8000, 0));
  // Half a pixel left of the edge: the edge pixel mixed with its own transparent copy.
  EXPECT_EQ(r->SampleAtFloat(-0.5f, 0) >> 24, 0x63u);
  r->SetPixelAccessMode(pamWrap);
  src->SetWrapMode(wmRepeat);
  r->BeginSampling();
  // Column 2 wraps to column 0, so white mixes with black. The left neighbour weighs 156 of 255
  // (0x9C) and the right one 99 (0x63), the same split as at the transparent edge above.
  EXPECT_EQ(r->SampleAtFloat(1.5f, 0), 0xFF9C9C9Cu);
}

// Destination centres map to source positions -0.25, 0.25, 0.75 and 1.25. The outer two hold the
// edge pixel; the inner two give 255 / 4 and 255 * 3 / 4, rounded to 0x40 and 0xBF.
TEST(LinearResampler, UpsamplesThroughInterpolateQuad) {
  auto src = MakeBitmap(2, 2, {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF});
  auto dst = MakeBitmap(4, 4);
  src->SetResamplerClassName("TLinearResampler");
  src->StretchInto(*dst, dst->WholeRect());
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(Row(*dst, y),
              (std::vector<TColor32>{0xFF000000, 0xFF404040, 0xFFBFBFBF, 0xFFFFFFFF}));
  }
}

// Each destination pixel averages a 2 x 2 block and drops the fraction: the last blue sum is 0x61,
// or 97, and 97 / 4 gives 24, which is 0x18.
TEST(DraftResampler, AveragesBlocks) {
  auto src = MakeBitmap(4, 2,
                        {0xFF000000, 0xFF040404, 0xFF101010, 0xFF101010,  //
                         0xFF080808, 0xFF0C0C0C, 0xFF202020, 0xFF202021});
  auto dst = MakeBitmap(2, 1);
  src->SetResamplerClassName("TDraftResampler");
  src->StretchInto(*dst, dst->WholeRect());
  EXPECT_EQ(Row(*dst, 0), (std::vector<TColor32>{0xFF060606, 0xFF181818}));
}

// The 3 x 3 source rectangle exceeds the 2 x 2 bitmap. The nearest resampler swallows that error,
// and the destination keeps its opaque black.
TEST(Nearest, AFailedStretchDrawsNothingAndRaisesNothing) {
  auto src = MakeBitmap(2, 2, {1, 2, 3, 4});
  auto dst = MakeBitmap(4, 4);
  src->Resampler().ResampleRect(*dst, {0, 0, 4, 4}, {0, 0, 4, 4}, *src, {0, 0, 3, 3}, dmOpaque,
                                nullptr);
  EXPECT_EQ(Row(*dst, 0), std::vector<TColor32>(4, 0xFF000000));
}

TEST(NearestSampling, AccessModes) {
  auto src = MakeBitmap(2, 2, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004});
  src->SetOuterColor(0x12345678);
  TCustomResampler& r = src->Resampler();
  r.BeginSampling();
  EXPECT_EQ(r.SampleAtInt(5, 0), 0x12345678u);
  EXPECT_EQ(r.SampleAtFixed(0x8000, 0x8000), 0xFF000001u);  // a half rounds down
  EXPECT_EQ(r.SampleAtFixed(0x8001, 0), 0xFF000002u);
  src->SetWrapMode(wmRepeat);
  r.SetPixelAccessMode(pamWrap);
  r.BeginSampling();
  // Both coordinates wrap modulo 2, so (3, 2) reads pixel (1, 0).
  EXPECT_EQ(r.SampleAtInt(3, 2), 0xFF000002u);
  r.SetPixelAccessMode(pamTransparentEdge);
  r.BeginSampling();
  // One pixel outside, the nearest edge pixel comes back with its colour kept and its alpha
  // zeroed.
  EXPECT_EQ(r.SampleAtInt(-1, 1), 0x00000003u);
  EXPECT_EQ(r.SampleAtFloat(1.2f, 0.7f), 0xFF000004u);
  EXPECT_TRUE(r.HasSampleBounds());
  // The 2 x 2 bitmap grows by one pixel on each side to make room for that transparent edge.
  EXPECT_EQ(r.SampleBounds(), (TFloatRect{-1, -1, 3, 3}));
}

// Positions are checked as well as counts, so a registration that moves is caught even if the
// number of classes stays the same.
TEST(ClassLists, RegisteredInOrder) {
  ASSERT_EQ(ResamplerList().Count(), 4);
  EXPECT_EQ(ResamplerList()[0]->name, std::string("TNearestResampler"));
  EXPECT_EQ(ResamplerList()[3]->name, std::string("TKernelResampler"));
  ASSERT_EQ(KernelList().Count(), 14);
  EXPECT_EQ(KernelList()[6]->name, std::string("TAlbrechtKernel"));
  EXPECT_EQ(KernelList()[13]->name, std::string("THermiteKernel"));
}

TEST(KernelResampler, KernelByClassNameAndAssign) {
  TKernelResampler a, b;
  a.SetKernelClassName("TCubicKernel");
  static_cast<TCubicKernel&>(a.Kernel()).SetCoeff(-1);
  a.SetKernelMode(kmTableLinear);
  a.SetTableSize(64);
  // An unknown name leaves the present kernel in place with its settings. The coefficient of -1
  // that reaches b shows that no fresh cubic kernel replaced it.
  a.SetKernelClassName("TNoSuchKernel");
  EXPECT_EQ(a.KernelClassName(), "TCubicKernel");
  b.Assign(&a);
  EXPECT_EQ(b.KernelClassName(), "TCubicKernel");
  EXPECT_EQ(static_cast<TCubicKernel&>(b.Kernel()).Coeff(), -1);
  EXPECT_EQ(b.KernelMode(), kmTableLinear);
  EXPECT_EQ(b.TableSize(), 64);
}

TEST(BoundResamplerRoutines, AverageBlockAndInterpolateQuad) {
  const TColor32 block[4] = {0xFF000000, 0xFF040404, 0x01101010, 0x03101011};
  // The last argument is the row stride in bytes, 8 for two pixels. Alpha is averaged like the
  // colours: (255 + 255 + 1 + 3) / 4 = 128, cut from 128.5.
  EXPECT_EQ(AverageBlock(2, 2, block, 8), 0x80090909u);
  EXPECT_EQ(AverageBlock(3, 1, block, 12), 0xAA060606u);
  // Weights count towards the left column and the upper row. 300 acts as 255; wrapped to 44 it
  // would mix in block[3].
  EXPECT_EQ(InterpolateQuad(300, 0, block, block + 2), 0x01101010u);
  EXPECT_EQ(InterpolateQuad(255, 255, block, block + 2), 0xFF000000u);
}

}  // namespace
}  // namespace vt::raster
