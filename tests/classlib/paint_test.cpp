/*
 * Checks painting by reading pixels back from the native window's image and by counting Paint
 * calls. TBox fills its client area with one colour and counts, which serves both tests. Repaint
 * or Update comes before the pixels or counts are read, so that they show finished painting.
 */
#include "classlib_fixture.h"
#include "platform/win/window.h"

namespace vt::classlib::testing {
namespace {

using namespace win;

class TBox : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  TColor fill = clRed;
  int paints = 0;

 protected:
  void Paint() override {
    ++paints;
    Canvas().FillRect(ClientRect(), fill);
  }
};

using Painting = ClasslibTest;

uint32_t Pixel(const HeadlessBackend& hb, HWND h, int x, int y) {
  // Drops the top byte, so the expected values are plain 0xRRGGBB.
  return hb.Native(h)->image.Pixel(x, y) & 0xFFFFFF;
}

TEST_F(Painting, ControlsPaintThemselvesInTheirPlaceOnTheFormsColour) {
  TForm* form = ShownForm(0, 0, 100, 80);
  form->SetColor(clWhite);
  auto* panel = new TCustomControl(form);
  panel->SetParent(form);
  panel->SetBounds(20, 10, 60, 50);
  panel->SetColor(clBlue);
  auto* box = new TBox(form);
  box->SetParent(panel);
  box->SetBounds(5, 5, 10, 10);
  form->Repaint();
  HWND h = form->Handle();
  EXPECT_EQ(Pixel(*hb_, h, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(Pixel(*hb_, h, 21, 11), 0x0000FFu);  // blue, as 0xRRGGBB
  // The box starts at 20 + 5, 10 + 5 within the form and is 10 wide and high, so (34, 24) is its
  // last pixel and (35, 25) is panel again.
  EXPECT_EQ(Pixel(*hb_, h, 25, 15), 0xFF0000u);  // the red box
  EXPECT_EQ(Pixel(*hb_, h, 34, 24), 0xFF0000u);
  EXPECT_EQ(Pixel(*hb_, h, 35, 25), 0x0000FFu);

  box->fill = clLime;
  box->Repaint();
  EXPECT_EQ(Pixel(*hb_, h, 25, 15), 0x00FF00u);
  box->SetVisible(false);
  form->Update();
  EXPECT_EQ(Pixel(*hb_, h, 25, 15), 0x0000FFu);
}

TEST_F(Painting, AControlOutsideThePaintedAreaIsNotAsked) {
  TForm* form = ShownForm(0, 0, 100, 80);
  auto* a = new TBox(form);
  a->SetParent(form);
  a->SetBounds(0, 0, 10, 10);
  auto* b = new TBox(form);
  b->SetParent(form);
  b->SetBounds(50, 50, 10, 10);
  // Gets the first painting out of the way, so that the counts below change through b's Repaint
  // alone.
  form->Update();
  int a_before = a->paints, b_before = b->paints;
  b->Repaint();
  EXPECT_EQ(a->paints, a_before);
  EXPECT_EQ(b->paints, b_before + 1);
}

}  // namespace
}  // namespace vt::classlib::testing
