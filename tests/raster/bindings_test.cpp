/*
 * Checks the layer that picks processor-specific routines at run time, and the integer helpers
 * that go through it. Processor features are decoded from raw identification values, registries
 * hold variants with their required features, and binding writes the chosen routine into a
 * function pointer. The later tests cover wrapping, fixed point, fills and overlapping moves, with
 * inputs chosen at the edges of their ranges.
 */
#include "raster/bindings.h"

#include <gtest/gtest.h>

#include <vector>

#include "raster/cpu_features.h"
#include "raster/low_level.h"
#include "raster/startup.h"

namespace vt::raster {
namespace {

// These three differ in their return value, so calling the bound pointer reveals which variant was
// chosen.
int One() {
  return 1;
}
int Two() {
  return 2;
}
int Three() {
  return 3;
}

constexpr CpuFeatureSet kSse2 = FeatureBit(kCpuSse2);
constexpr CpuFeatureSet kMmx = FeatureBit(kCpuMmx);

// All bits set must still decode to nothing when the instruction or the extended leaf is missing.
// The family sits in bits 8 to 11, so 0x600 is family 6. The SSE bit also brings in the extended
// MMX feature, which other processors report through extended bit 22.
TEST(CpuFeatures, DecodesTheIdentificationLeaves) {
  struct Case {
    CpuIdLeaves leaves;
    CpuFeatureSet expected;
  } cases[] = {
      {{false, 0x600, ~0u, 0x80000008u, ~0u}, 0},  // no identification instruction
      {{true, 0x400, ~0u, 0, 0}, 0},               // family 4
      {{true, 0x500, 1u << 23, 0, 0}, kMmx},
      {{true, 0x600, (1u << 25) | (1u << 26), 0, 0},
       FeatureBit(kCpuExMmx) | FeatureBit(kCpuSse) | kSse2},
      {{true, 0x600, 0, 0x80000001u, (1u << 22) | (1u << 31) | (1u << 30)},
       FeatureBit(kCpuExMmx) | FeatureBit(kCpu3dNow) | FeatureBit(kCpuEx3dNow)},
      {{true, 0x600, 0, 0x80000000u, ~0u}, 0},  // extended leaves absent
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeCpuFeatures(c.leaves), c.expected);
}

TEST(CpuFeatures, ThisProcessorHasSse2) {
  EXPECT_TRUE(HasCpuFeature(kCpuSse2));
  EXPECT_TRUE(HasCpuFeature(kCpuMmx));
}

TEST(FunctionRegistry, TheLatestQualifyingVariantIsBound) {
  TFunctionRegistry r("test");
  int (*bound)() = nullptr;
  r.BindVariable(7, &bound);
  r.AddVariant(7, One);
  r.AddVariant(7, Two);
  r.AddVariant(7, Three, kSse2);
  r.AddVariant(8, One);

  // With SSE2 available the third variant qualifies and is also the latest one added.
  r.BindAll([](const TImplementation& i) { return PriorityFor(i, kSse2 | kMmx); });
  EXPECT_EQ(bound(), 3);
  // Without SSE2 the third variant drops out. The first two need no feature, so the later of them
  // wins.
  r.BindAll([](const TImplementation& i) { return PriorityFor(i, kMmx); });
  EXPECT_EQ(bound(), 2);
  EXPECT_EQ(r.SelectVariant(9), nullptr);
  r.ClearAll();
  EXPECT_TRUE(r.Implementations().empty());
}

TEST(StartUp, CreatesTheRegistriesInOrderOnce) {
  StartRasterLibrary();
  std::vector<std::string> names;
  for (const auto& r : Registries()) names.push_back(r->Name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"RB32_LowLevel bindings", "RB32_Blend bindings",
                                      "RB32_Filters bindings", "RB32_Transforms bindings",
                                      "RB32_Resamplers bindings", "RB32_MicroTiles bindings"}));
  // Ending the library keeps the registries, so pointers bound from them stay usable.
  EndRasterLibrary();
  EXPECT_TRUE(RasterLibraryStarted());
  EXPECT_EQ(Registries().size(), names.size());
}

