/*
 * Checks how a graphic control obtains its background, when it paints at all and which events it
 * fires. The fixture puts a probe inside a counting parent on a shown form. The probe records a
 * pixel of its back buffer before the inherited painting runs, while the parent counts just the
 * paints made to fill a control's background. Comparing the two tells a fresh capture from a
 * reused one.
 */
#include "ui/skin/graphic_control.h"

#include "classlib/classlib_fixture.h"

namespace vt::skin::test {
namespace {

using namespace classlib;

// A parent that fills itself with `fill` and counts how often a control captures it.
class TCountingParent : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  // A plain field, so assigning it repaints nothing; the cache test relies on that to make the
  // parent's colour differ from what was captured.
  TColor fill = clRed;
  int paints = 0;  // into a control's background cache
  void PaintWindow(win::HDC dc) override {
    // csPaintCopy is set while a control captures its parent, so ordinary window paints stay out
    // of the count.
    if (ControlState().Contains(TControlStateItem::csPaintCopy)) ++paints;
    TCustomControl::PaintWindow(dc);
  }

 protected:
  void Paint() override { Canvas().FillRect(ClientRect(), fill); }
};

// Records the background colour its back buffer had at each paint.
class TProbe : public TVellGraphicControl {
 public:
  using TVellGraphicControl::TVellGraphicControl;
  std::vector<uint32_t> seen;

 protected:
  void Paint() override {
    // The buffer has to be prepared before it is read, and read before the inherited Paint can
    // draw over the background.
    PrepareBackBuffer();
    const uint8_t* p = BackBuffer().Scanline(0);
    // Bytes lie in memory as blue, green, red; packing them this way gives the TColor order, so
    // clRed reads as 0x0000FF.
    seen.push_back(p[2] | p[1] << 8 | p[0] << 16);
    TVellGraphicControl::Paint();
  }
};

class GraphicControlTest : public testing::ClasslibTest {
 protected:
  void SetUp() override {
    ClasslibTest::SetUp();
    form_ = ShownForm(0, 0, 200, 150);
    parent_ = new TCountingParent(form_);
    parent_->SetParent(form_);
    parent_->SetBounds(10, 10, 150, 100);
    probe_ = new TProbe(form_);
    probe_->SetParent(parent_);
    probe_->SetBounds(20, 20, 30, 20);
    // Carries out the first paint now, so that the tests start from a control that has already
    // painted.
    form_->Update();
  }
  TForm* form_ = nullptr;
  TCountingParent* parent_ = nullptr;
  TProbe* probe_ = nullptr;
};

TEST_F(GraphicControlTest, AnOpaqueControlFillsWithItsColourAndLeavesTheParentAlone) {
  probe_->SetColor(clBlue);
  // Read after SetColor, so that only the explicit repaint below is measured.
  const int before = parent_->paints;
  probe_->RepaintControl();
  ASSERT_FALSE(probe_->seen.empty());
  EXPECT_EQ(probe_->seen.back(), 0xFF0000u);  // blue as 0xBBGGRR
  EXPECT_EQ(parent_->paints, before);
  EXPECT_TRUE(probe_->ControlStyle().Contains(TControlStyleItem::csOpaque));
}

TEST_F(GraphicControlTest, ATransparentControlReusesItsCaptureUntilTheParentPaints) {
  probe_->SetTransparent(true);  // repaints: the first paint captures
  EXPECT_FALSE(probe_->ControlStyle().Contains(TControlStyleItem::csOpaque));
  EXPECT_EQ(probe_->seen.back(), 0x0000FFu);
  // True even right after a capture, so this flag alone does not mean that the next paint will ask
  // the parent.
  EXPECT_TRUE(probe_->NeedCapture());

  // A repaint of its own: the cache is valid, the parent is not asked.
  parent_->fill = clLime;
  int before = parent_->paints;
  probe_->RepaintControl();
  EXPECT_EQ(parent_->paints, before);
  EXPECT_EQ(probe_->seen.back(), 0x0000FFu);  // the background as last captured
  EXPECT_TRUE(probe_->NeedCapture());         // the paint went back to capture pending

  // The parent repaints: the control captures it anew.
  before = parent_->paints;
  parent_->Repaint();
  EXPECT_EQ(parent_->paints, before + 1);
  EXPECT_EQ(probe_->seen.back(), 0x00FF00u);
  // If the state stayed set after the capture, later ordinary paints of the parent would be
  // counted as captures.
  EXPECT_FALSE(parent_->ControlState().Contains(TControlStateItem::csPaintCopy));
}

TEST_F(GraphicControlTest, AControlOnePixelWideOrHighNeverPaints) {
  for (auto [w, h] : {std::pair{1, 20}, std::pair{30, 1}, std::pair{1, 1}}) {
    // Cleared before the resize, so a paint caused by SetBounds itself would also be caught.
    probe_->seen.clear();
    probe_->SetBounds(20, 20, w, h);
    probe_->RepaintControl();
    form_->Update();
    EXPECT_TRUE(probe_->seen.empty()) << w << "x" << h;
  }
}

TEST_F(GraphicControlTest, SettingTransparentToItsValueDoesNothing) {
  const size_t paints = probe_->seen.size();
  probe_->SetTransparent(false);
  EXPECT_EQ(probe_->seen.size(), paints);
  EXPECT_TRUE(probe_->ControlStyle().Contains(TControlStyleItem::csOpaque));
}

TEST_F(GraphicControlTest, APressFocusesTheParentOnlyWhenAsked) {
  auto* other = new TCustomControl(form_);
  other->SetParent(form_);
  other->SetBounds(170, 0, 20, 20);
  struct Case {
    bool need_focus;
    bool focused_after;
  };
  for (Case c : {Case{false, false}, Case{true, true}}) {
    // Moves the focus away first, so the parent can only have it afterwards because of the press.
    other->SetFocus();
    probe_->NeedSupportFocuse = c.need_focus;
    // The parent's offset of 10 plus the probe's 20 puts the probe at 30, so 35 is 5 pixels inside
    // it on both axes.
    hb_->Click(10 + 25, 10 + 25);
    EXPECT_EQ(parent_->Focused(), c.focused_after) << c.need_focus;
  }
}

TEST_F(GraphicControlTest, NotificationsFireTheirEventsAndVersionReadsOnePointZero) {
  EXPECT_EQ(probe_->Version, u"1.00");
  std::vector<std::string> heard;
  // `what` is a parameter of the outer lambda and is gone when the handler runs, so it is captured
  // by value.
  auto hear = [&](const char* what) { return [&heard, what](TObject*) { heard.push_back(what); }; };
  probe_->OnControlMouseEnter = hear("enter");
  probe_->OnControlMouseLeave = hear("leave");
  probe_->OnControlFontChanged = hear("font");
  probe_->OnControlTextChanged = hear("text");
  probe_->OnControlVisibleChanged = hear("visible");
  probe_->Perform(CM_MOUSEENTER);
  probe_->Perform(CM_MOUSELEAVE);
  probe_->Font()->SetSize(20);
  probe_->SetCaption(u"x");
  probe_->SetVisible(false);
  // Comparing the whole list checks the order and also that no event fired twice.
  EXPECT_EQ(heard, (std::vector<std::string>{"enter", "leave", "font", "text", "visible"}));
}

}  // namespace
}  // namespace vt::skin::test
