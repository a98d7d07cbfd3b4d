/*
 * Puts buttons on the fixture's form and checks which frame of a picture strip they show, where
 * caption and icon land, and how status, hint and tab group react. A typical test makes a button,
 * sets its properties, then calls Loaded, and reads the result from the button's own getters or
 * from the painted back buffer. Strip frames differ by colour, so a single pixel tells which frame
 * was used. Pointer tests call Show first and then move, press and release through the fixture.
 */
#include <gtest/gtest.h>

#include "direct_fixture.h"
#include "state_strips.h"
#include "ui/direct/direct_button.h"

namespace vt::direct::test {
namespace {

using S = TVellBtnStatus;

class DirectButtonTest : public DirectTest {
 protected:
  // The rectangle holds edges, not a size: {20, 30, 120, 55} gives a button 100 wide and 25 high.
  // The host owns the button and the direct form is its parent, so tests never delete it.
  TVellDirectButton* Button(TRect r) {
    auto* b = new TVellDirectButton(host_);
    b->SetBounds(r.left, r.top, r.Width(), r.Height());
    b->SetParent(form_);
    return b;
  }
  // The caption's rectangle in button coordinates.
  static TRect Local(TVellDirectButton* b) {
    // TextRect is in form coordinates. For a button at (20, 30), a caption at (59, 34) becomes
    // (39, 4).
    return b->TextRect().Offset(-b->FormRect().left, -b->FormRect().top);
  }
};

// How many regions the split margins cut a frame into: no margins, left and right only, or all
// four sides.
enum class Slicing { kNone, kThree, kNine };

struct BuildCase {
  int count;
  Slicing slicing;
};

class BuildStateImagesTest : public DirectButtonTest,
                             public testing::WithParamInterface<BuildCase> {};

// A frame is 12 x 10. Unsliced, the button shrinks to that; with three regions it keeps its width
// of 100 and takes the frame's height; with nine it keeps 100 x 25.
TEST_P(BuildStateImagesTest, CutsOneFramePerStateAndSizesTheButton) {
  const BuildCase c = GetParam();
  TVellDirectButton* b = Button({0, 0, 100, 25});
  b->SetAutoSize(c.slicing == Slicing::kNone);
  if (c.slicing != Slicing::kNone) b->BtnSplit()->SetLeft(4), b->BtnSplit()->SetRight(8);
  if (c.slicing == Slicing::kNine) b->BtnSplit()->SetTop(3), b->BtnSplit()->SetBottom(7);
  // The count goes in before the strip, since it tells how many frames the strip's width is
  // divided into.
  b->SetBtnStateCount(c.count);
  b->SetImgBtn(Strip(c.count).get());
  b->Loaded();
  ASSERT_TRUE(b->StateImagesBuilt());
  const int w = c.slicing == Slicing::kNone ? 12 : 100;
  const int h = c.slicing == Slicing::kNine ? 25 : 10;
  EXPECT_EQ(b->Width(), w);
  EXPECT_EQ(b->Height(), h);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    TPngImage* image = b->StateImage(static_cast<S>(i));
    // One frame alone is the over image; else frame i is state i.
    const bool has = c.count == 1 ? i == 1 : i < c.count;
    ASSERT_EQ(image != nullptr, has);
    if (!has) continue;
    EXPECT_EQ(image->Width(), w);
    EXPECT_EQ(image->Height(), h);
    // Scans a whole row, so a column taken from a neighbouring frame or left unfilled by the
    // stretching shows up.
    for (int x = 0; x < w; ++x)
      EXPECT_EQ(At(*image, x, h / 2), FrameColour(c.count == 1 ? 0 : i)) << x;
  }
  // Focus has no image of its own, even when the strip has six frames.
  EXPECT_EQ(b->StateImage(S::bsFocus), nullptr);
}

std::vector<BuildCase> BuildCases() {
  std::vector<BuildCase> out;
  for (int count : {1, 3, 4, 6})
    for (Slicing s : {Slicing::kNone, Slicing::kThree, Slicing::kNine}) out.push_back({count, s});
  return out;
}
INSTANTIATE_TEST_SUITE_P(Counts, BuildStateImagesTest, testing::ValuesIn(BuildCases()));

// Only the selected state borrows: with four frames, the last index is 3, so bsSelect (4) takes
// the down frame, 2. A missing disabled frame gives no image, as does the normal state of a
// one-frame strip.
TEST_F(DirectButtonTest, EachStatusDrawsItsImageAndSelectFallsBackToDown) {
  struct Case {
    int count;
    S status;
    int frame;  // -1: no image
  };
  const Case cases[] = {
      {3, S::bsNormal, 0}, {3, S::bsOver, 1},    {3, S::bsDown, 2},   {3, S::bsDisable, -1},
      {3, S::bsSelect, 2}, {5, S::bsSelect, 4},  {6, S::bsFocus, -1}, {1, S::bsNormal, -1},
      {1, S::bsOver, 0},   {4, S::bsDisable, 3}, {4, S::bsSelect, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " " << static_cast<int>(c.status));
    TVellDirectButton* b = Button({0, 0, 100, 25});
    b->SetBtnStateCount(c.count);
    b->SetImgBtn(Strip(c.count).get());
    b->Loaded();
    b->SetBtnStatus(c.status);
    TPngImage* image = b->CurrentImage();
    ASSERT_EQ(image != nullptr, c.frame != -1);
    if (image) {
      EXPECT_EQ(At(*image, 5, 5), FrameColour(c.frame));
    }
  }
}

TEST_F(DirectButtonTest, StatusFollowsEnabledPressedAndHotButASelectionStays) {
  TVellDirectButton* b = Button({0, 0, 100, 25});
  b->UpdateStatus();
  EXPECT_EQ(b->BtnStatus(), S::bsNormal);
  b->SetBtnStatus(S::bsSelect);
  b->UpdateStatus();
  EXPECT_EQ(b->BtnStatus(), S::bsSelect);
  // Disabling outranks a selection, which UpdateStatus otherwise leaves alone.
  b->SetEnabled(false);
  b->UpdateStatus();
  EXPECT_EQ(b->BtnStatus(), S::bsDisable);
}

TEST_F(DirectButtonTest, HoverAndPressDrawTheirFrames) {
  TVellDirectButton* b = Button({40, 50, 100, 25});
  b->SetBtnStateCount(3);
  b->SetImgBtn(Strip(3).get());
  b->Loaded();
  Show();
  EXPECT_EQ(Back(45, 55), FrameColour(0));
  MoveTo(45, 55);
  EXPECT_EQ(Back(45, 55), FrameColour(1));
  hb_->Press();
  EXPECT_EQ(Back(45, 55), FrameColour(2));
  hb_->Release();
}

// The button still paints its released look after the click: the host goes afterwards.
TEST_F(DirectButtonTest, AClickThatFreesTheWindowFreesItOnceTheClickHasEnded) {
  TVellDirectButton* b = Button({40, 50, 100, 25});
  b->SetBtnStateCount(3);
  b->SetImgBtn(Strip(3).get());
  b->Loaded();
  Show();
  bool gone = false;
  // The flag records the real destruction, as opposed to the call to Free inside the click
  // handler.
  host_->OnDestroy = [&](classlib::TObject*) { gone = true; };
  b->Onclick = [&](classlib::TObject*) { host_->Free(); };
  MoveTo(45, 55);
  hb_->Press();
  hb_->Release();
  EXPECT_FALSE(gone);
  Settle();
  EXPECT_TRUE(gone);
}

// Here Loaded runs with no strip set, so SetImgBtn itself has to build the images and get them
// painted.
TEST_F(DirectButtonTest, AStripGivenAfterLoadingIsCutAtOnce) {
  TVellDirectButton* b = Button({40, 50, 100, 25});
  b->Loaded();
  Show();
  b->SetBtnStateCount(3);
  b->SetImgBtn(Strip(3).get());
  ASSERT_NE(b->StateImage(S::bsNormal), nullptr);
  EXPECT_EQ(Back(45, 55), FrameColour(0));
}

// The fixed text engine: 7 pixels a character, lines 16 high. "abc" is 21 x 16.
TEST_F(DirectButtonTest, CaptionPlacesFollowTheJustification) {
  struct Case {
    const char* name;
    std::function<void(TVellDirectButton*)> set;
    TRect expected;
  };
  const auto graph = [](TVellDirectButton* b) {
    b->SetGraph(skin::CreateSolidPng(10, 10, gdi::MakeRgb(0, 0, 0), 255).get());
  };
  // The button is 100 x 25. Centred, the caption starts at (100 - 21) / 2 = 39 and (25 - 16) / 2 =
  // 4; a right limit of 50 centres it in 50 pixels, at 14. Right-justified text ends 2 pixels
  // before the edge, at 98. A group's rectangle is 23 wide, and the 10-pixel icon moves it right
  // by half its width, from 40 to 45.
  const Case cases[] = {
      {"centred", [](TVellDirectButton*) {}, {39, 4, 60, 20}},
      {"right", [](TVellDirectButton* b) { b->SetRightJustify(true); }, {77, 4, 98, 20}},
      {"left with fix",
       [](TVellDirectButton* b) { b->SetJustCaptionLeft(true), b->SetCaptionLeftFix(5); },
       {5, 4, 26, 20}},
      {"right limit", [](TVellDirectButton* b) { b->SetRightLimite(50); }, {14, 4, 35, 20}},
      {"top fix", [](TVellDirectButton* b) { b->SetCaptionTopFix(3); }, {39, 7, 60, 23}},
      {"group without icon",
       [](TVellDirectButton* b) { b->SetCenterJustify(true); },
       {40, 4, 63, 20}},
      {"group with icon",
       [&](TVellDirectButton* b) { b->SetCenterJustify(true), graph(b); },
       {45, 4, 68, 20}},
      {"after the icon", graph, {14, 4, 35, 20}},
  };
  Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVellDirectButton* b = Button({20, 30, 120, 55});
    b->SetCaption(u"abc");
    c.set(b);
    b->Loaded();
    form_->FullRepaint();
    EXPECT_EQ(Local(b), c.expected);
    EXPECT_FALSE(b->Truncated());
    // Hidden so that it does not lie over the next case's button at the same place.
    b->SetVisible(false);
  }
}

