/*
 * Drives a PNG button on a headless form with simulated mouse input and checks its state, images
 * and layout. A strip is cut into one image per state, the mouse and the flags choose the state,
 * and the state chooses the image painted. Caption and glyph rectangles are read after a repaint.
 * Buttons are placed in form coordinates and the mouse in screen coordinates, which agree because
 * the form sits at (0, 0).
 */
#include "ui/skin/png_button.h"

#include "classlib/classlib_fixture.h"
#include "ui/skin/menu_fixture.h"

namespace vt::skin::test {
namespace {

using namespace classlib;
using S = TVellBtnStatus;

class PngButtonTest : public testing::ClasslibTest {
 protected:
  void SetUp() override {
    ClasslibTest::SetUp();
    form_ = ShownForm(0, 0, 300, 200);
  }
  // A button at (x, 10) with a strip of `frames` frames of 80 x 24, loaded.
  TVellPngButton* Button(int x, int frames = 4, int w = 80) {
    // The strip and the state count are set before Loaded, after which the tests expect the state
    // images to be ready. The closing Update paints the form, so a test can read pixels at once.
    auto* b = new TVellPngButton(form_);
    b->SetParent(form_);
    b->SetBounds(x, 10, w, 24);
    b->SetImgButton(Strip(frames, 80, 24).get());
    b->SetButtonStateCount(frames);
    b->Loaded();
    form_->Update();
    return b;
  }
  // The pointer stays over the button after the release, and moves off it just when the next press
  // goes elsewhere.
  void Press(TVellPngButton* b, int button = 0) {
    hb_->MoveMouse(b->Left() + 5, b->Top() + 5);
    hb_->Press(button);
    hb_->Release(button);
  }
  TForm* form_ = nullptr;
};

TEST_F(PngButtonTest, ThePlainModeTakesTheFrameSizeAndTheThreeBandModeItsHeight) {
  struct Case {
    int left, right, width;
    int want_w, want_h;
  };
  // No state count is set, so 320 pixels must divide by a default of 4 into frames of 80. Without
  // margins the width of 50 becomes 80; with margins 17 and 28 the width of 150 stays and the
  // state image is stretched to it.
  for (Case c : {Case{0, 0, 50, 80, 24}, Case{17, 28, 150, 150, 24}}) {
    auto* b = new TVellPngButton(form_);
    b->SetParent(form_);
    b->SetBounds(0, 0, c.width, 40);
    b->SetImgButton(Strip(4, 80, 24).get());  // 320 wide
    b->ImgSplit()->SetLeft(c.left), b->ImgSplit()->SetRight(c.right);
    b->Loaded();
    EXPECT_EQ(b->Width(), c.want_w) << c.left;
    EXPECT_EQ(b->Height(), c.want_h) << c.left;
    ASSERT_NE(b->StateImage(S::bsNormal), nullptr);
    EXPECT_EQ(b->StateImage(S::bsNormal)->Width(), c.want_w);
  }
}

TEST_F(PngButtonTest, MissingStatesFallBackAsTheTableSays) {
  TVellPngButton* b = Button(0, 4);
  EXPECT_EQ(b->StateImage(S::bsSelect), b->StateImage(S::bsDown));
  EXPECT_EQ(b->StateImage(S::bsFocus), b->StateImage(S::bsOver));
  // Two frames give the normal and over images. Disable falls back to normal, but select falls
  // back to down, which is missing too, and the search stops there with null.
  TVellPngButton* two = Button(100, 2);
  EXPECT_EQ(two->StateImage(S::bsDisable), two->StateImage(S::bsNormal));
  EXPECT_EQ(two->StateImage(S::bsSelect), nullptr);  // image 2 is missing as well
}

TEST_F(PngButtonTest, BadStripsLeaveNoStateImages) {
  struct Case {
    int strip_w, count;
  };
  // A width of 321 does not divide by 4, a count of 0 must not be divided by, and the last case
  // has no strip at all.
  for (Case c : {Case{321, 4}, Case{320, 0}, Case{0, 4}}) {
    auto* b = new TVellPngButton(form_);
    b->SetParent(form_);
    if (c.strip_w) b->SetImgButton(Solid(c.strip_w, 24, Px{1, 2, 3, 255}).get());
    b->SetButtonStateCount(c.count);
    b->Loaded();
    b->SetBounds(0, 0, 40, 20);
    b->Repaint();  // paints background and caption only
    EXPECT_EQ(b->StateImage(S::bsNormal), nullptr) << c.strip_w << " " << c.count;
  }
}

TEST_F(PngButtonTest, APaintShowsTheFrameOfTheState) {
  TVellPngButton* b = Button(20, 4);
  auto pixel = [&] { return hb_->Native(form_->Handle())->image.Pixel(25, 15) & 0xFFFFFF; };
  EXPECT_EQ(pixel(), 0x0A141Eu);  // frame 0: (10, 20, 30) as 0xRRGGBB
  // No Update stands between the move and the pixel read, so the change of state has to repaint by
  // itself.
  hb_->MoveMouse(25, 15);
  EXPECT_EQ(b->BtnStatus(), S::bsOver);
  EXPECT_EQ(pixel(), 0x14141Eu);  // frame 1
}

TEST_F(PngButtonTest, SelectingATabDeselectsItsNamelessPeersAndAnnouncesItOnce) {
  TVellPngButton* first = Button(0);
  TVellPngButton* second = Button(100);
  TVellPngButton* other_group = Button(200);
  int selects = 0, changes = 0;
  for (TVellPngButton* b : {first, second, other_group}) {
    b->CanSelect = true;
    b->SetButtonTab(true);
    b->OnSelect = [&](TObject*) { ++selects; };
    // The sum tells both sender and number: 1 means a single call, from the first button, while
    // any other sender adds 100. It is not reset before the last press, so the two earlier presses
    // must announce no change either.
    b->OnSelectChange = [&](TObject* s) { changes += s == first ? 1 : 100; };
  }
  other_group->GroupIndex = 3;
  Press(other_group);
  Press(first);
  EXPECT_EQ(first->BtnStatus(), S::bsSelect);
  selects = 0;
  Press(second);
  EXPECT_EQ(selects, 1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(first->BtnStatus(), S::bsNormal);
  EXPECT_EQ(second->BtnStatus(), S::bsSelect);
  EXPECT_EQ(other_group->BtnStatus(), S::bsSelect);
}

TEST_F(PngButtonTest, WithoutButtonTabBothStaySelected) {
  TVellPngButton* first = Button(0);
  TVellPngButton* second = Button(100);
  first->CanSelect = second->CanSelect = true;
  Press(first);
  Press(second);
  EXPECT_EQ(first->BtnStatus(), S::bsSelect);
  EXPECT_EQ(second->BtnStatus(), S::bsSelect);
}

TEST_F(PngButtonTest, AReleaseEndsInTheStateTheFlagsChoose) {
  struct Case {
    bool can_select, can_focus;
    int mouse_button;
    S want;
  };
  // CanSelect wins over CanFocus, and with neither the button goes back to normal although the
  // pointer is still on it. Mouse button 1 presses and focuses too, but raises no click.
  for (Case c : {Case{false, false, 0, S::bsNormal}, Case{false, true, 0, S::bsFocus},
                 Case{true, true, 0, S::bsSelect}, Case{false, true, 1, S::bsFocus}}) {
    TVellPngButton* b = Button(0);
    b->CanSelect = c.can_select, b->CanFocus = c.can_focus;
    int clicks = 0;
    b->OnClick = [&](TObject*) { ++clicks; };
    hb_->MoveMouse(5, 15);
    hb_->Press(c.mouse_button);
    EXPECT_EQ(b->BtnStatus(), S::bsDown);
    hb_->Release(c.mouse_button);
    EXPECT_EQ(b->BtnStatus(), c.want);
    EXPECT_EQ(clicks, c.mouse_button == 0 ? 1 : 0) << c.can_select << c.can_focus;
    hb_->MoveMouse(250, 150);
    hb_->AdvanceTime(1000);  // the next press is no double click
    b->Free();
  }
}

// The selection is not remembered while the button is disabled.
TEST_F(PngButtonTest, DisablingASelectedButtonAndEnablingItLeavesItNormal) {
  TVellPngButton* b = Button(0);
  b->SetBtnStatus(S::bsSelect);
  b->SetEnabled(false);
  EXPECT_EQ(b->BtnStatus(), S::bsDisable);
  b->SetEnabled(true);
  EXPECT_EQ(b->BtnStatus(), S::bsNormal);
}

TEST_F(PngButtonTest, AWideCaptionIsClippedAndShownAsHintWhileHovered) {
  TVellPngButton* b = Button(0, 4);
  // Resizing comes after Loaded, which would have set the width back to the frame's 80.
  b->SetBounds(0, 10, 40, 24);  // the images stay; the caption is 70 pixels wide
  b->SetHint(u"before");
  b->SetCaption(u"ABCDEFGHIJ");
  b->Repaint();
  EXPECT_TRUE(b->CaptionClipped());
  EXPECT_EQ(b->CaptionRect().left, 6);
  EXPECT_EQ(b->CaptionRect().right, 38);
  hb_->MoveMouse(5, 15);
  EXPECT_EQ(b->Hint(), u"ABCDEFGHIJ");
  EXPECT_TRUE(b->ShowHint());
  // The hint is lent to the clipped caption while the pointer is over the button, and leaving must
  // bring the earlier text back.
  hb_->MoveMouse(250, 150);
  EXPECT_EQ(b->Hint(), u"before");
}

TEST_F(PngButtonTest, ACaptionThatFitsIsCentredRightOfALeftGlyph) {
  TVellPngButton* b = Button(0);  // 80 wide
  b->SetCaption(u"OK");           // 14 pixels: centred at 33
  b->Repaint();
  EXPECT_FALSE(b->CaptionClipped());
  EXPECT_EQ(b->CaptionRect().left, 33);
  b->SetGraph(Solid(40, 10, Px{0, 0, 0, 255}).get());  // glyph 2..42
  b->Repaint();
  // Centred at 33, the caption would lie over the glyph, so it starts 2 pixels after the glyph's
  // right edge at 42. It is not centred again in the space that is left.
  EXPECT_EQ(b->CaptionRect().left, 44);
}

TEST_F(PngButtonTest, TheGlyphGoesWhereTheLayoutSays) {
  struct Case {
    TVellLayout layout;
    S state;
    Rect want;
  };
  // An 80 x 24 button, a 10 x 6 glyph, offsets (1, 2).
  for (Case c : {Case{TVellLayout::vlGlphyLeft, S::bsNormal, {3, 11, 13, 17}},
                 Case{TVellLayout::vlGlphyTop, S::bsDown, {36, 5, 46, 11}},
                 Case{TVellLayout::vlGlphyRight, S::bsDown, {69, 12, 79, 18}},
                 Case{TVellLayout::vlGlphyBottom, S::bsDown, {36, 19, 46, 24}}}) {
    // The glyph keeps 2 pixels from its edge, is centred on the other axis, then moves by the
    // offsets, and one pixel down when pressed. Left: x = 2 + 1, y = 9 + 2 = 11. Bottom, pressed:
    // y = 24 - 6 - 2 + 2 + 1 = 19, and its end at 25 is cut to the button's 24.
    TVellPngButton* b = Button(0);
    b->SetGraph(Solid(10, 6, Px{0, 0, 0, 255}).get());
    b->SetGraphLeftFix(1), b->SetGraphTopFix(2);
    b->SetLayout(c.layout);
    b->SetBtnStatus(c.state);
    b->Repaint();
    EXPECT_EQ(b->GlyphRect(), c.want) << static_cast<int>(c.layout);
    b->Free();
  }
}

}  // namespace
}  // namespace vt::skin::test
