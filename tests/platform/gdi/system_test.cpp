/*
 * Checks system values, both fixed and settable: screen size, metrics, colours and keyboard
 * repeat. The display and repeat settings outlive a test, so one that changes them passes an empty
 * value afterwards to bring the defaults back.
 */
#include "platform/gdi/system.h"

#include <gtest/gtest.h>

namespace vt::gdi {
namespace {

TEST(SystemFacts, ScreenMetricsFollowTheDisplaySource) {
  SetDisplayInfo({});
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
  EXPECT_EQ(GetDisplayInfo().work_area, (Rect{0, 0, 1920, 1040}));
  SetDisplayInfo({{0, 0, 1280, 800}, {0, 30, 1280, 800}});
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 800);
  EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), 1280);
  EXPECT_EQ(GetDisplayInfo().work_area.top, 30);
  SetDisplayInfo({});
}

TEST(SystemFacts, MetricsAndColoursAreWindowsTens) {
  EXPECT_EQ(GetSystemMetrics(SM_CYVTHUMB), 17);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 23);
  EXPECT_EQ(GetSystemMetrics(SM_CYSMCAPTION), 23);
  EXPECT_EQ(GetSystemMetrics(SM_CXMENUCHECK), 15);
  EXPECT_EQ(GetSystemMetrics(SM_CXFRAME), 4);
  EXPECT_EQ(GetSystemMetrics(SM_CYDLGFRAME), 3);
  EXPECT_EQ(GetSystemMetrics(SM_CYCURSOR), 32);
  EXPECT_EQ(GetSystemMetrics(-1), 0);
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), 0xFFFFFFu);
  EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), MakeRgb(153, 180, 209));
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), MakeRgb(0, 120, 215));
  EXPECT_EQ(GetSysColor(99), 0u);
  // System colour references resolve; plain colours and clNone pass through.
  EXPECT_EQ(ResolveColor(0xFF000005), 0xFFFFFFu);
  // With a top byte of 0xFF the low byte is a colour index: 10 here, and 5, COLOR_WINDOW, above.
  EXPECT_EQ(ResolveColor(0xFF00000A), MakeRgb(180, 180, 180));
  EXPECT_EQ(ResolveColor(0x123456), 0x123456u);
  EXPECT_EQ(ResolveColor(0x1FFFFFFF), 0x1FFFFFFFu);
}

TEST(SystemFacts, KeyboardRepeatIsClampedAndConvertedFromTiming) {
  EXPECT_EQ(GetKeyboardRepeat().delay, 1);
  EXPECT_EQ(GetKeyboardRepeat().speed, 31);
  SetKeyboardRepeat({7, -3});
  EXPECT_EQ(GetKeyboardRepeat().delay, 3);
  EXPECT_EQ(GetKeyboardRepeat().speed, 0);
  SetKeyboardRepeat({});

  // Delay steps lie 250 ms apart, starting at 250, and the nearest wins: 660 is closer to 750 than
  // to 500, so 2. Rates from 2.5 to 30 spread over 0 to 31: 25 gives 22.5 / 27.5 * 31 = 25.4, so
  // 25. Values outside, such as 60 or 0, are held at the ends.
  struct Case {
    int delay_ms;
    double rate;
    int delay, speed;
  } cases[] = {
      {250, 2.5, 0, 0}, {500, 30, 1, 31}, {660, 25, 2, 25}, {1000, 60, 3, 31}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    const KeyboardRepeat r = KeyboardRepeatFromTiming(c.delay_ms, c.rate);
    EXPECT_EQ(r.delay, c.delay) << c.delay_ms;
    EXPECT_EQ(r.speed, c.speed) << c.rate;
  }
}

}  // namespace
}  // namespace vt::gdi
