/*
 * Checks how a panel draws its colour or three-band skin, how it groups children and which control
 * a click reaches. Each test puts panels and plain controls on the fixture's form, shows it, then
 * reads pixels back with Back or Bytes, or sends the mouse through hb_. Points are in form
 * coordinates, so expected values follow from a panel's bounds and the skin's split.
 */
#include <gtest/gtest.h>

#include "direct_fixture.h"
#include "ui/direct/direct_panel.h"

namespace vt::direct::test {
namespace {

constexpr Px kFirst{200, 40, 40, 255}, kMiddle{40, 200, 40, 255}, kLast{40, 40, 200, 255};

// A picture of three bands of kFirst, kMiddle and kLast, `a` and `b` - `a` pixels long,
// across (horizontal) or down.
PngPtr Bands(bool across, int a, int b, int length, int thickness) {
  const int w = across ? length : thickness, h = across ? thickness : length;
  auto png = TPngImage::CreateBlank(classlib::COLOR_RGBALPHA, 8, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int at = across ? x : y;
      Set(*png, x, y, at < a ? kFirst : at < b ? kMiddle : kLast);
    }
  return png;
}

class DirectPanelTest : public DirectTest {
 protected:
  // Leaves Loaded to the caller, so that colour, alpha, skin and split can be set before it.
  TVellDirectPanel* Make(TRect r) {
    auto* p = new TVellDirectPanel(host_);
    p->SetBounds(r.left, r.top, r.Width(), r.Height());
    p->SetParent(form_);
    return p;
  }
};

TEST_F(DirectPanelTest, AlphaZeroOnlyGroupsItsChildren) {
  Show();
  // Taken before the panel exists, as the picture that a panel of alpha 0 has to leave unchanged.
  const std::string ground = Bytes({20, 30, 110, 110});
  TVellDirectPanel* p = Make({20, 30, 170, 110});
  p->SetColor(gdi::MakeRgb(255, 255, 0));
  p->SetAlpha(0);
  p->Loaded();
  // Bounds are relative to the panel: 100, 40 lands at 120, 70 on the form. That puts (125, 75)
  // inside the child and keeps the child clear of the compared area, which ends at x 110.
  TSolidControl* child = Control(p, {100, 40, 140, 70});
  form_->FullRepaint();
  EXPECT_EQ(Bytes({20, 30, 110, 110}), ground);
  EXPECT_EQ(Back(125, 75), kNormal);
  EXPECT_GT(child->draws, 0);
}

// The composition draws siblings in child order; a click goes to what is seen at the point.
TEST_F(DirectPanelTest, AClickReachesTheControlDrawnOnTop) {
  TSolidControl* below = Control(form_, {30, 40, 60, 70});
  TVellDirectPanel* p = Make({20, 30, 170, 110});
  // Alpha 0 stops the panel's own drawing, not its clicks: it still takes the one at (45, 55) from
  // the control under it.
  p->SetAlpha(0);
  TSolidControl* above = Control(form_, {100, 40, 140, 70});
  Show();
  std::string clicked;
  // Handlers append rather than assign, so a click that reached two controls, or one control
  // twice, would show.
  below->Onclick = [&](classlib::TObject*) { clicked += "below "; };
  above->Onclick = [&](classlib::TObject*) { clicked += "above "; };
  p->Onclick = [&](classlib::TObject*) { clicked += "panel "; };
  struct Case {
    int x, y;
    const char* expected;
  } cases[] = {
      {120, 55, "above "},  // a later sibling lies over the panel's window
      {45, 55, "panel "},   // an earlier one lies under it
      {80, 90, "panel "},   // the panel alone
      {150, 55, "panel "},  // beside the later sibling
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    clicked.clear();
    MoveTo(c.x, c.y);
    hb_->Press();
    hb_->Release();
    Settle();
    EXPECT_EQ(clicked, c.expected);
  }
  // A hidden later sibling leaves the point to the panel.
  above->SetVisible(false);
  clicked.clear();
  MoveTo(120, 55);
  hb_->Press();
  hb_->Release();
  Settle();
  EXPECT_EQ(clicked, "panel ");
}

TEST_F(DirectPanelTest, SideBySideBandsKeepTheirHeight) {
  TVellDirectPanel* p = Make({20, 30, 170, 70});
  p->SetImgBack(Bands(true, 10, 20, 30, 12).get());
  p->ImgSplit()->SetLeft(10), p->ImgSplit()->SetRight(20);
  p->Loaded();
  Show();
  const Px ground = Back(100, 60);
  struct Case {
    int x, y;
    Px expected;
  };
  // The end bands keep their 10 pixels, x 20..30 and 160..170, and the middle one stretches from
  // 30 to 160. The strip stays 12 high, y 30..42, so y 41 is its last row and y 44 lies below it.
  const Case cases[] = {{21, 35, kFirst},   {28, 40, kFirst}, {31, 35, kMiddle}, {100, 40, kMiddle},
                        {158, 35, kMiddle}, {161, 35, kLast}, {168, 41, kLast}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(Back(c.x, c.y), c.expected);
  }
  EXPECT_NE(Back(100, 44), kMiddle);
  EXPECT_EQ(Back(100, 60), ground);
}

TEST_F(DirectPanelTest, StackedBandsSpanThePanel) {
  TVellDirectPanel* p = Make({20, 30, 120, 110});
  p->SetImgBack(Bands(false, 10, 30, 40, 12).get());
  p->ImgSplit()->SetTop(10), p->ImgSplit()->SetBottom(30);
  p->Loaded();
  Show();
  struct Case {
    int x, y;
    Px expected;
  };
  // Here the 12-pixel width is stretched to the panel's 100. The end bands keep their height, y
  // 30..40 and 100..110, and the middle grows from 20 rows to 60.
  const Case cases[] = {{21, 31, kFirst},   {118, 38, kFirst}, {60, 41, kMiddle},
                        {118, 98, kMiddle}, {21, 101, kLast},  {118, 108, kLast}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(Back(c.x, c.y), c.expected);
  }
}

TEST_F(DirectPanelTest, ANewColourShowsAtOnce) {
  TVellDirectPanel* p = Make({20, 30, 120, 110});
  p->SetColor(gdi::MakeRgb(255, 0, 0));
  p->Loaded();
  Show();
  EXPECT_EQ(Back(60, 60), (Px{255, 0, 0, 255}));
  const int pushes = Pushes();
  // No repaint is asked for here: the setter itself has to redraw the panel and push the result to
  // the window.
  p->SetColor(gdi::MakeRgb(0, 0, 255));
  EXPECT_EQ(Back(60, 60), (Px{0, 0, 255, 255}));
  EXPECT_GT(Pushes(), pushes);
}

}  // namespace
}  // namespace vt::direct::test
