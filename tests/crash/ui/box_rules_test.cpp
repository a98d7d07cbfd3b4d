/*
 * Checks the decisions behind the crash box, apart from any window. PlanButtons turns the facts of
 * a failure and the user's settings into a plan: visible buttons, focus, countdown button and
 * height. CloseAction reads that plan when the box is asked to close, and ButtonAction maps a
 * pressed button to what is done. BreakMessage and the countdown functions stand alone and are
 * checked with plain values.
 */
#include "crash/ui/box_rules.h"

#include <gtest/gtest.h>

namespace vt::crash {
namespace {

// Codes index the array directly, so they must lie below kBtnCount; buttons not listed stay false.
std::array<bool, kBtnCount> Visible(std::initializer_list<int> codes) {
  std::array<bool, kBtnCount> v{};
  for (int c : codes) v[c] = true;
  return v;
}

// A full stop followed by a space breaks the line when it is at least the 20th character and at
// least 10 characters precede the end after it. The line break replaces the space, so 19 letters,
// the stop, the space and 9 letters, 30 in all, is the shortest text that changes.
TEST(BoxRules, MessageIsBrokenOnlyWellInsideTheText) {
  const std::u16string a19(19, u'a'), a18(18, u'a');
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {a19 + u". bbbbbbbbb", a19 + u".\r\nbbbbbbbbb"},      // "." at 20, 10 before the end
      {a19 + u". bbbbbbbb", a19 + u". bbbbbbbb"},           // fewer than 30 characters
      {a18 + u". bbbbbbbbbbbbb", a18 + u". bbbbbbbbbbbbb"}, // "." at 19
      {a19 + u". bb. cccccccccc", a19 + u".\r\nbb.\r\ncccccccccc"},
      {a19 + u".x bbbbbbbbb", a19 + u".x bbbbbbbbb"},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(BreakMessage(c.in), c.out);
}

TEST(BoxRules, VisibilityFollowsModeAndSettings) {
  BoxFacts full;
  full.visible_setting = Visible({kBtnSend, kBtnShow, kBtnContinue, kBtnClose});
  EXPECT_EQ(PlanButtons(full).visible, Visible({kBtnSend, kBtnShow, kBtnContinue, kBtnClose}));
  full.auto_show_bug_rep = true;  // the report is open: no Show button
  EXPECT_EQ(PlanButtons(full).visible, Visible({kBtnSend, kBtnContinue, kBtnClose}));
  EXPECT_TRUE(PlanButtons(full).report_shown);

  // The copy keeps auto_show_bug_rep set, which proves that the details mode overrides it: Show
  // stays visible and the report stays closed.
  BoxFacts details = full;
  details.mode = BoxMode::kMessageWithDetails;
  EXPECT_EQ(PlanButtons(details).visible, Visible({kBtnShow, kBtnContinue}));
  EXPECT_FALSE(PlanButtons(details).report_shown);
  EXPECT_EQ(PlanButtons(details).button_height, 23);
  BoxFacts message = full;
  message.mode = BoxMode::kMessage;
  message.visible_setting = {};
  EXPECT_EQ(PlanButtons(message).visible, Visible({kBtnContinue}));
  EXPECT_EQ(PlanButtons(message).focus, kBtnContinue);

  full.ugly_buttons = true;
  EXPECT_EQ(PlanButtons(full).button_height, 26);
}

// Among the automatic actions Close goes before Restart, and Restart before Continue, but an
// action whose button is hidden is passed over. Continue also needs can_continue. The value -1
// stands for no focus or no countdown.
TEST(BoxRules, FocusedButtonAndCountdownFollowTheAutomaticActions) {
  struct Case {
    bool auto_close, auto_restart, auto_continue, can_continue;
    std::array<bool, kBtnCount> visible;
    int focused_setting, want_focused, want_focus, want_auto;
  } cases[] = {
      {false, false, false, true, Visible({kBtnSend, kBtnClose}), kBtnSend, kBtnSend, kBtnSend, -1},
      {true, true, true, true, Visible({kBtnRestart, kBtnClose}), 0, kBtnClose, kBtnClose, kBtnClose},
      {true, true, false, true, Visible({kBtnRestart}), 0, kBtnRestart, kBtnRestart, kBtnRestart},
      {false, false, true, true, Visible({kBtnContinue}), 0, kBtnContinue, kBtnContinue, kBtnContinue},
      {false, false, true, false, Visible({kBtnContinue}), 0, 0, -1, -1},
      {false, false, false, true, Visible({kBtnSave}), 0x80 | kBtnSave, 0x80 | kBtnSave, kBtnSave, -1},
      {false, false, false, true, Visible({kBtnSave}), kBtnSend, kBtnSend, -1, -1},  // hidden
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.focused_setting << " " << c.auto_close << c.auto_restart << c.auto_continue);
    BoxFacts f;
    f.visible_setting = c.visible;
    f.auto_close = c.auto_close;
    f.auto_restart = c.auto_restart;
    f.auto_continue = c.auto_continue;
    f.can_continue = c.can_continue;
    f.focused_button = c.focused_setting;
    const ButtonPlan plan = PlanButtons(f);
    // This keeps the setting as given, with its 0x80 bit and even when it names a hidden button;
    // focus is the usable code, without that bit, or -1.
    EXPECT_EQ(plan.focused_button, c.want_focused);
    EXPECT_EQ(plan.focus, c.want_focus);
    EXPECT_EQ(plan.auto_button, c.want_auto);
  }
}

TEST(BoxRules, ContinueIsDisabledOnlyWhenAnotherWayOutExists) {
  BoxFacts f;
  f.can_continue = false;
  f.visible_setting = Visible({kBtnContinue, kBtnClose});
  EXPECT_TRUE(PlanButtons(f).continue_disabled);
  f.visible_setting = Visible({kBtnContinue});
  // As the sole button Continue stays enabled, or the box would have no way out; ButtonAction then
  // turns the press into Close.
  EXPECT_FALSE(PlanButtons(f).continue_disabled);
  f.can_continue = true;
  f.visible_setting = Visible({kBtnContinue, kBtnRestart});
  EXPECT_FALSE(PlanButtons(f).continue_disabled);
}

// A setting that names Continue, Restart or Close decides first, even for a hidden Restart.
// Otherwise the choice is Continue if the program can go on, then Close, then Restart. With Send
// alone there is nothing to choose and the result is -1.
TEST(BoxRules, CloseRequestChoosesAnAction) {
  struct Case {
    BoxMode mode;
    std::array<bool, kBtnCount> visible;
    int focused;
    bool can_continue;
    int want;
  } cases[] = {
      {BoxMode::kFull, Visible({kBtnContinue, kBtnClose}), kBtnRestart, true, kBtnRestart},
      {BoxMode::kFull, Visible({kBtnContinue, kBtnClose}), kBtnClose, true, kBtnClose},
      {BoxMode::kFull, Visible({kBtnContinue, kBtnClose}), kBtnContinue, true, kBtnContinue},
      {BoxMode::kFull, Visible({kBtnContinue, kBtnClose}), 0, true, kBtnContinue},
      {BoxMode::kFull, Visible({kBtnContinue, kBtnRestart, kBtnClose}), 0, false, kBtnClose},
      {BoxMode::kFull, Visible({kBtnContinue, kBtnRestart}), 0, false, kBtnRestart},
      {BoxMode::kFull, Visible({kBtnSend}), 0, true, -1},
      {BoxMode::kMessage, {}, 0, false, kBtnClose},
      {BoxMode::kMessage, {}, 0, true, kBtnContinue},
      // A failure that cannot go on is closed even where the setting names Continue.
      {BoxMode::kFull, Visible({kBtnContinue, kBtnClose}), kBtnContinue, false, kBtnClose},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.mode) << " focused " << c.focused);
    BoxFacts f;
    f.mode = c.mode;
    f.visible_setting = c.visible;
    f.focused_button = c.focused;
    f.can_continue = c.can_continue;
    EXPECT_EQ(CloseAction(PlanButtons(f), c.can_continue), c.want);
  }
  EXPECT_EQ(ButtonAction(kBtnContinue, false), kBtnClose);
  EXPECT_EQ(ButtonAction(kBtnContinue, true), kBtnContinue);
  EXPECT_EQ(ButtonAction(kBtnSave, false), kBtnSave);
}

// The marker moves in proportion to elapsed milliseconds over a delay in seconds: 2500 of 5000
// across 75 pixels is 37.5, rounded to 38. Ugly buttons keep it between 5 and 69, so halfway is 5
// + 32 = 37. A delay of 0 gives 0 instead of a division by zero.
TEST(BoxRules, CountdownMarkerPositions) {
  struct Case {
    uint32_t elapsed;
    int width, delay;
    bool ugly;
    int want;
  } cases[] = {
      {0, 75, 5, false, 0},    {2500, 75, 5, false, 38}, {5000, 75, 5, false, 75},
      {0, 75, 5, true, 5},     {2500, 75, 5, true, 37},  {5000, 75, 5, true, 69},
      {1000, 75, 0, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CountdownX(c.elapsed, c.width, c.delay, c.ugly), c.want) << c.elapsed << " " << c.ugly;
  EXPECT_EQ(CountdownEnd(75, false), 75);
  // The end must equal CountdownX at full time, which is 69 for this style in the table above.
  EXPECT_EQ(CountdownEnd(75, true), 69);
}

}  // namespace
}  // namespace vt::crash
