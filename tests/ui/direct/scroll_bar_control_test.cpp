#include "ui/direct/scroll_bar_control.h"

#include "list_box_fixture.h"

namespace vt::direct::test {
namespace {

class ScrollBarControlTest : public DirectTest {
 protected:
  void SetUp() override {
    DirectTest::SetUp();
    res_ = BarSkin(host_);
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
