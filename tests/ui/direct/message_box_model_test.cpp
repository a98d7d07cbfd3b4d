/*
 * Checks the message box's geometry and its answers without opening a window. LayoutMessageBox
 * turns a skin, a text size and a button set into rectangles; TMessageBoxState takes that layout
 * in Start and then keys, moves, presses and releases, each returning an Outcome that says whether
 * to close, redraw or drag. Start has to come first, since the state needs the rectangles and the
 * buttons. Result gives the answer as the Win32 codes 1 (OK), 6 (Yes) and 7 (No), and holds a
 * default before anything has been answered.
 */
#include "ui/direct/message_box_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/win_constants.h"

namespace vt::direct::test {
namespace {

using gdi::Rect;
using Outcome = TMessageBoxState::Outcome;

const TMessageButtons kYesNo{TMessageButton::mbYes, TMessageButton::mbNo};
const TMessageButtons kOk{TMessageButton::mbOK};

// The main window's skin: a 292 x 162 box, 41 x 20 close frames, 98 x 24 buttons and four
// 51 x 51 icons, a 7-pixel outer band.
TMessageBoxSkin MainSkin() {
  TMessageBoxSkin s;
  s.alpha_width = 7;
  s.caption_height = 28;
  s.btn_close_left = 0;
  s.msg_row_count = 4;
  s.form = {292, 162};
  // One strip holds the four icons side by side, so an icon is 204 / 4 = 51 wide.
  s.msg_strip = {204, 51};
  s.close_frame = {41, 20};
  s.btn_frame = {98, 24};
  return s;
}

TEST(MessageBoxLayout, TheSkinSizeAndItsButtons) {
  const TMessageBoxLayout yes_no = LayoutMessageBox(MainSkin(), {191, 15}, kYesNo);
  EXPECT_EQ(yes_no.width, 292);
  EXPECT_EQ(yes_no.height, 162);
  EXPECT_FALSE(yes_no.widened);
  EXPECT_EQ(yes_no.rows, 4);
  // Measured from the right edge: 292 - 7 for the band gives 285, and the 41-pixel frame starts at
  // 244.
  EXPECT_EQ(yes_no.close, (Rect{244, 7, 285, 27}));
  // The pair is 98 + 4 + 98 = 200 wide and centred, so it starts at (292 - 200) / 2 = 46. The
  // second button is the left one.
  EXPECT_EQ(yes_no.second, (Rect{46, 121, 144, 145}));  // Yes
  EXPECT_EQ(yes_no.first, (Rect{148, 121, 246, 145}));  // No
  const TMessageBoxLayout ok = LayoutMessageBox(MainSkin(), {100, 15}, kOk);
  EXPECT_EQ(ok.first, (Rect{97, 121, 195, 145}));
  // A left of -1 marks the second button as absent.
  EXPECT_EQ(ok.second.left, -1);
}

TEST(MessageBoxLayout, AWideTextWidensTheBoxWithThreeRowsLeavingTheSkinsCount) {
  TMessageBoxSkin skin = MainSkin();
  // A text 191 wide still fits the skin's 292 in the test above; 195 is just enough to need one
  // pixel more.
  const TMessageBoxLayout wide = LayoutMessageBox(skin, {195, 15}, kOk);
  EXPECT_EQ(wide.width, 293);
  EXPECT_TRUE(wide.widened);
  EXPECT_EQ(wide.rows, 3);
  EXPECT_EQ(wide.first.left, (293 - 98) / 2);
  EXPECT_EQ(LayoutMessageBox(skin, {100, 15}, kOk).rows, 4);  // a later box keeps its rows
  // The skin's 162 is not a fixed height: a text 40 high raises it to 195.
  EXPECT_EQ(LayoutMessageBox(skin, {100, 40}, kOk).height, 51 + 120 + 24);
}

// A message too long for one screen: the box keeps to the work area's width and wraps the
// text onto the rows it needs, still below the caption and above the buttons.
TEST(MessageBoxLayout, ALongTextKeepsTheBoxWithinTheWorkArea) {
  const TMessageBoxSkin skin = MainSkin();
  const gdi::Size work{1920, 1040};
  const TMessageBoxLayout box = LayoutMessageBox(skin, {17000, 15}, kOk, work);
  EXPECT_EQ(box.width, 1920);
  EXPECT_LE(box.height, 1040);
  // The width left for text beside the icon: 1920 - 14 - 8 - 53 = 1845. With the spare row, 17000
  // + 1845 needs at least 11 rows.
  const int room = 1920 - 2 * skin.alpha_width - 8 - (skin.msg_strip.cx / 4 + 2);
  EXPECT_GE(box.rows * room, 17000 + room);  // a spare row for the ends of lines
  EXPECT_GE(box.height, skin.caption_height + box.rows * 17 + skin.btn_frame.cy);
  EXPECT_LE(box.close.right, 1920);
  EXPECT_LE(box.first.bottom, box.height);
  // Within the limit nothing changes.
  const TMessageBoxLayout small = LayoutMessageBox(skin, {195, 15}, kOk, work);
  EXPECT_EQ(small.width, LayoutMessageBox(skin, {195, 15}, kOk).width);
  EXPECT_EQ(small.rows, 3);
  // No taller than the work area either, with only the rows that fit above the buttons.
  const TMessageBoxLayout low = LayoutMessageBox(skin, {17000, 15}, kOk, {400, 300});
  EXPECT_EQ(low.height, 300);
  // The text starts 14 + 28 + 4 + 7 = 53 pixels down, and its last row has to end at or above the
  // top of the buttons.
  EXPECT_LE(2 * skin.alpha_width + skin.caption_height + 4 + 7 + low.rows * 17, low.first.top);
}

// Steps: 'K' then a key code, 'M' x y (move, button up), 'D' x y (drag move), 'P' press,
// 'R' release.
struct Step {
  // Presses and releases carry no point of their own; they act where the last move left the
  // pointer.
  char what;
  int a = 0;
  int b = 0;
};

struct ResultCase {
  const char* name;
  bool yes_no;
  std::vector<Step> steps;
  // What the final step alone returned, or kNone for a case with no steps.
  Outcome last;
  int result;
};

class MessageBoxResults : public testing::TestWithParam<ResultCase> {};

TEST_P(MessageBoxResults, FollowTheKeysAndClicks) {
  const ResultCase& c = GetParam();
  const TMessageButtons buttons = c.yes_no ? kYesNo : kOk;
  TMessageBoxState state;
  state.Start(LayoutMessageBox(MainSkin(), {100, 15}, buttons), buttons);
  Outcome last = Outcome::kNone;
  for (const Step& s : c.steps) {
    switch (s.what) {
      case 'K':
        last = state.Key(static_cast<unsigned>(s.a));
        break;
      case 'M':
        last = state.Move({s.a, s.b}, false);
        break;
      case 'D':
        last = state.Move({s.a, s.b}, true);
        break;
      case 'P':
        last = state.Press();
        break;
      // Every letter not named above counts as a release, so a mistyped step would not be
      // reported.
      default:
        last = state.Release();
        break;
    }
  }
  EXPECT_EQ(last, c.last);
  EXPECT_EQ(state.Result(), c.result);
}

const Step kEnter{'K', win::VK_RETURN};
const Step kEscape{'K', win::VK_ESCAPE};
const Step kRight{'K', win::VK_RIGHT};

// The points follow from MainSkin's layout: (250, 10) is in the close frame, (50, 130) on Yes,
// (150, 130) on No and (20, 60) on the bare body. Focus starts on Yes and Right moves it to the
// other button, so two Rights come back to Yes. An unanswered Yes/No box reports 7 and an OK box
// 1, which is why a release away from the pressed button still gives 7.
INSTANTIATE_TEST_SUITE_P(
    Table, MessageBoxResults,
    testing::Values(
        ResultCase{"YesNoEnterIsYes", true, {kEnter}, Outcome::kClose, 6},
        ResultCase{"YesNoRightEnterIsNo", true, {kRight, kEnter}, Outcome::kClose, 7},
        ResultCase{"YesNoRightTwiceEnterIsYes", true, {kRight, kRight, kEnter}, Outcome::kClose, 6},
        ResultCase{"YesNoEscapeIsOne", true, {kEscape}, Outcome::kClose, 1},
        ResultCase{"YesNoCloseButton", true, {{'M', 250, 10}, {'P'}, {'R'}}, Outcome::kClose, 1},
        ResultCase{"ClickOnNo", true, {{'M', 150, 130}, {'P'}, {'R'}}, Outcome::kClose, 7},
        ResultCase{"ClickOnYes", true, {{'M', 50, 130}, {'P'}, {'R'}}, Outcome::kClose, 6},
        ResultCase{"PressOnYesReleasedElsewhere",
                   true,
                   {{'M', 50, 130}, {'P'}, {'M', 20, 60}, {'R'}},
                   Outcome::kRedraw,
                   7},
        ResultCase{"ASystemCloseOfAYesNoBoxIsNo", true, {}, Outcome::kNone, 7},
        ResultCase{"OkEnter", false, {kEnter}, Outcome::kClose, 1},
        ResultCase{"OkArrowsDoNothing", false, {kRight}, Outcome::kNone, 1},
        ResultCase{"OkClick", false, {{'M', 100, 130}, {'P'}, {'R'}}, Outcome::kClose, 1},
        ResultCase{"HoverOverTheBodyDoesNotDrag", false, {{'M', 20, 60}}, Outcome::kNone, 1},
        ResultCase{"APressOnTheBodyDrags", false, {{'P'}, {'D', 20, 60}}, Outcome::kDrag, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageBoxState, ANewBoxForgetsTheLastAnswer) {
  TMessageBoxState state;
  const auto layout = LayoutMessageBox(MainSkin(), {100, 15}, kYesNo);
  state.Start(layout, kYesNo);
  state.Key(win::VK_RETURN);
  ASSERT_EQ(state.Result(), 6);
  // Starting again has to drop the 6; otherwise closing the new box from outside would report the
  // earlier Yes.
  state.Start(layout, kYesNo);
  EXPECT_EQ(state.Result(), 7);  // what a system close now returns
}

TEST(MessageBoxState, APressFocusesAndAReleaseElsewhereClearsTheLook) {
  TMessageBoxState state;
  state.Start(LayoutMessageBox(MainSkin(), {100, 15}, kYesNo), kYesNo);
  EXPECT_TRUE(state.State(TMessageBoxState::kSecond).focused);
  // This point is on No, the first button, while the focus is still on Yes.
  state.Move({150, 130}, false);
  state.Press();
  EXPECT_TRUE(state.State(TMessageBoxState::kFirst).down);
  EXPECT_TRUE(state.State(TMessageBoxState::kFirst).focused);
  EXPECT_FALSE(state.State(TMessageBoxState::kSecond).focused);
  // Leaving with the button held ends the hot look, but the pressed look is only checked as gone
  // after the release.
  state.Move({20, 60}, true);
  EXPECT_FALSE(state.State(TMessageBoxState::kFirst).hot);
  EXPECT_EQ(state.Release(), Outcome::kRedraw);
  EXPECT_FALSE(state.State(TMessageBoxState::kFirst).down);
}

}  // namespace
}  // namespace vt::direct::test
