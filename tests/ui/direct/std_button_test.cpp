/*
 * Checks a button drawn from a strip of state images: which state wins, which frame is painted,
 * how keys and clicks act, and where the caption goes. The tests drive a real form with simulated
 * mouse and keys, then compare painted pixels with the flat colour of the expected frame. A button
 * is fully set up before Loaded is called, and the form is shown before input is sent.
 */
#include <gtest/gtest.h>

#include "direct_fixture.h"
#include "state_strips.h"
#include "ui/direct/direct_std_button.h"

namespace vt::direct::test {
namespace {

using B = TVellDirectStdButton;

class DirectStdButtonTest : public DirectTest {
 protected:
  // A count of 0 makes a button without images. The temporary strip is destroyed at the end of its
  // statement, so the setter must be done with the pointer by then.
  B* Make(TRect r, int count) {
    auto* b = new B(host_);
    b->SetBounds(r.left, r.top, r.Width(), r.Height());
    b->SetParent(form_);
    if (count) {
      b->SetBtnStateCount(count);
      b->SetImgBtn(Strip(count).get());
    }
    b->Loaded();
    return b;
  }
  // TextRect is in form coordinates; taking off the button's origin makes the expectations
  // independent of its place. For a button at (40, 50), a text left of 79 becomes 39.
  static TRect Local(B* b) { return b->TextRect().Offset(-b->FormRect().left, -b->FormRect().top); }
};

// Disabled beats the mouse, a press beats hovering, and hovering beats focus. With four frames the
// state is still kFocus, but the picture falls back to frame 0.
TEST_F(DirectStdButtonTest, StatesFollowTheirPrecedence) {
  struct Case {
    const char* name;
    int count;
    bool enabled, focused, over, pressed;
    int state, frame;
  };
  const Case cases[] = {
      {"normal", 5, true, false, false, false, B::kNormal, 0},
      {"over", 5, true, true, true, false, B::kOver, 1},
      {"down", 5, true, true, true, true, B::kDown, 2},
      {"focus", 5, true, true, false, false, B::kFocus, 4},
      {"focus without a frame", 4, true, true, false, false, B::kFocus, 0},
      {"disabled under the mouse", 5, false, false, true, false, B::kDisabled, 3},
  };
  Show();
  // A fresh button per case keeps focus and press from leaking into the next one. The button is
  // released and the pointer moved off before it is deleted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    B* b = Make({40, 50, 52, 60}, c.count);
    b->SetEnabled(c.enabled);
    if (c.focused) b->SetFocus();
    MoveTo(c.over ? 45 : 150, c.over ? 55 : 120);
    if (c.pressed) hb_->Press();
    form_->FullRepaint();
    EXPECT_EQ(b->State(), c.state);
    EXPECT_EQ(Back(45, 55), FrameColour(c.frame));
    if (c.pressed) hb_->Release();
    MoveTo(150, 120);
    b->SetVisible(false);
    delete b;
  }
}

TEST_F(DirectStdButtonTest, EnterClicksOnceAndOtherKeysDoNot) {
  Show();
  B* b = Make({40, 50, 140, 75}, 0);
  int clicks = 0;
  b->Onclick = [&](classlib::TObject*) { ++clicks; };
  b->SetFocus();
  Settle();
  hb_->KeyDown(32), hb_->KeyUp(32);
  hb_->KeyDown(65), hb_->KeyUp(65);
  EXPECT_EQ(clicks, 0);
  hb_->KeyDown(13), hb_->KeyUp(13);
  EXPECT_EQ(clicks, 1);
}

TEST_F(DirectStdButtonTest, AClickFocusesBeforeThePressIsDrawn) {
  Show();
  B* b = Make({40, 50, 52, 60}, 5);
  MoveTo(45, 55);
  hb_->Press();
  EXPECT_TRUE(b->Focused());
  // There is no repaint call here: the down frame has to be on the back image by the time Press
  // returns. After the release the pointer is still inside, so the state is kOver although the
  // button keeps the focus.
  EXPECT_EQ(Back(45, 55), FrameColour(2));
  hb_->Release();
  EXPECT_EQ(b->State(), B::kOver);
}

// The fixed text engine: 7 pixels a character, lines 16 high; the button is 100 x 25.
TEST_F(DirectStdButtonTest, CaptionEdgeCasesAndTheHint) {
  // The text is centred with halves dropped: (100 - 21) / 2 = 39 and (25 - 16) / 2 = 4, and the
  // left fix is added afterwards. A caption counts as truncated from Width - 2 on, so 14
  // characters already do.
  struct Case {
    const char16_t* caption;
    int left_fix;
    TRect expected;
    bool truncated;
  };
  const Case cases[] = {
      {u"abc", 0, {39, 4, 60, 20}, false},
      {u"abc", 5, {44, 4, 65, 20}, false},
      {u"abcdefghijklmn", 0, {1, 4, 98, 20}, true},     // 98 wide: exactly Width - 2
      {u"abcdefghijklmnopq", 0, {6, 4, 98, 20}, true},  // wider than the button
  };
  Show();
  B* b = Make({40, 50, 140, 75}, 0);
  b->SetHint(u"former");
  // Two truncated captions follow each other, so the saved hint must not be overwritten by the
  // first of them. The second round checks that switching back and forth loses nothing.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << round << " " << c.expected.left);
      b->SetCaptionLeftFix(c.left_fix);
      b->SetCaption(c.caption);
      form_->FullRepaint();
      EXPECT_EQ(Local(b), c.expected);
      EXPECT_EQ(b->Truncated(), c.truncated);
      EXPECT_EQ(b->Hint(), c.truncated ? base::String(c.caption) : u"former");
    }
    b->SetCaption(u"ok");
    EXPECT_EQ(b->Hint(), u"former");
  }
}

}  // namespace
}  // namespace vt::direct::test

namespace vt::direct::test {
namespace {

// The 12-pixel frame is cut at 4 and 8 and its middle stretched to fill 100. Frames are one flat
// colour, so a column taken from a neighbouring frame would show at once. The height drops from 25
// to the strip's 10.
TEST_F(DirectStdButtonTest, ThreeSliceLooksStretchToTheWidth) {
  auto* b = new B(host_);
  b->SetBounds(40, 50, 100, 25);
  b->SetParent(form_);
  b->SetAutoSizeFix(false);
  b->BtnSplit()->SetLeft(4), b->BtnSplit()->SetRight(8);
  b->SetBtnStateCount(5);
  b->SetImgBtn(Strip(5).get());
  b->Loaded();
  EXPECT_EQ(b->Height(), 10);
  for (int state : {B::kNormal, B::kOver, B::kDown, B::kDisabled, B::kFocus}) {
    TPngImage* image = b->StateImage(state);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->Width(), 100);
    for (int x = 0; x < 100; ++x)
      EXPECT_EQ(At(*image, x, 5), FrameColour(state == B::kFocus ? 4 : state)) << state << " " << x;
  }
}

}  // namespace
}  // namespace vt::direct::test
