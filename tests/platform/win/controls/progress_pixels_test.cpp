// "msctls_progress32" positions, "Static" text, and the pixels of a small dialog.
#include "controls_fixture.h"
#include "platform/gdi/system.h"
#include "platform/win/controls/draw.h"

namespace vt::win::testing {
namespace {

using ProgressTest = ControlsTest;

TEST_F(ProgressTest, PositionsStayInTheRange) {
  HWND bar = Add(kProgressClass, u"", 0, Rect(10, 10, 110, 25), 40);
  struct Case {
    UINT msg;
    WPARAM wparam;
    LPARAM lparam;
    LRESULT pos;
  };
  // The cases share one bar and run in order, each starting from the position the last one left.
  // 625 - 700 is below the range and stops at 0. A step of 60 from 260 gives 320, which is 20 past
  // the end of 300 and so lands at 200 + 20. Reordering the rows changes the expected values.
  const Case cases[] = {
      {PBM_SETPOS, 50, 0, 50},
      {PBM_SETPOS, 500, 0, 100},                 // the default range is 0 to 100
      {PBM_SETRANGE32, 0, 1000, 100},
      {PBM_SETPOS, 625, 0, 625},
      {PBM_DELTAPOS, static_cast<WPARAM>(-700), 0, 0},
      {PBM_SETRANGE, 0, MAKELPARAM(200, 300), 200},  // the position moves into a new range
      {PBM_SETSTEP, 60, 0, 200},
      {PBM_STEPIT, 0, 0, 260},
      {PBM_STEPIT, 0, 0, 220},                   // past the end it wraps round
  };
  for (const Case& c : cases) {
    SendMessage(bar, c.msg, c.wparam, c.lparam);
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), c.pos) << c.msg << " " << c.wparam;
  }
  // TRUE asks for the low end of the range and FALSE for the high end.
  EXPECT_EQ(SendMessage(bar, PBM_GETRANGE, TRUE, 0), 200);
  EXPECT_EQ(SendMessage(bar, PBM_GETRANGE, FALSE, 0), 300);
}

TEST_F(ProgressTest, ASmallDialogDrawsAsExpected) {
  using gdi::COLOR_BTNFACE, gdi::COLOR_BTNSHADOW, gdi::COLOR_HIGHLIGHT, gdi::COLOR_WINDOW,
      gdi::COLOR_WINDOWTEXT;
  // Repacks a system colour into the 0xRRGGBB form that Pixel returns, so the two compare
  // directly.
  auto sys = [](int index) {
    const gdi::ColorRef c = gdi::GetSysColor(index);
    return static_cast<uint32_t>(gdi::RValue(c)) << 16 | gdi::GValue(c) << 8 | gdi::BValue(c);
  };
  HWND bar = Add(kProgressClass, u"", 0, Rect(10, 10, 110, 24), 1);
  SendMessage(bar, PBM_SETPOS, 50, 0);
  Add(kButtonClass, u"OK", BS_DEFPUSHBUTTON, Rect(10, 40, 90, 63), 2);
  HWND check = Add(kButtonClass, u"x", BS_AUTOCHECKBOX, Rect(10, 70, 90, 90), 3);
  SendMessage(check, BM_SETCHECK, BST_CHECKED, 0);
  Add(kStaticClass, u"Ab", SS_RIGHT, Rect(100, 70, 200, 90), 4);
  struct Case {
    const char* what;
    int x, y;
    uint32_t rgb;
  };
  // The bar is 100 wide with its inside starting at 12; taking two pixels of edge on either side
  // leaves 96. Position 50 of 100 fills 48 of them, so offset 47 is filled and 49 is not.
  const Case cases[] = {
      {"bar frame", 10, 10, sys(COLOR_BTNSHADOW)},
      {"bar filled half", 12 + 47, 15, sys(COLOR_HIGHLIGHT)},
      {"bar empty half", 12 + 49, 15, sys(COLOR_WINDOW)},
      {"default button's frame", 10, 40, sys(COLOR_HIGHLIGHT)},
      {"its second frame", 11, 41, sys(COLOR_HIGHLIGHT)},
      {"its face", 13, 43, sys(COLOR_BTNFACE)},
      // "OK" is centred: 14 pixels in 80, starting at 43; the fixed engine's glyphs are boxes.
      {"caption", 10 + 33 + 1, 40 + 4, sys(gdi::COLOR_BTNTEXT)},
      {"check box frame", 10, 73, sys(COLOR_BTNSHADOW)},
      {"check box inside", 11, 74, sys(COLOR_WINDOW)},
      {"tick", 10 + 1 + 2, 74 + 5, sys(COLOR_WINDOWTEXT)},
      // "Ab" right-aligned in 100: from 186 to 200.
      {"right-aligned text", 200 - 14 + 1, 70 + 1, sys(COLOR_WINDOWTEXT)},
      {"static face", 150, 80, sys(COLOR_BTNFACE)},
  };
  for (const Case& c : cases) EXPECT_EQ(Pixel(c.x, c.y), c.rgb) << c.what;
}

TEST_F(ProgressTest, TheFocusRectangleInvertsEveryOtherPixel) {
  // No window is needed here: the rectangle is drawn straight onto a small white surface.
  gdi::Surface s(6, 4);
  gdi::Canvas c(s);
  c.FillRect(RECT{0, 0, 6, 4}, 0xFFFFFF);
  DrawFocusRect(c, RECT{0, 0, 6, 4});
  // A '#' is a pixel turned from white to black, which happens on the border where x + y is even.
  // A dot is a border pixel left alone and a space is the interior; both must stay white.
  const char* expected[] = {"#.#.#.", ".    #", "#    .", ".#.#.#"};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const char want = expected[y][x];
      // The mask drops the top byte, so only the colour is compared.
      const bool black = (s.Pixel(x, y) & 0xFFFFFF) == 0;
      EXPECT_EQ(black, want == '#') << x << "," << y;
    }
}

}  // namespace
}  // namespace vt::win::testing
