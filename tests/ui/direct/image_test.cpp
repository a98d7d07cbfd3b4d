/*
 * Checks how a direct image fits a picture into its box, picks a frame from a strip and fades from
 * one frame to another. AspectFit is tested alone on plain numbers. The other tests build a
 * control with Make, show the form and read pixels back from it, stepping a fade with
 * hb_->AdvanceTime.
 */
#include <gtest/gtest.h>

#include "direct_fixture.h"
#include "state_strips.h"
#include "ui/direct/direct_image.h"

namespace vt::direct::test {
namespace {

class DirectImageTest : public DirectTest {
 protected:
  TVellDirectImage* Make(TRect r, const TPngImage* png, int count) {
    auto* i = new TVellDirectImage(host_);
    i->SetAutoSize(false);
    i->SetBounds(r.left, r.top, r.Width(), r.Height());
    i->SetParent(form_);
    i->BeginLoading();
    i->Setimgcount(count);
    i->SetImage(png);
    i->Loaded();
    return i;
  }
};

TEST(AspectFitTest, KeepsTheAspectInASquare) {
  struct Case {
    int w, h;
    TRect expected;
  };
  // Half pixels go to the even neighbour, so 48x27 and 48x33 together rule out both plain rounding
  // up and plain cutting. An odd remainder leaves the extra pixel below: 80x30 becomes 40 x 15,
  // and the spare 25 splits into 12 above and 13 below.
  const Case cases[] = {
      {60, 30, {0, 10, 40, 30}},   // wider: full width, centred down
      {30, 60, {10, 0, 30, 40}},   // taller
      {20, 20, {10, 10, 30, 30}},  // square and smaller: own size, centred
      {50, 50, {0, 0, 40, 40}},    // square and larger: fills
      {80, 30, {0, 12, 40, 27}},   // 15 exactly
      {40, 25, {0, 7, 40, 32}},    // 25 exactly
      {48, 27, {0, 9, 40, 31}},    // 22.5 rounds to 22
      {48, 33, {0, 6, 40, 34}},    // 27.5 rounds to 28
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    EXPECT_EQ(AspectFit(c.w, c.h, {0, 0, 40, 40}), c.expected);
  }
}

TEST_F(DirectImageTest, AWidePictureInASquareIsDrawnFitted) {
  auto png = skin::CreateSolidPng(60, 30, gdi::MakeRgb(250, 0, 0), 255);
  Make({40, 50, 80, 90}, png.get(), 1);
  Show();
  // 60x30 in this 40x40 box is drawn 40x20, from y = 60 up to but not including 80. The four
  // points are above it, on its first row, on its last pixel and just below it.
  const Px ground = Back(45, 55);
  EXPECT_NE(ground, (Px{250, 0, 0, 255}));
  EXPECT_EQ(Back(45, 60), (Px{250, 0, 0, 255}));
  EXPECT_EQ(Back(79, 79), (Px{250, 0, 0, 255}));
  EXPECT_EQ(Back(60, 80), ground);
}

TEST_F(DirectImageTest, AFrameCountBelowOneIsRefused) {
  TVellDirectImage* i = Make({40, 50, 52, 60}, Strip(3).get(), 3);
  for (int count : {0, -2}) i->Setimgcount(count);
  EXPECT_EQ(i->imgcount(), 3);
  EXPECT_EQ(i->FrameCount(), 3);
}

TEST_F(DirectImageTest, AFadeRedrawsFiftyTimesAndEndsOnTheNewFrame) {
  TVellDirectImage* i = Make({40, 50, 52, 60}, Strip(3).get(), 3);
  i->SetFade(true);
  std::vector<Px> seen;
  i->OnAfterDrawPaint = [&](classlib::TObject*, TCanvas&, const TRect&) {
    seen.push_back(Back(45, 55));
  };
  Show();
  EXPECT_EQ(Back(45, 55), FrameColour(0));
  // The first paint has already added a sample, so the list is emptied to count the fade's redraws
  // alone. The 60 ticks below outlast the fade, which shows that it stops by itself after 50.
  seen.clear();
  i->Setimgindex(1);
  EXPECT_TRUE(i->Fading());
  for (int tick = 0; tick < 60; ++tick) hb_->AdvanceTime(33);
  EXPECT_FALSE(i->Fading());
  ASSERT_EQ(seen.size(), 50u);
  EXPECT_NE(seen.front(), FrameColour(1));
  EXPECT_EQ(seen.back(), FrameColour(1));
  // Later repaints show the new frame in full.
  EXPECT_EQ(i->FadeLevel(), 255);
  form_->FullRepaint();
  EXPECT_EQ(Back(45, 55), FrameColour(1));
  // Back to frame 0 at once, after the fade.
  i->Setimgindex(0);
  EXPECT_EQ(Back(45, 55), FrameColour(0));
  form_->FullRepaint();
  EXPECT_EQ(Back(45, 55), FrameColour(0));
}

TEST_F(DirectImageTest, FrameZeroDuringAFadeEndsIt) {
  TVellDirectImage* i = Make({40, 50, 52, 60}, Strip(3).get(), 3);
  i->SetFade(true);
  Show();
  i->Setimgindex(2);
  hb_->AdvanceTime(33 * 5);
  i->Setimgindex(0);
  EXPECT_FALSE(i->Fading());
  // Enough ticks to run a whole fade: one still alive would paint over frame 0 here.
  hb_->AdvanceTime(33 * 60);
  EXPECT_EQ(Back(45, 55), FrameColour(0));
}

TEST_F(DirectImageTest, WithoutFadeAnIndexShowsItsFrameAndOneOutsideShowsNone) {
  TVellDirectImage* i = Make({40, 50, 52, 60}, Strip(3).get(), 3);
  Show();
  // This pixel is the form's corner, well outside the image at (40, 50), and must stay untouched
  // when index 7 of a 3-frame strip draws nothing.
  const std::string ground = Bytes({0, 0, 1, 1});
  i->Setimgindex(2);
  EXPECT_EQ(Back(45, 55), FrameColour(2));
  i->Setimgindex(7);
  EXPECT_NE(Back(45, 55), FrameColour(2));
  EXPECT_EQ(Bytes({0, 0, 1, 1}), ground);
}

}  // namespace
}  // namespace vt::direct::test
