/*
 * Checks alpha blending from the arithmetic up: first the rounded division by 255, then single
 * pixels, then whole rectangles. Fixed cases pin exact pixel values, and a slow channel-by-channel
 * reference is compared with BlendPixel on random input. The reference itself calls Div255, so its
 * results stand on the division test. The BlendBlock tests look at where pixels land and at which
 * arguments are refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>

#include "platform/gdi/blit.h"
#include "platform/gdi/color.h"

namespace vt::gdi {
namespace {

TEST(Div255, RoundsToNearestForEveryProductOfTwoBytes) {
  // 255 * 255 = 65025 is also the largest weighted sum a * w + b * (255 - w) of two bytes, so
  // blending needs no larger input. As 255 is odd, x / 255 never falls exactly halfway, and
  // lround's rule for ties does not matter.
  for (uint32_t x = 0; x <= 255 * 255; ++x) {
    ASSERT_EQ(Div255(x), static_cast<uint32_t>(std::lround(x / 255.0))) << x;
  }
}

// Pixels are 0xAARRGGBB. The name becomes part of the test's name, so it must be unique and made
// of letters, digits and underscores.
struct BlendCase {
  const char* name;
  uint32_t dst;
  uint32_t src;
  uint8_t constant_alpha;
  uint8_t alpha_format;
  uint32_t expected;
};
// GoogleTest finds this through the argument's namespace and prints the case's name in place of
// the struct's raw bytes.
void PrintTo(const BlendCase& c, std::ostream* os) {
  *os << c.name;
}

class BlendPixelTest : public testing::TestWithParam<BlendCase> {};

TEST_P(BlendPixelTest, GivesTheExactValue) {
  const BlendCase& c = GetParam();
  BlendFunction bf{kAcSrcOver, 0, c.constant_alpha, c.alpha_format};
  EXPECT_EQ(BlendPixel(c.dst, c.src, bf), c.expected) << std::hex << BlendPixel(c.dst, c.src, bf);
}

// In the saturating case each colour channel comes to 255 + Div255(255 * 239) = 494 and is held at
// 255, while alpha reaches 16 + 239 = 255 exactly.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlendPixelTest,
    testing::Values(
        // Constant alpha only: every channel, alpha included, moves toward the source.
        BlendCase{"copy_at_255", 0x12345678, 0x9ABCDEF0, 255, 0, 0x9ABCDEF0},
        BlendCase{"keep_at_0", 0x12345678, 0x9ABCDEF0, 0, 0, 0x12345678},
        // 255*128 + 0*127 = 32640 -> 128; 100*128 + 200*127 = 38200 -> 149.8 -> 150.
        BlendCase{"half", 0x00C80000, 0xFF640000 | 0xFF, 128, 0, 0x80960080},
        // Per-pixel alpha, opaque source replaces.
        BlendCase{"opaque_source", 0xFF102030, 0xFFA0B0C0, 255, kAcSrcAlpha, 0xFFA0B0C0},
        // Transparent source keeps the destination.
        BlendCase{"transparent_source", 0x80102030, 0x00000000, 255, kAcSrcAlpha, 0x80102030},
        // Half-transparent premultiplied red over opaque blue:
        // keep = 255 - 128 = 127; R = 128 + 0; B = 0 + 255*127/255 = 127; A = 128 + 127.
        BlendCase{"premultiplied_over", 0xFF0000FF, 0x80800000, 255, kAcSrcAlpha, 0xFF80007F},
        // Both: source scaled by 100/255 first: A 255->100, G 200 -> 78.4 -> 78;
        // then G = 78 + Div255(50 * 155) = 78 + 30.4 -> 108; A = 100 + 155 = 255.
        BlendCase{"constant_and_per_pixel", 0xFF003200, 0xFF00C800, 100, kAcSrcAlpha, 0xFF006C00},
        // A source that is not premultiplied saturates instead of wrapping.
        BlendCase{"saturates", 0xFFFFFFFF, 0x10FFFFFF, 255, kAcSrcAlpha, 0xFFFFFFFF}),
    [](const testing::TestParamInfo<BlendCase>& i) { return std::string(i.param.name); });

// The documented rule, channel by channel, for comparison with the packed arithmetic.
uint32_t ReferenceBlend(uint32_t d, uint32_t s, BlendFunction bf) {
  auto ch = [](uint32_t p, int i) { return (p >> (8 * i)) & 0xFF; };
  const uint32_t ca = bf.constant_alpha;
  uint32_t out = 0;
  if (bf.alpha_format != kAcSrcAlpha) {
    // The two weights add up to 255, so a channel's result stays within 255 and cannot spill into
    // the next one when shifted.
    for (int i = 0; i < 4; ++i) out |= Div255(ch(s, i) * ca + ch(d, i) * (255 - ca)) << (8 * i);
    return out;
  }
  // The source is scaled and rounded first, alpha included, and the second step uses that scaled
  // alpha. Rounding once at the end could differ by one from the expected value.
  uint32_t sc = 0;
  for (int i = 0; i < 4; ++i) sc |= (ca == 255 ? ch(s, i) : Div255(ch(s, i) * ca)) << (8 * i);
  for (int i = 0; i < 4; ++i) {
    out |= std::min<uint32_t>(255, ch(sc, i) + Div255(ch(d, i) * (255 - ch(sc, 3)))) << (8 * i);
  }
  return out;
}

// What a screen that cannot blend shows of a premultiplied pixel: its straight colour, opaque.
TEST(OpaqueStraightPixel, UndoesThePremultiplying) {
  // For 0x7F1A3366 each channel is multiplied by 255 / 127: 26 gives 52.2, 51 gives 102.4 and 102
  // gives 204.8, hence 0x3466CD. Zero alpha has no colour to recover and gives black; a channel
  // larger than its alpha, as in 0x10FF0000, stops at 255.
  const struct {
    uint32_t in, out;
  } cases[] = {{0xFF336699, 0xFF336699}, {0x80008000, 0xFF00FF00}, {0x80406080, 0xFF80BFFF},
               {0x7F1A3366, 0xFF3466CD}, {0x00000000, 0xFF000000}, {0x10FF0000, 0xFFFF0000}};
  for (const auto& c : cases) EXPECT_EQ(OpaqueStraightPixel(c.in), c.out) << std::hex << c.in;
  // Through the premultiplied form and back, at half alpha and above, within the rounding.
  for (int a = 128; a < 256; a += 31)
    for (int v = 0; v < 256; v += 17) {
      // At alpha 128 one premultiplied step is worth about two straight ones, so a rounding of
      // half a step comes back as about one. Lower alphas would need a wider tolerance than 1.
      const uint32_t px =
          PremultipliedPixel(static_cast<uint8_t>(v), 0, 0, static_cast<uint8_t>(a));
      EXPECT_NEAR(static_cast<int>(OpaqueStraightPixel(px) >> 16 & 0xFF), v, 1) << a << " " << v;
    }
}

TEST(BlendPixel, MatchesTheRuleChannelByChannel) {
  // The fixed seed makes a failure repeatable. Random sources are often not premultiplied, so
  // saturation is covered as well.
  std::mt19937 rng(7);
  for (int i = 0; i < 200000; ++i) {
    const uint32_t d = rng(), s = rng();
    const BlendFunction bf{kAcSrcOver, 0, static_cast<uint8_t>(rng()),
                           static_cast<uint8_t>(rng() & 1)};
    ASSERT_EQ(BlendPixel(d, s, bf), ReferenceBlend(d, s, bf))
        << std::hex << d << " " << s << " " << int(bf.constant_alpha) << int(bf.alpha_format);
  }
}

TEST(BlendBlock, ConstantAlphaFullCopiesAllFourBytesIntoTheRectangle) {
  Surface src(2, 2), dst(4, 4);
  // The four pixels are distinct and none is opaque, so a copy that forced alpha to 255 or mixed
  // up positions would show.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) src.SetPixel(x, y, 0x11223344u * (1 + x + 2 * y));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) dst.SetPixel(x, y, 0xFFFFFFFF);
  // Right and bottom edges are exclusive: the target covers columns and rows 1 and 2, leaving (0,
  // 0) and (3, 3) untouched. The last rectangle is the clip.
  ASSERT_TRUE(BlendBlock(dst, {1, 1, 3, 3}, src, {0, 0, 2, 2}, {}, {0, 0, 4, 4}));
  EXPECT_EQ(dst.Pixel(1, 1), src.Pixel(0, 0));
  EXPECT_EQ(dst.Pixel(2, 2), src.Pixel(1, 1));
  EXPECT_EQ(dst.Pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(dst.Pixel(3, 3), 0xFFFFFFFFu);
}

TEST(BlendBlock, RefusesASourceRectangleOutsideTheSource) {
  Surface src(2, 2), dst(4, 4);
  // The three calls fail for different reasons: a source reaching past the right and bottom edges,
  // a source starting at -1, and a destination of zero width.
  EXPECT_FALSE(BlendBlock(dst, {0, 0, 3, 3}, src, {0, 0, 3, 3}, {}, {0, 0, 4, 4}));
  EXPECT_FALSE(BlendBlock(dst, {0, 0, 2, 2}, src, {-1, 0, 1, 2}, {}, {0, 0, 4, 4}));
  EXPECT_FALSE(BlendBlock(dst, {0, 0, 0, 2}, src, {0, 0, 2, 2}, {}, {0, 0, 4, 4}));
  // Each of these breaks one member: an unknown alpha format, another blend operation, and a flags
  // value other than 0.
  for (BlendFunction bad : {BlendFunction{kAcSrcOver, 0, 255, 2}, BlendFunction{1, 0, 255, 0},
                            BlendFunction{kAcSrcOver, 1, 255, 0}}) {
    EXPECT_FALSE(BlendBlock(dst, {0, 0, 2, 2}, src, {0, 0, 2, 2}, bad, {0, 0, 4, 4}));
  }
}

TEST(BlendBlock, StretchesTheSourceOverTheDestination) {
  Surface src(1, 1), dst(3, 2);
  src.SetPixel(0, 0, 0xFF00FF00);
  ASSERT_TRUE(BlendBlock(dst, {0, 0, 3, 2}, src, {0, 0, 1, 1}, {}, {0, 0, 3, 2}));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(dst.Pixel(x, y), 0xFF00FF00u);
}

}  // namespace
}  // namespace vt::gdi
