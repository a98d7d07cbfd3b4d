/*
 * Drives a scroll bar's mouse and wheel handling through a fake host and checks the position it
 * leaves in the range and the values it announces. A test feeds moves, presses and releases to the
 * input object, which reads the geometry from the host and writes the host's range. Held presses
 * repeat on a simulated clock, so a test advances time by hand and the results are exact to the
 * millisecond. The repeat timing comes from a global keyboard setting, fixed before a test and put
 * back after it.
 */
#include "ui/direct/scroll_bar_input.h"

#include <vector>

#include "platform/gdi/system.h"
#include "platform/win/win_fixture.h"

namespace vt::direct {
namespace {

// A vertical bar 15 x 200 with 15-pixel buttons: the track runs from 15 to 185.
class FakeBar : public ScrollBarHost {
 public:
  TVellScrollkind Kind() const override { return TVellScrollkind::skVer; }
  ScrollGeometry Geometry() const override {
    return LayOutScrollBar(Kind(), 15, 200, ScrollSkinMetrics{15, 15, 15, 15, true, false, 0},
                           range);
  }
  ScrollRange& Range() override { return range; }
  void Scroll(int& position) override { scrolls.push_back(position); }
  void Changed() override { ++changes; }

  ScrollRange range;
  std::vector<int> scrolls;
  int changes = 0;
};

class ScrollBarInputTest : public win::testing::WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    saved_ = gdi::GetKeyboardRepeat();
    gdi::SetKeyboardRepeat({1, 8});  // 400 ms, then every 48 ms
  }
  void TearDown() override {
    gdi::SetKeyboardRepeat(saved_);
    WinTest::TearDown();
  }
  // MouseDown takes no point, so the move has to come first to tell the input what lies under the
  // pointer.
  void PressAt(gdi::Point p) {
    input_.MouseMove(p, false);
    input_.MouseDown();
  }

  FakeBar bar_;
  // Built from bar_, so it must stay declared after it: members are initialised in declaration
  // order.
  ScrollBarInput input_{bar_};
  gdi::KeyboardRepeat saved_;
};

TEST_F(ScrollBarInputTest, AHeldButtonStepsAtOnceThenAfterTheDelayThenAtTheRate) {
  PressAt({7, 190});
  EXPECT_EQ(bar_.range.Position(), 1);
  hb_->AdvanceTime(399);
  EXPECT_EQ(bar_.range.Position(), 1);
  hb_->AdvanceTime(1);
  EXPECT_EQ(bar_.range.Position(), 2);
  hb_->AdvanceTime(48 * 3);
  EXPECT_EQ(bar_.range.Position(), 5);
  input_.MouseUp();
  hb_->AdvanceTime(1000);
  EXPECT_EQ(bar_.range.Position(), 5);
  EXPECT_FALSE(input_.Repeating());
}

TEST_F(ScrollBarInputTest, LeavingTheBarPausesAHeldButton) {
  PressAt({7, 190});
  input_.MouseMove({7, 300}, true);  // hot flags keep while the button is held
  hb_->AdvanceTime(400);
  EXPECT_EQ(bar_.range.Position(), 2);
  input_.MouseLeave();
  hb_->AdvanceTime(480);
  EXPECT_EQ(bar_.range.Position(), 2);
}

// At 50 the thumb covers 95 to 120, its end excluded, so pixel 120 is still page area; the step to
// 60 moves it to 111 and the repeat stops, long before the 20 intervals are over.
TEST_F(ScrollBarInputTest, AHeldPageAreaStepsUntilTheThumbReachesThePointer) {
  bar_.range.SetPageSize(10);  // positions 0..91, a 25-pixel thumb
  PressAt({7, 120});
  EXPECT_EQ(bar_.range.Position(), 10);
  hb_->AdvanceTime(400 + 48 * 20);
  EXPECT_EQ(bar_.range.Position(), 60);
  EXPECT_TRUE(bar_.Geometry().thumb.Contains({7, 120}));
}

TEST_F(ScrollBarInputTest, EveryReleaseFiresOnScrollWithThePosition) {
  bar_.range.SetPosition(30);
  // At 30 the thumb starts at 15 + 46 = 61, so pixel 40 pages back by the default large change of
  // 1, to 29.
  PressAt({7, 40});  // the page above the thumb
  bar_.scrolls.clear();
  input_.MouseUp();
  ASSERT_EQ(bar_.scrolls, (std::vector<int>{29}));
  input_.MouseUp();  // even without a press or a change
  EXPECT_EQ(bar_.scrolls.back(), 29);
  EXPECT_EQ(input_.GrabOffset(), -1);
}

TEST_F(ScrollBarInputTest, DraggingTheThumbPastEitherEndGivesMinOrLastPosition) {
  ScrollGeometry g = bar_.Geometry();
  PressAt({7, g.thumb.top + 5});
  EXPECT_EQ(input_.GrabOffset(), 5);
  input_.MouseMove({7, 500}, true);
  EXPECT_EQ(bar_.range.Position(), 100);
  EXPECT_EQ(bar_.scrolls.back(), 100);
  input_.MouseMove({7, -500}, true);
  EXPECT_EQ(bar_.range.Position(), 0);
  input_.MouseUp();
  EXPECT_FALSE(input_.Pressed(ScrollPart::Thumb));
}

TEST_F(ScrollBarInputTest, TheWheelMovesOneSmallChangeAndAnnouncesIt) {
  bar_.range.SetSmallChange(22);
  input_.Wheel(-120);
  EXPECT_EQ(bar_.range.Position(), 22);
  EXPECT_EQ(bar_.scrolls, (std::vector<int>{22}));
  input_.Wheel(120);
  input_.Wheel(120);  // already at Min: nothing
  EXPECT_EQ(bar_.scrolls, (std::vector<int>{22, 0}));
}

}  // namespace
}  // namespace vt::direct
