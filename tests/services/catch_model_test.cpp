/*
 * Plays mouse and key input into a CatchModel that has frozen a synthetic screen, then checks the
 * frame it shows, the area it marks dirty and the PNG it yields. Each screen pixel encodes its own
 * coordinates, so an expected colour also says where it must have come from. The raster library
 * runs for the whole test program, and each test freezes the screen anew.
 */
#include "services/catch_model.h"

#include <gtest/gtest.h>

#include "base/stream.h"
#include "classlib/png_codec.h"
#include "raster/startup.h"
#include "support/fixed_text_environment.h"

namespace vt::services {
namespace {

class RasterStarted : public ::testing::Environment {
 public:
  void SetUp() override { raster::StartRasterLibrary(); }
  void TearDown() override { raster::EndRasterLibrary(); }
};
// The variable exists to make the registration run before main; googletest then owns and deletes
// the environment.
const auto* const kRaster = ::testing::AddGlobalTestEnvironment(new RasterStarted);

// A 64 x 48 screen whose pixel (x, y) is opaque grey-blue: R = x, G = y, B = 200.
gdi::Surface SyntheticScreen() {
  gdi::Surface s(64, 48);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) s.SetPixel(x, y, 0xFF000000u | x << 16 | y << 8 | 200);
  }
  return s;
}

classlib::png_codec::Pixels Decoded(const std::string& png) {
  base::MemoryStream s;
  s.WriteBuffer(png);
  // Writing leaves the position at the end, so decoding must first go back to the start.
  s.SetPosition(0);
  return classlib::png_codec::Decode(s);
}

// The decoder stores blue, green, red, alpha; this puts them together as 0xAARRGGBB to match the
// screen's colours.
uint32_t PngPixel(const classlib::png_codec::Pixels& p, int x, int y) {
  const uint8_t* b = p.bgra.data() + (static_cast<size_t>(y) * p.width + x) * 4;
  return uint32_t{b[3]} << 24 | uint32_t{b[2]} << 16 | uint32_t{b[1]} << 8 | b[0];
}

class CatchModelTest : public ::testing::Test {
 protected:
  void SetUp() override { model_.Freeze(screen_); }
  // The intermediate move makes the model draw and then replace a smaller selection before the
  // final one.
  CatchResult Drag(gdi::Point from, gdi::Point to) {
    model_.MouseDown(CatchButton::kLeft, from.x, from.y);
    model_.MouseMove((from.x + to.x) / 2, (from.y + to.y) / 2);
    model_.MouseMove(to.x, to.y);
    return model_.MouseUp(CatchButton::kLeft, to.x, to.y);
  }
  raster::TColor32 FramePixel(int x, int y) { return model_.Frame().PixelAt(x, y); }

  gdi::Surface screen_ = SyntheticScreen();
  CatchModel model_;
};

TEST_F(CatchModelTest, TheFrozenScreenIsShownAsItIs) {
  EXPECT_EQ(FramePixel(10, 20), 0xFF0A14C8u);
  EXPECT_EQ(model_.Dirty(), (gdi::Rect{0, 0, 64, 48}));
}

TEST_F(CatchModelTest, DraggingDrawsTheOutlineAndTintsTheInside) {
  model_.MouseDown(CatchButton::kLeft, 10, 5);
  model_.MouseMove(20, 15);
  // The outline, every line without its end pixel, closes all four corners.
  for (gdi::Point p :
       {gdi::Point{10, 5}, {19, 5}, {20, 5}, {20, 15}, {10, 15}, {10, 9}, {15, 15}}) {
    EXPECT_EQ(FramePixel(p.x, p.y), 0xFFF8F8F8u) << p.x << "," << p.y;
  }
  // Inside: each channel c becomes (c * 256 - c * 26 + 128) >> 8, opaque.
  EXPECT_EQ(FramePixel(11, 6), 0xFF0A05B4u);   // 11, 6, 200 -> 10, 5, 180
  EXPECT_EQ(FramePixel(19, 14), 0xFF110DB4u);  // 19, 14, 200 -> 17, 13, 180
  // Outside: untouched.
  EXPECT_EQ(FramePixel(21, 6), 0xFF1506C8u);
  EXPECT_EQ(FramePixel(11, 16), 0xFF0B10C8u);
  // Dirty is half-open while the outline includes its far corner (20, 15), so right and bottom are
  // 21 and 16.
  EXPECT_EQ(model_.Dirty(), (gdi::Rect{10, 5, 21, 16}));
  // A smaller drag puts the screen back where the larger one was.
  model_.MouseMove(12, 7);
  EXPECT_EQ(FramePixel(19, 14), 0xFF130EC8u);
  EXPECT_EQ(FramePixel(20, 15), 0xFF140FC8u);
  // Still tinted once: 200 became 180, whereas tinting the tinted frame again would give 162.
  // Redrawing must therefore start from the frozen screen.
  EXPECT_EQ(FramePixel(11, 6), 0xFF0A05B4u);
  // Covers the old selection as well as the new one, because the old outline has to be erased on
  // screen.
  EXPECT_EQ(model_.Dirty(), (gdi::Rect{10, 5, 21, 16}));
}