TEST_F(DirectButtonTest, AnIconBesideAJustifiedCaptionSitsLeftOfIt) {
  TVellDirectButton* b = Button({20, 30, 120, 55});
  b->SetCaption(u"abc");
  b->SetCenterJustify(true);
  b->SetGraph(skin::CreateSolidPng(10, 10, gdi::MakeRgb(0, 0, 0), 255).get());
  b->Loaded();
  Show();
  // The caption starts at 45, and the icon ends 2 pixels before it: 33 to 43 across, and (25 - 10)
  // / 2 = 7 down.
  EXPECT_EQ(b->GraphRect(), (TRect{20 + 45 - 12, 30 + 7, 20 + 45 - 2, 30 + 17}));
}

TEST_F(DirectButtonTest, ACutCaptionBecomesTheHintAndTheFormerHintComesBack) {
  Show();
  for (const char16_t* hint : {u"former", u""}) {
    TVellDirectButton* b = Button({20, 30, 120, 55});
    b->SetHint(hint);
    b->SetShowHint(false);
    b->Loaded();
    form_->FullRepaint();
    // The second round shows that the former hint was restored and saved again, not replaced by
    // the cut caption.
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      // 22 characters at 7 pixels need 154, more than the button's 100; "short" needs 35.
      b->SetCaption(u"a caption far too long");
      EXPECT_TRUE(b->Truncated());
      EXPECT_EQ(Local(b).right, 98);
      EXPECT_EQ(b->Hint(), u"a caption far too long");
      EXPECT_TRUE(b->ShowHint());
      b->SetCaption(u"short");
      EXPECT_FALSE(b->Truncated());
      EXPECT_EQ(b->Hint(), hint);
      EXPECT_FALSE(b->ShowHint());
    }
    b->SetVisible(false);
  }
}

