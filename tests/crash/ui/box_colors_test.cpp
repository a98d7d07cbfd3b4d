/*
 * Pins the colour arithmetic of the crash box: ShadeColor's shift of a button face, and the
 * channel-by-channel mixes of BlendStep, AlphaOver and GradientAt. Plain values go in and a colour
 * comes out, so the cases share no state.
 */
#include "crash/ui/box_colors.h"

#include <gtest/gtest.h>

namespace vt::crash {
namespace {

TEST(BoxColors, ShadeAddsOrSubtractsByChannel) {
  struct Case {
    gdi::ColorRef in;
    bool disabled;
    int bits;
    gdi::ColorRef want;
  } cases[] = {
      {0x00C8D0D4, false, 32, 0x00D8E0E4},
      {0x00C8D0D4, true, 32, 0x00D0D8DC},  // half the shade
      {0x00F0F0F0, false, 32, 0x00E0E0E0}, // all channels would pass 255
      {0x00F8F8A0, false, 32, 0x00E8E890}, // two would
      {0x00F8C0A0, false, 32, 0x00FFD0B0}, // one is clamped
      {0x00C8D0D4, false, 8, 0x00C8D0D4},  // no shading on shallow displays
  };
  for (const Case& c : cases) EXPECT_EQ(ShadeColor(c.in, kButtonShade, c.disabled, c.bits), c.want) << std::hex << c.in;
}

TEST(BoxColors, BlendingSteps) {
  EXPECT_EQ(BlendStep(0x000000, 0xFFFFFF, 0), 0x000000u);
  // Step 8 is the full target colour, so step 4 gives 255 * 4 / 8 = 127, or 0x7F.
  EXPECT_EQ(BlendStep(0x000000, 0xFFFFFF, 4), 0x7F7F7Fu);
  EXPECT_EQ(BlendStep(0x102030, 0x405060, 8), 0x405060u);
  EXPECT_EQ(AlphaOver(0xFFFFFF, 0x000000, 255), 0x000000u);
  EXPECT_EQ(AlphaOver(0xFFFFFF, 0x000000, 0), 0xFEFEFEu);
  EXPECT_EQ(AlphaOver(0xFF0000, 0x0000FF, 127), 0x7F007Fu);
  EXPECT_EQ(GradientAt(0x404040, 0xC0C0C0, 0, 5), 0x404040u);
  // The last of five positions is index 4, so index 2 gives 0x40 + 0x80 * 2 / 4 = 0x80.
  EXPECT_EQ(GradientAt(0x404040, 0xC0C0C0, 2, 5), 0x808080u);
  EXPECT_EQ(GradientAt(0x404040, 0xC0C0C0, 4, 5), 0xC0C0C0u);
}

}  // namespace
}  // namespace vt::crash
