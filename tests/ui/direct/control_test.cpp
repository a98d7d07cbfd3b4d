/*
 * Simulates the pointer over windowless and windowed direct controls and checks the exact pixels
 * in the form's back bitmap, along with state flags, draw counts and pushes to the window. Where
 * controls and pixels are both involved, the controls are placed first and Show then composes the
 * baseline. No test calls Settle after Show, so a state change has to reach the bitmap straight
 * away.
 */
#include <gtest/gtest.h>

#include "direct_fixture.h"

namespace vt::direct::test {
namespace {

using DirectControlTest = DirectTest;

// Each level adds its parent's left and top: for deep, 1 + 20 + 10 = 31 and 2 + 30 + 20 = 52. The
// host's own position is not part of the sum.
TEST_F(DirectControlTest, FormRectAddsTheParentsBelowTheForm) {
  TSolidControl* direct = Control(form_, {10, 20, 40, 60});
  TSolidPanel* panel = Panel(form_, {10, 20, 110, 120});
  TSolidControl* inner = Control(panel, {5, 5, 35, 45});
  TSolidPanel* nested = Panel(panel, {20, 30, 80, 90});
  TSolidControl* deep = Control(nested, {1, 2, 3, 4});
  EXPECT_EQ(direct->CalcFormRect(), (TRect{10, 20, 40, 60}));
  EXPECT_EQ(inner->CalcFormRect(), (TRect{15, 25, 45, 65}));
  EXPECT_EQ(deep->CalcFormRect(), (TRect{31, 52, 33, 54}));
  EXPECT_EQ(deep->DirectForm(), form_);
  EXPECT_EQ(deep->ParentControl(), nested);
}

TEST_F(DirectControlTest, HoverInAndOutLeavesTheSameBytes) {
  TSolidControl* c = Control(form_, {40, 50, 70, 80});
  Show();
  // The rectangle reaches 10 pixels past the control on every side, so paint spilling over its
  // edges would show too.
  const std::string before = Bytes({30, 40, 80, 90});
  EXPECT_EQ(Back(45, 55), kNormal);
  MoveTo(45, 55);
  EXPECT_TRUE(c->Hot());
  EXPECT_EQ(Back(45, 55), kHot);
  MoveTo(150, 120);
  EXPECT_FALSE(c->Hot());
  EXPECT_EQ(Bytes({30, 40, 80, 90}), before);
}

TEST_F(DirectControlTest, PressDragOutReleaseGivesNoClickAndUndoesThePress) {
  TSolidControl* c = Control(form_, {40, 50, 70, 80});
  int clicks = 0;
  c->Onclick = [&](classlib::TObject*) { ++clicks; };
  Show();
  MoveTo(45, 55);
  hb_->Press();
  EXPECT_EQ(Back(45, 55), kDown);
  MoveTo(150, 120);
  hb_->Release();
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(c->Pressed());
  EXPECT_NE(Back(45, 55), kDown);
  MoveTo(45, 55);
  hb_->Click(host_->Left() + 45, host_->Top() + 55);
  EXPECT_EQ(clicks, 1);
}

TEST_F(DirectControlTest, TheRightButtonChangesNothing) {
  TSolidControl* c = Control(form_, {40, 50, 70, 80});
  int clicks = 0;
  c->Onclick = [&](classlib::TObject*) { ++clicks; };
  Show();
  MoveTo(45, 55);
  // Counted after the move, so that a push for the hover is not charged to the right button.
  const int pushes = Pushes();
  hb_->Press(1);
  hb_->Release(1);
  EXPECT_FALSE(c->Pressed());
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(Pushes(), pushes);
  EXPECT_EQ(Back(45, 55), kHot);
}

TEST_F(DirectControlTest, WithoutStateRedrawFlagsChangeButNothingIsPushed) {
  TSolidControl* c = Control(form_, {40, 50, 70, 80});
  c->SetStateRedraw(false);
  int clicks = 0;
  c->Onclick = [&](classlib::TObject*) { ++clicks; };
  Show();
  const int pushes = Pushes();
  MoveTo(45, 55);
  EXPECT_TRUE(c->Hot());
  hb_->Press();
  EXPECT_TRUE(c->Pressed());
  hb_->Release();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(Pushes(), pushes);
  EXPECT_EQ(Back(45, 55), kNormal);
}

TEST_F(DirectControlTest, OwnerDrawnControlIsSavedButNotDrawn) {
  TSolidPanel* p = Panel(form_, {40, 50, 90, 100});
  p->SetOwnerDrawn(true);
  Show();
  EXPECT_EQ(p->draws, 0);
  ASSERT_NE(p->SavedBackground(), nullptr);
  // The background is saved at the control's width, 90 - 40 = 50, although DrawControl never runs.
  EXPECT_EQ(p->SavedBackground()->Width(), 50);
  EXPECT_EQ(Back(45, 55), RegionColour(1, 1));
}

TEST_F(DirectControlTest, ChildOfAHiddenPanelIsNotDrawn) {
  TSolidPanel* p = Panel(form_, {40, 50, 140, 120});
  TSolidControl* c = Control(p, {5, 5, 25, 25});
  Show();
  EXPECT_EQ(Back(47, 57), kNormal);
  const int draws = c->draws;
  p->SetVisible(false);
  // The child's own visible flag is untouched, so it is the hidden parent that has to stop this
  // direct call from drawing.
  form_->DrawDirectControl(c);
  EXPECT_EQ(c->draws, draws);
}

TEST_F(DirectControlTest, HidingAPanelErasesItAndPushesAtOnce) {
  TSolidPanel* p = Panel(form_, {40, 50, 140, 120});
  Control(p, {5, 5, 25, 25});
  Show();
  EXPECT_EQ(Back(100, 100), (Px{128, 128, 128, 255}));
  // Taken before the hiding, so both calls together may cost one push. (100, 100) lies on the
  // panel alone and (47, 57) on its child, which starts at (45, 55).
  const int pushes = Pushes();
  p->SetVisible(false);
  form_->DrawParentControl(p);
  EXPECT_EQ(Back(100, 100), RegionColour(1, 1));
  EXPECT_EQ(Back(47, 57), RegionColour(1, 1));
  EXPECT_EQ(Pushes(), pushes + 1);
}

TEST_F(DirectControlTest, NewAlphaUpdatesTheBufferOnceAndRedraws) {
  TSolidPanel* p = Panel(form_, {40, 50, 90, 100});
  Show();
  const int draws = p->draws;
  // This call must neither update the buffer nor redraw: the draws + 1 below spans both SetAlpha
  // calls.
  p->SetAlpha(255);
  EXPECT_EQ(p->buffers, 0);
  p->SetAlpha(100);
  EXPECT_EQ(p->buffers, 1);
  EXPECT_EQ(p->draws, draws + 1);
}

TEST_F(DirectControlTest, PressedCaptionButtonKeepsItsDownLookWhenThePointerLeaves) {
  Show();
  TVDFButton* close = form_->Button(CaptionButton::Close);
  const TRect r = close->FormRect();
  MoveTo(r.left + 2, r.top + 2);
  // ButtonStrip(100) colours frame n as {100 + n, 10 * n, 0}, so over is {101, 10, 0} and down is
  // {102, 20, 0}.
  EXPECT_EQ(Back(r.left + 2, r.top + 2), (Px{101, 10, 0, 255}));
  hb_->Press();
  EXPECT_EQ(Back(r.left + 2, r.top + 2), (Px{102, 20, 0, 255}));
  close->Perform(classlib::CM_MOUSELEAVE);
  EXPECT_FALSE(close->Hot());
  EXPECT_EQ(Back(r.left + 2, r.top + 2), (Px{102, 20, 0, 255}));
}

TEST_F(DirectControlTest, ShowingAndFittingTests) {
  TSolidPanel* outer = Panel(form_, {0, 0, 100, 100});
  TSolidPanel* inner = Panel(outer, {0, 0, 50, 50});
  TSolidControl* c = Control(inner, {0, 0, 10, 10});
  TSolidControl* wide = Control(inner, {0, 0, 120, 10});
  EXPECT_TRUE(IsControlShowing(c));
  EXPECT_TRUE(FitsInAncestors(c));
  EXPECT_FALSE(FitsInAncestors(wide));
  // Hiding outer, two levels up, makes both tests fail for c although no rectangle has changed.
  outer->SetVisible(false);
  EXPECT_FALSE(IsControlShowing(c));
  EXPECT_FALSE(FitsInAncestors(c));
}

}  // namespace
}  // namespace vt::direct::test