TEST_F(DirectButtonTest, PressingATabDeselectsItsGroupWithOnePush) {
  auto tab = [&](int x, int group) {
    TVellDirectButton* b = Button({x, 30, x + 40, 55});
    b->SetButtonTab(true);
    b->SetGroupIndex(group);
    b->Loaded();
    return b;
  };
  TVellDirectButton* first = tab(10, 1);
  TVellDirectButton* second = tab(60, 1);
  TVellDirectButton* other = tab(110, 2);
  first->SetBtnStatus(S::bsSelect);
  other->SetBtnStatus(S::bsSelect);
  int selects = 0;
  second->OnSelect = [&](classlib::TObject*) { ++selects; };
  Show();
  MoveTo(70, 40);
  // Counted after the move, so that a repaint for hovering is left out of the difference.
  const int pushes = Pushes();
  hb_->Press();
  EXPECT_EQ(selects, 1);
  EXPECT_EQ(second->BtnStatus(), S::bsSelect);
  EXPECT_EQ(first->BtnStatus(), S::bsNormal);
  EXPECT_EQ(other->BtnStatus(), S::bsSelect);
  // One push for the group, one for the press itself.
  EXPECT_EQ(Pushes() - pushes, 2);
  hb_->Release();
  // A selected tab ignores further presses.
  hb_->Press();
  EXPECT_EQ(selects, 1);
  EXPECT_FALSE(second->Pressed());
  hb_->Release();
}

}  // namespace
}  // namespace vt::direct::test
