// Starts the library once for every test of this executable.
#include <gtest/gtest.h>

#include "raster/startup.h"

namespace {

class RasterEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { vt::raster::StartRasterLibrary(); }
  void TearDown() override { vt::raster::EndRasterLibrary(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new RasterEnvironment);

}  // namespace
