#include "ui/direct/scroll_bar_control.h"

#include "direct_fixture.h"

namespace vt::direct::test {
namespace {

// A strip of `count` frames, each `w` x `h` and one solid colour: frame i is (10 + i, base, 0).
PngPtr Strip(int count, int w, int h, int base) {
  auto png = TPngImage::CreateBlank(classlib::COLOR_RGBALPHA, 8, w * count, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * count; ++x) Set(*png, x, y, Px{10 + x / w, base, 0, 255});
  return png;
}

class ScrollBarControlTest : public DirectTest {
 protected:
  void SetUp() override {
    DirectTest::SetUp();
    res_ = new TVellScrollBarRes(host_);
    res_->SetImgBtnLT(Strip(4, 12, 12, 50).get());
    res_->SetImgBtnRB(Strip(4, 12, 12, 60).get());
    res_->SetImgBack(Strip(2, 12, 4, 70).get());
    res_->SetImgSlider(Strip(4, 12, 6, 80).get());
    res_->SliderSplit()->SetTop(2), res_->SliderSplit()->SetBottom(4);
    bar_ = new TVellDirectScrollBar(host_);
    bar_->SetOwnerDrawn(true);
    bar_->SetBounds(0, 0, 15, 100);
    bar_->OnNeedRepaint = [this](classlib::TObject*) { ++repaints_; };
    bar_->SetScrollRes(res_);
  }

  TVellScrollBarRes* res_ = nullptr;
  TVellDirectScrollBar* bar_ = nullptr;
  int repaints_ = 0;
};

TEST_F(ScrollBarControlTest, TheSkinOfAResourceIsCutAndSetsTheThickness) {
  EXPECT_TRUE(bar_->Ready());
  EXPECT_EQ(bar_->Width(), 12);
  ScrollGeometry g = bar_->Geometry();
  EXPECT_EQ(g.track, (Rect{0, 12, 12, 88}));
  EXPECT_EQ(g.rb_button, (Rect{0, 88, 12, 100}));
}

TEST_F(ScrollBarControlTest, PaintToDrawsButtonsTrackAndThumbAtTheBarsPlace) {
  bar_->SetPageSize(50);  // a thumb half the track long
  bar_->SetLeft(20);
  TBitmap target;
  target.SetSize(40, 100);
  bar_->PaintTo(target.Canvas());
  EXPECT_EQ(At(target, 25, 5).g, 50);   // top button, idle frame
  EXPECT_EQ(At(target, 25, 95).g, 60);  // bottom button
  EXPECT_EQ(At(target, 25, 20).g, 80);  // the thumb at position 0
  EXPECT_EQ(At(target, 25, 80).g, 70);  // the track below it
  EXPECT_EQ(At(target, 5, 50).a, 0);    // nothing left of the bar
}

TEST_F(ScrollBarControlTest, EveryChangeAsksTheOwnerToRepaint) {
  bar_->SetPosition(10);
  EXPECT_EQ(repaints_, 1);
  bar_->SetPosition(10);
  EXPECT_EQ(repaints_, 1);
  bar_->SetMax(5);  // the position follows the smaller range
  EXPECT_EQ(bar_->Position(), 5);
  EXPECT_EQ(repaints_, 2);
}

TEST_F(ScrollBarControlTest, ADroppedResourceIsForgotten) {
  delete res_;
  EXPECT_EQ(bar_->ScrollRes(), nullptr);
  EXPECT_TRUE(bar_->Ready());  // the frames cut from it stay
}

}  // namespace
}  // namespace vt::direct::test