// The PNG leaves out the far edge that the outline covers: 5 to 9 gives 4 columns, and the last
// pixel is (8, 9).
TEST_F(CatchModelTest, ReleaseGivesThePngOfTheRectangle) {
  ASSERT_EQ(Drag({5, 6}, {9, 10}), CatchResult::kPicked);
  const auto png = Decoded(model_.Png());
  EXPECT_EQ(png.width, 4);
  EXPECT_EQ(png.height, 4);
  EXPECT_FALSE(png.has_alpha);
  EXPECT_EQ(PngPixel(png, 0, 0), 0xFF0506C8u);
  EXPECT_EQ(PngPixel(png, 3, 3), 0xFF0809C8u);
  // The outline and tint are gone from the frame.
  EXPECT_EQ(FramePixel(5, 6), 0xFF0506C8u);
  EXPECT_EQ(FramePixel(7, 8), 0xFF0708C8u);
}

TEST_F(CatchModelTest, AReversedDragGivesTheSamePng) {
  ASSERT_EQ(Drag({5, 6}, {9, 10}), CatchResult::kPicked);
  const std::string forward = model_.Png();
  ASSERT_EQ(Drag({9, 10}, {5, 6}), CatchResult::kPicked);
  EXPECT_EQ(model_.Png(), forward);
}

// A rectangle without width or height picks nothing and keeps the previous PNG.
TEST_F(CatchModelTest, OneByNGivesAPngAndZeroByNNothing) {
  ASSERT_EQ(Drag({30, 10}, {31, 20}), CatchResult::kPicked);
  const auto png = Decoded(model_.Png());
  EXPECT_EQ(png.width, 1);
  EXPECT_EQ(png.height, 10);
  EXPECT_EQ(PngPixel(png, 0, 9), 0xFF1E13C8u);
  const std::string before = model_.Png();
  EXPECT_EQ(Drag({30, 10}, {30, 20}), CatchResult::kNone);
  EXPECT_EQ(Drag({3, 3}, {3, 3}), CatchResult::kNone);
  EXPECT_EQ(model_.Png(), before);
}

TEST_F(CatchModelTest, TheRightButtonCancelsOnReleaseNotOnPress) {
  model_.MouseDown(CatchButton::kRight, 1, 1);
  EXPECT_EQ(model_.MouseUp(CatchButton::kRight, 1, 1), CatchResult::kCancelled);
  // 27 is Escape, which cancels at once; other keys leave the picker open.
  EXPECT_EQ(model_.KeyPressed(27), CatchResult::kCancelled);
  EXPECT_EQ(model_.KeyPressed(u'a'), CatchResult::kNone);
}

TEST_F(CatchModelTest, TheMiddleButtonMovesTheStartWithoutDeciding) {
  model_.MouseDown(CatchButton::kLeft, 2, 2);
  model_.MouseDown(CatchButton::kMiddle, 40, 30);
  EXPECT_EQ(model_.MouseUp(CatchButton::kMiddle, 40, 30), CatchResult::kNone);
  // The selection runs from the middle press at (40, 30) to the left release at (44, 33), hence 4
  // x 3.
  ASSERT_EQ(model_.MouseUp(CatchButton::kLeft, 44, 33), CatchResult::kPicked);
  const auto png = Decoded(model_.Png());
  EXPECT_EQ(png.width, 4);
  EXPECT_EQ(png.height, 3);
  EXPECT_EQ(PngPixel(png, 0, 0), 0xFF281EC8u);
}

// Corners are put in order and cut to the 64 x 48 screen: x from 60 to 64, y from 0 to 40.
TEST_F(CatchModelTest, ARectangleReachingPastTheScreenIsCut) {
  ASSERT_EQ(Drag({60, 40}, {90, -5}), CatchResult::kPicked);
  const auto png = Decoded(model_.Png());
  EXPECT_EQ(png.width, 4);
  EXPECT_EQ(png.height, 40);
}

}  // namespace
}  // namespace vt::services
