#include "crash/ui/box_images.h"

#include <gtest/gtest.h>

namespace vt::crash {
namespace {

TEST(BoxImages, EveryButtonHasItsPictureAtItsSize) {
  for (int code = 0; code < 8; ++code) {
    SCOPED_TRACE(code);
    const auto image = LoadBoxImage(BoxImageName(code), 16);
    ASSERT_TRUE(image);
    int opaque = 0;
    for (uint32_t p : image->pixels) opaque += (p >> 24) >= 0x80;
    EXPECT_GT(opaque, 4);                       // a glyph is drawn
    EXPECT_EQ(image->pixels[0] >> 24, 0u);      // on a transparent ground
  }
  EXPECT_TRUE(LoadBoxImage("qeibig", 32));      // any case
  EXPECT_TRUE(LoadBoxImage("QEIPLWAIT", 32));
  EXPECT_FALSE(LoadBoxImage("QEIBIG", 16));     // the wrong size is not drawn
  EXPECT_FALSE(LoadBoxImage("QEINONE", 16));
}

}  // namespace
}  // namespace vt::crash
