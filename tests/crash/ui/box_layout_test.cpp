/*
 * Checks the pixel geometry of the crash box for its full, message and details forms. A test's
 * facts go through PlanButtons, which settles the visible buttons, and LayoutBox then places them
 * around a message whose size it asks for through a callback. Most tests answer that callback with
 * a fixed size, so the expected rectangles depend on the layout arithmetic alone; the last one
 * measures real text with a fixed-width engine.
 */
#include "crash/ui/box_layout.h"

#include <gtest/gtest.h>

#include "platform/gdi/fixed_text_engine.h"
#include "platform/gdi/text_layout.h"

namespace vt::crash {
namespace {

using gdi::Rect;

struct Fixture {
  std::array<bool, kBtnCount> visible;
  BoxMode mode;
  bool report;
  std::array<int, kBtnCount> captions;
  bool icon;
  // Reported as the message size whatever width is offered, so a test must choose one that would
  // fit.
  gdi::Size text;
};

// The same mode goes to the plan and to the layout, which have to agree. The callback captures
// locals by reference and so must not outlive this call.
BoxLayout Lay(const Fixture& f, int* asked_width = nullptr) {
  BoxFacts facts;
  facts.mode = f.mode;
  facts.visible_setting = f.visible;
  facts.auto_show_bug_rep = f.report;
  BoxMetrics m;
  m.caption_widths = f.captions;
  m.has_icon = f.icon;
  m.measure_message = [&](int width) {
    if (asked_width) *asked_width = width;
    return f.text;
  };
  return LayoutBox(PlanButtons(facts), f.mode, m);
}

// Rect stores its right and bottom edges, so At(6, 59, 65, 22) is {6, 59, 71, 81}.
Rect At(int x, int y, int w, int h) { return Rect{x, y, x + w, y + h}; }

TEST(BoxLayout, FullBoxWithAColumnOfThree) {
  int asked = 0;
  const BoxLayout l = Lay({{true, true, true, true, true, true, true}, BoxMode::kFull, false,
                           {30, 30, 30, 30, 40, 40, 40}, false, {300, 26}},
                          &asked);
  EXPECT_TRUE(l.column);
  // The 119 pixels are kept for the button column and margins; the 300 pixel text plus 119 then
  // gives the client width 419.
  EXPECT_EQ(asked, 664 - 119);
  EXPECT_EQ(l.client, (gdi::Size{419, 104}));
  EXPECT_EQ(l.buttons_top, 7);  // one row higher, but not above 7
  EXPECT_EQ(l.buttons[kBtnSend], At(6, 59, 65, 22));
  EXPECT_EQ(l.buttons[kBtnShow], At(213, 59, 65, 22));
  EXPECT_EQ(l.buttons[kBtnContinue], At(332, 7, 75, 22));
  EXPECT_EQ(l.buttons[kBtnRestart], At(332, 33, 75, 22));
  EXPECT_EQ(l.buttons[kBtnClose], At(332, 59, 75, 22));
  EXPECT_EQ(l.message, At(11, 12, 300, 26));
  EXPECT_EQ(l.link_y, 85);
  EXPECT_EQ(l.face_bitmap_width, 75);
  EXPECT_TRUE(l.tabs.IsEmpty());
}

TEST(BoxLayout, OnlyTheRightHandButtonsStandInOneRowAtTheRightEdge) {
  const BoxLayout l = Lay({{false, false, false, false, true, true, true}, BoxMode::kFull, false,
                           {0, 0, 0, 0, 40, 40, 40}, false, {200, 13}});
  EXPECT_FALSE(l.column);
  // Here the buttons set the width: 6 + 3 * 75 + 2 * 4 for the gaps + 12 after the last = 251.
  EXPECT_EQ(l.client, (gdi::Size{251, 89}));
  EXPECT_EQ(l.buttons[kBtnContinue], At(6, 44, 75, 22));
  EXPECT_EQ(l.buttons[kBtnRestart], At(85, 44, 75, 22));
  EXPECT_EQ(l.buttons[kBtnClose], At(164, 44, 75, 22));
  EXPECT_EQ(l.buttons[kBtnClose].right + 4, l.client.cx - 8);
}

TEST(BoxLayout, MessageBoxCentresOkBesideTheIcon) {
  // No button is set visible, yet Continue appears: in this mode the plan ignores the settings.
  // The icon moves the message from x 11 to 51.
  const BoxLayout l = Lay({{}, BoxMode::kMessage, false, {0, 0, 0, 0, 14, 0, 0}, true, {150, 13}});
  EXPECT_EQ(l.icon, At(9, 10, 32, 32));
  EXPECT_EQ(l.client, (gdi::Size{216, 98}));
  EXPECT_EQ(l.buttons[kBtnContinue], At(67, 58, 75, 23));
  EXPECT_EQ(l.message, At(51, 18, 150, 13));
  EXPECT_EQ(l.link_y, -1);
}

TEST(BoxLayout, MessageBoxWithDetails) {
  const BoxLayout l = Lay({{}, BoxMode::kMessageWithDetails, false, {0, 0, 0, 42, 14, 0, 0}, false, {400, 39}});
  EXPECT_EQ(l.client, (gdi::Size{426, 122}));
  EXPECT_EQ(l.buttons[kBtnContinue], At(131, 71, 75, 23));
  // Continue keeps the width 75 for its short caption, while the 42 pixel caption widens this
  // button to 77. It starts 6 pixels after Continue: 131 + 75 + 6 = 212.
  EXPECT_EQ(l.buttons[kBtnShow], At(212, 71, 77, 23));
  EXPECT_EQ(l.link_y, 103);
}

TEST(BoxLayout, OpenReportWidensTheBoxAndAddsTheTabs) {
  const BoxLayout l = Lay({{true, true, false, true, true, false, true}, BoxMode::kFull, true,
                           {30, 30, 0, 30, 40, 0, 40}, false, {300, 13}});
  // An open report drops the Show button from the plan although its setting is true, and a dropped
  // button keeps an empty rectangle.
  EXPECT_EQ(l.buttons[kBtnShow], Rect{});
  EXPECT_EQ(l.client, (gdi::Size{664, 578}));
  EXPECT_EQ(l.buttons[kBtnSave], At(75, 44, 65, 22));
  EXPECT_EQ(l.buttons[kBtnContinue], At(577, 18, 75, 22));
  EXPECT_EQ(l.buttons[kBtnClose], At(577, 44, 75, 22));
  EXPECT_EQ(l.link_y, 70);
  EXPECT_EQ(l.tabs, At(5, 83, 649, 485));
}

TEST(BoxLayout, FixedMetricMessageWrapsToTheBoxWidth) {
  gdi::FixedTextEngine engine;  // 7 pixels a character, 16 a line
  const base::String text = BreakMessage(
      u"Access violation at address 00000000004011A3 in module \"velltarvik\". Read of address "
      u"0000000000000000.");
  int asked = 0;
  BoxFacts facts;
  facts.visible_setting = {true, true, true, true, true, true, true};
  BoxMetrics m;
  m.caption_widths = {28, 28, 35, 28, 56, 49, 35};
  m.measure_message = [&](int width) {
    asked = width;
    const Rect r = gdi::LayoutText(engine, gdi::Font{}, text, Rect{0, 0, width, 0},
                                   gdi::DT_CALCRECT | gdi::DT_WORDBREAK)
                       .calc_rect;
    return gdi::Size{r.Width(), r.Height()};
  };
  const BoxLayout l = LayoutBox(PlanButtons(facts), BoxMode::kFull, m);
  // The widest caption of the column is 56 here against 40 in the first test, so the reserve grows
  // by the same 16 pixels, from 119 to 135.
  EXPECT_EQ(asked, 664 - (95 + 40));
  // The break after the first sentence gives two lines, the first of 68 characters.
  EXPECT_EQ(l.message, At(11, 12, 68 * 7, 32));
  EXPECT_EQ(l.client.cx, 68 * 7 + 135);
}

}  // namespace
}  // namespace vt::crash
