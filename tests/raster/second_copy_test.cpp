// The second copy of the library, compiled from the same sources into its own namespace.
#define VT_RASTER_NS raster_lumo
// Both macros must stand above the library headers, which would otherwise declare the names
// outside raster_lumo, where this test looks for them.
#define VT_RASTER_SECOND_COPY 1

#include <gtest/gtest.h>

#include "first_copy_probe.h"
#include "raster/bindings.h"
#include "raster/blend.h"
#include "raster/error.h"
#include "raster/resamplers.h"
#include "raster/startup.h"

namespace vt::raster_lumo {
namespace {

class SecondCopy : public ::testing::Test {
 protected:
  void SetUp() override { StartRasterLibrary(); }
  void TearDown() override { EndRasterLibrary(); }
};

TEST_F(SecondCopy, HasItsOwnRegistriesAndTables) {
  // Taken as a baseline, so the test does not depend on how many registries the first copy holds.
  const int first_before = raster::test::FirstCopyRegistryCount();
  std::vector<std::string> names;
  for (const auto& r : Registries()) names.push_back(r->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"RB32_LowLevel bindings", "RB32_Blend bindings",
                                             "RB32_Filters bindings", "RB32_Transforms bindings",
                                             "RB32_Resamplers bindings"}));
  // Different addresses prove that each copy has its own table rather than sharing one.
  EXPECT_NE(static_cast<const void*>(ProductTable), raster::test::FirstCopyProductTable());
  EXPECT_EQ(ProductTable[128][255], 128);
  EXPECT_EQ(BlendPixel(0xFFFF0000, 0xFF0000FF), 0xFFFF0000u);
  EXPECT_EQ(ResamplerList().Count(), 4);
  EXPECT_EQ(KernelList().Count(), 14);
  // Ending this copy must empty its own registries and leave the first copy started.
  EndRasterLibrary();
  EXPECT_TRUE(Registries().empty());
  EXPECT_EQ(raster::test::FirstCopyRegistryCount(), first_before);
  EXPECT_TRUE(raster::test::FirstCopyStarted());
  // Balances the early end, so that TearDown again finds a started library.
  StartRasterLibrary();
}

// Starts are counted: with SetUp this is the second, yet there are five registries, not ten, and
// one end leaves the library running until TearDown.
TEST_F(SecondCopy, StartingTwiceStartsOnce) {
  StartRasterLibrary();
  EXPECT_EQ(Registries().size(), 5u);
  EndRasterLibrary();
  EXPECT_TRUE(RasterLibraryStarted());
}

// The one difference in code: the nearest stretch lets its failures reach the caller.
TEST_F(SecondCopy, NearestStretchFailuresReachTheCaller) {
  TCustomBitmap32 src, dst;
  src.SetSize(2, 2);
  dst.SetSize(4, 4);
  try {
    // The source is 2 x 2, so a 3 x 3 source rectangle is invalid.
    src.Resampler().ResampleRect(dst, {0, 0, 4, 4}, {0, 0, 4, 4}, src, {0, 0, 3, 3}, dmOpaque,
                                 nullptr);
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Invalid SrcRect");
  }
}

}  // namespace
}  // namespace vt::raster_lumo