// Both ends of a range belong to it. Wrapping 23 into 5..9 works on a length of 5: 23 - 5 = 18, 18
// mod 5 = 3, and 5 + 3 = 8. Mirroring repeats the edge value, so in 0..9 the value 10 gives 9, 11
// gives 8 and 20 gives 0.
TEST(LowLevel, ClampWrapAndMirror) {
  struct Case {
    WrapRoutine routine;
    int value, min, max, expected;
  } cases[] = {
      {ClampInt, 12, 0, 9, 9},
      {ClampInt, -3, 0, 9, 0},
      {ClampInt, 4, 0, 9, 4},
      {WrapInt, -1, 0, 9, 9},
      {WrapInt, 10, 0, 9, 0},
      {WrapInt, -11, 0, 9, 9},
      {WrapInt, 23, 5, 9, 8},
      {MirrorInt, 10, 0, 9, 9},
      {MirrorInt, 11, 0, 9, 8},
      {MirrorInt, -1, 0, 9, 0},
      {MirrorInt, 20, 0, 9, 0},
      {WrapPowerOfTwo, 260, 0, 255, 4},
      {WrapPowerOfTwo, -1, 0, 255, 255},
      {MirrorPowerOfTwo, 256, 0, 255, 255},
      {MirrorPowerOfTwo, 257, 0, 255, 254},
      {MirrorPowerOfTwo, 3, 0, 255, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.routine(c.value, c.min, c.max), c.expected)
        << c.value << " in " << c.min << ".." << c.max;
  }
}

TEST(LowLevel, WrapRoutineForRangeTakesPowerOfTwoFormsOnlyWhereTheyFit) {
  EXPECT_EQ(WrapRoutineForRange(wmRepeat, 0, 255), &WrapPowerOfTwo);
  EXPECT_EQ(WrapRoutineForRange(wmMirror, 0, 255), &MirrorPowerOfTwo);
  EXPECT_EQ(WrapRoutineForRange(wmRepeat, 0, 254), &WrapInt);
  // This range also holds 256 values, but it doesn't start at zero, so masking would give wrong
  // results.
  EXPECT_EQ(WrapRoutineForRange(wmRepeat, -1, 254), &WrapInt);
  EXPECT_EQ(WrapRoutineForRange(wmClamp, 0, 255), &ClampInt);
  EXPECT_EQ(WrapRoutineFor(wmMirror), &MirrorInt);
}

// Values carry 16 fraction bits, so 0x18000 is 1.5 and -0x8000 is -0.5, which rounds down to -1.
TEST(LowLevel, FixedPoint) {
  EXPECT_EQ(FixedToIntNearest(0x18000), 1);  // a half rounds down
  EXPECT_EQ(FixedToIntNearest(0x18001), 2);
  EXPECT_EQ(FixedToIntDown(-0x8000), -1);
  EXPECT_EQ(FixedToIntUp(0x10001), 2);
  EXPECT_EQ(FixedProduct(Fixed(3), 0x8000), 0x18000);
  EXPECT_EQ(FixedQuotient(Fixed(3), Fixed(2)), 0x18000);
  EXPECT_EQ(Fixed(-2), -0x20000);
}

TEST(LowLevel, EveryFillVariantWritesExactlyTheCount) {
  const TFunctionRegistry& r = *Registries()[0];
  ASSERT_EQ(r.Implementations().size(), 4u);
  for (const TImplementation& impl : r.Implementations()) {
    auto* fill = reinterpret_cast<FillColorsRoutine*>(impl.routine);
    for (int count : {0, 1, 2, 5, 8, 9}) {
      // Filling starts at the second of twelve elements, which leaves guard values on both sides.
      // With a count of 9, elements 1 to 9 change while 0, 10 and 11 must keep their 7.
      std::vector<TColor32> v(12, 7);
      fill(v.data() + 1, count, 0xAABBCCDD);
      for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(v[i], i >= 1 && i <= count ? 0xAABBCCDDu : 7u) << count << " " << i;
      }
    }
  }
  // The bound routine is the last of the four registered, so this check needs a processor that
  // qualifies for it.
  EXPECT_EQ(reinterpret_cast<Routine>(FillColors), r.Implementations()[3].routine);
}

TEST(LowLevel, MoveColorsAllowsOverlap) {
  std::vector<TColor32> v{1, 2, 3, 4, 5};
  // Source and target overlap by two elements. A plain forward copy would smear the first value
  // and give 1, 1, 1, 1, 5.
  MoveColors(v.data(), v.data() + 1, 3);
  EXPECT_EQ(v, (std::vector<TColor32>{1, 1, 2, 3, 5}));
}

TEST(LowLevel, PerfTimerCountsForward) {
  TPerfTimer t;
  StartTimer(t);
  // Zero is allowed because both readings can fall within the same tick.
  EXPECT_GE(t.ReadMicroseconds(), 0);
  EXPECT_GT(t.Frequency, 0);
  ASSERT_NE(GlobalPerfTimer(), nullptr);
  EXPECT_GT(SystemTickCount(), 0u);
}

#ifndef NDEBUG
// Limited to debug builds, where assertions are active. The range 5..4 has length zero, which
// would otherwise become a divisor.
TEST(LowLevelDeathTest, EmptyRangesAndZeroDivisorsAssert) {
  EXPECT_DEATH(WrapInt(3, 5, 4), "");
  EXPECT_DEATH(MirrorInt(3, 5, 2), "");
  EXPECT_DEATH(FixedQuotient(1, 0), "");
}
#endif

}  // namespace
}  // namespace vt::raster
