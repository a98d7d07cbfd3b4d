/*
 * Puts a skinned form on a host window in a headless backend and checks the sizes, places, styles
 * and shapes that come out. Except for the parent check, each test calls NewForm, sets what it
 * needs and then calls LoadAndShow, after which the form has taken the host over. It then acts
 * through methods, messages or the mouse, and reads the form, the host or the native window. The
 * window starts layered at alpha 0, so the border and dragging tests first perform timer 1 to play
 * the fade out.
 */
#include <cstring>

#include "classlib/error.h"
#include "platform/win/window.h"
#include "vell_form_fixture.h"

namespace vt::skin::test {
namespace {

using namespace classlib;
using namespace win;
using B = TVellForm::Button;
using F = TVellFormBtn;

TEST_F(VellFormTest, AFixedSkinGivesTheHostItsSize) {
  NewForm({});
  form_->SetImgForm(Solid(400, 300, Px{1, 2, 3, 255}).get());
  // With all four split values at 0 the skin is not sliced, so it cannot stretch to the host's 300
  // x 200; the host takes the image's size instead.
  for (int i = 0; i < 4; ++i) form_->FormSplit()->SetValue(i, 0);
  LoadAndShow();
  EXPECT_EQ(host_->Width(), 400);
  EXPECT_EQ(host_->Height(), 300);
  EXPECT_EQ(form_->NormalBack().Width(), 400);
}

TEST_F(VellFormTest, HookingTheHostTakesItsFrameAway) {
  NewForm({});
  LoadAndShow();
  const DWORD style = static_cast<DWORD>(GetWindowLongPtr(host_->Handle(), GWL_STYLE));
  EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME), 0u);
  // Comparing with the whole mask demands every one of these bits; a plain test of the masked
  // value would pass with just one.
  EXPECT_EQ(style & (WS_POPUP | 0x060B0000u), WS_POPUP | 0x060B0000u);
}

TEST_F(VellFormTest, TheCloseButtonAloneUsesTheSingleImageAtTheRightEdge) {
  NewForm({});
  form_->SetBtnRightFix(4);
  form_->SetImgBtnSingleClose(Strip(3, 20, 12).get());
  LoadAndShow();
  // The buttons normally end 4 short of the right edge, and the fix of 4 cancels that: 300 - 4 + 4
  // = 300. The width is one frame of the strip, 20, not all three.
  EXPECT_EQ(form_->ButtonRect(B::kClose), (Rect{280, 0, 300, 12}));
  for (B b : {B::kMin, B::kMax, B::kRestore, B::kMenu, B::kSkin}) {
    EXPECT_EQ(form_->CaptionButton(b), nullptr);
    // A button that is not placed has -1 on all sides, which no real place can be mistaken for.
    EXPECT_EQ(form_->ButtonRect(b), (Rect{-1, -1, -1, -1}));
  }
  EXPECT_EQ(form_->CaptionButton(B::kClose)->Width(), 20);
}

TEST_F(VellFormTest, CaptionButtonsLineUpFromTheRight) {
  struct Case {
    TVellFormBtns set;
    std::vector<B> right_to_left;
  };
  for (const Case& c :
       {Case{{F::VbiMenu, F::VbiMinimize, F::VbiMaximize}, {B::kClose, B::kMax, B::kMin, B::kMenu}},
        Case{{F::VbiSkin, F::VbiMaximize}, {B::kClose, B::kMax, B::kSkin}}}) {
    NewForm(c.set);
    form_->SetBtnMargin(2), form_->SetBtnTopFix(3);
    LoadAndShow();
    // With 15-wide frames and a margin of 2, close takes 281 to 296, the next button 264 to 279,
    // and so on leftwards. The top fix of 3 moves the bottom too: 3 + 12 = 15.
    int right = 300 - 4;
    for (B b : c.right_to_left) {
      EXPECT_EQ(form_->ButtonRect(b), (Rect{right - 15, 3, right, 15})) << b;
      EXPECT_EQ(form_->CaptionButton(b)->Left(), right - 15) << b;
      right -= 15 + 2;
    }
  }
}

TEST_F(VellFormTest, MaximiseFillsTheWorkAreaAndRestoreComesBack) {
  NewForm({F::VbiMaximize});
  LoadAndShow();
  // A place away from the screen's corner, so that Restore has one to come back to; the next test
  // covers a host at (0, 0).
  host_->SetBounds(50, 60, 300, 200);
  int maxed = 0, restored = 0;
  form_->OnVellFormMax = [&](TObject*) { ++maxed; };
  form_->OnVellFormRestore = [&](TObject*) { ++restored; };
  form_->Maximize();
  EXPECT_EQ(form_->FormState(), TVellFormState::QorMax);
  EXPECT_EQ(host_->BoundsRect(), (Rect{0, 0, 1920, 1040}));
  EXPECT_FALSE(form_->CaptionButton(B::kMax)->Visible());
  EXPECT_TRUE(form_->CaptionButton(B::kRestore)->Visible());
  // The restore button takes the place of the hidden maximise button: close starts at 1920 - 4 -
  // 15 = 1901, and restore lies one width left of it, as no margin is set.
  EXPECT_EQ(form_->CaptionButton(B::kRestore)->Left(), 1920 - 4 - 15 - 15);
  form_->Restore();
  EXPECT_EQ(host_->BoundsRect(), (Rect{50, 60, 350, 260}));
  EXPECT_EQ(form_->FormState(), TVellFormState::QorNormal);
  EXPECT_EQ(maxed, 1);
  EXPECT_EQ(restored, 1);
}

TEST_F(VellFormTest, RestoreBeforeAnyMaximiseOrFromTheEdgeCentres) {
  for (bool maximise_first : {false, true}) {
    NewForm({F::VbiMaximize});
    LoadAndShow();
    host_->SetBounds(0, 0, 300, 200);
    if (maximise_first) form_->Maximize();
    form_->Restore();
    // Both ways end centred: (1920 - 300) / 2 = 810 and (1080 - 200) / 2 = 440. The height is the
    // whole screen's; the work area's 1040 would give 420.
    EXPECT_EQ(host_->BoundsRect(), (Rect{810, 440, 1110, 640})) << maximise_first;
  }
}

TEST_F(VellFormTest, DoubleClickingTheCaptionTogglesOnlyWithAMaximiseButton) {
  for (bool with_max : {false, true}) {
    NewForm(with_max ? TVellFormBtns{F::VbiMaximize} : TVellFormBtns{});
    LoadAndShow();
    // The point lies in the caption, well left of the buttons, so the click reaches the form and
    // not one of them.
    form_->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(100, 10));
    EXPECT_EQ(form_->FormState() == TVellFormState::QorMax, with_max);
  }
}

TEST_F(VellFormTest, TheHitTestFindsEdgesCornersAndTheGrip) {
  NewForm({});
  form_->SupportResize = true;
  form_->SetImgGrip(Solid(10, 10, Px{0, 0, 0, 255}).get());
  LoadAndShow();
  host_->Repaint();  // places the grip: (288, 188, 298, 198)
  struct Case {
    int x, y;
    LRESULT want;
  };
  // The left band covers x 0 to 4 and the right one 296 to 299, so the two differ by a pixel.
  // (290, 190) is outside the edge bands and counts as a corner only because the grip lies there.
  for (Case c :
       {Case{0, 0, HTTOPLEFT}, Case{4, 4, HTTOPLEFT}, Case{296, 3, HTTOPRIGHT},
        Case{2, 197, HTBOTTOMLEFT}, Case{299, 199, HTBOTTOMRIGHT}, Case{290, 190, HTBOTTOMRIGHT},
        Case{4, 100, HTLEFT}, Case{5, 100, HTCLIENT}, Case{100, 4, HTTOP}, Case{296, 100, HTRIGHT},
        Case{295, 100, HTCLIENT}, Case{100, 196, HTBOTTOM}, Case{150, 100, HTCLIENT}})
    EXPECT_EQ(form_->HitTestAt(c.x, c.y), c.want) << c.x << "," << c.y;
  // The flag is read at each hit test, so turning it off after loading works at once.
  form_->SupportResize = false;
  EXPECT_EQ(form_->HitTestAt(0, 0), HTCLIENT);
}

TEST_F(VellFormTest, SizeLimitsComeFromConstraintsTheSkinAndTheScreen) {
  NewForm({});
  form_->SupportResize = true;
  form_->Constraints.MinHeight = 50;
  form_->Constraints.MaxWidth = 500;
  LoadAndShow();  // MinSize: half the skin, 20 x 32
  struct Case {
    int w, h;
    bool fits;
  };
  // The limits are inclusive. The least width, 20, comes from the skin; the least height is the
  // constraint's 50, which outdoes the skin's 32. The greatest width is the constraint's 500, and
  // the height, with no constraint, ends at the screen's 1080.
  for (Case c : {Case{20, 50, true}, Case{19, 50, false}, Case{20, 49, false},
                 Case{500, 1080, true}, Case{501, 100, false}, Case{100, 1081, false}})
    EXPECT_EQ(form_->SizeFits(c.w, c.h), c.fits) << c.w << "x" << c.h;
}

TEST_F(VellFormTest, AKeyedSkinGivesTheWindowItsShape) {
  NewForm({});
  auto skin = Solid(5, 3, Px{10, 20, 30, 255});
  Set(*skin, 2, 1, Px{255, 0, 255, 255});  // the key colour in the middle of row 1
  form_->SetImgForm(skin.get());
  for (int i = 0; i < 4; ++i) form_->FormSplit()->SetValue(i, 0);
  form_->FormKillColor = 0xFF00FF;  // clFuchsia
  LoadAndShow();
  const auto& data = form_->RegionData().Bytes();
  // The bytes follow the Win32 RGNDATA layout: a 32-byte header whose third 32-bit field, at
  // offset 8, is the number of rectangles.
  ASSERT_GE(data.size(), 32u);
  uint32_t count = 0;
  std::memcpy(&count, data.data() + 8, 4);
  EXPECT_EQ(count, 4u);  // row 0, two runs of row 1, row 2
  const auto& shape = Native(host_).shape;
  ASSERT_TRUE(shape.has_value());
  EXPECT_EQ(shape->size(), 4u);
}

TEST_F(VellFormTest, AnUnkeyedFormGetsARoundedShapeOnlyWithItsBorder) {
  for (bool border : {false, true}) {
    NewForm({});
    form_->SetExborder(border);
    LoadAndShow();
    EXPECT_EQ(Native(host_).shape.has_value(), border);
  }
}

TEST_F(VellFormTest, AMaximisableFormWithoutSlicesStillPaintsItsSkin) {
  NewForm({F::VbiMaximize});
  for (int i = 0; i < 4; ++i) form_->FormSplit()->SetValue(i, 0);
  LoadAndShow();
  ASSERT_EQ(form_->NormalBack().Width(), 40);  // the skin's own size
  EXPECT_EQ(At(form_->NormalBack(), 20, 30), (Px{200, 210, 220, 255}));
}

TEST_F(VellFormTest, AnEmptySkinWithAColourIsPlain) {
  NewForm({});
  TPngImage empty;
  form_->SetImgForm(&empty);
  form_->SetSkinColor(0x00336699);
  LoadAndShow();
  // Set again after loading, so the background already drawn has to change as well. Red is the low
  // byte of such a colour, so 0x112233 is stored as B 0x11, G 0x22, R 0x33.
  form_->SetSkinColor(0x00112233);
  const uint8_t* p = form_->NormalBack().Scanline(50);  // B, G, R
  EXPECT_EQ(p[2] | p[1] << 8 | p[0] << 16, 0x112233);
}

TEST_F(VellFormTest, TheFadeStepsOnTheClockOnlyForItsOwnTimer) {
  NewForm({});
  LoadAndShow();
  const HWND h = host_->Handle();
  EXPECT_TRUE(GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_EQ(Native(host_).alpha, 0);
  const uint64_t start = hb_->NowMs();
  host_->Perform(WM_TIMER, 7, 0);  // someone else's timer
  EXPECT_EQ(hb_->NowMs(), start);
  EXPECT_TRUE(GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_LAYERED);
  host_->Perform(WM_TIMER, 1, 0);
  EXPECT_GE(hb_->NowMs() - start, 25u * 6);  // 26 steps, each 6 ms after the one before
  EXPECT_FALSE(GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_TRUE(form_->BorderShown());
}

TEST_F(VellFormTest, TheBorderWindowFollowsTheHostAndLetsTheMouseThrough) {
  NewForm({});
  form_->ShadowWidth = 8;
  form_->SetImgBorder(Solid(30, 30, Px{0, 0, 0, 80}).get());
  form_->BoderSplit()->SetLeft(10), form_->BoderSplit()->SetTop(10);
  form_->BoderSplit()->SetRight(20), form_->BoderSplit()->SetBottom(20);
  LoadAndShow();
  host_->Perform(WM_TIMER, 1, 0);
  TBorderForm* border = form_->BorderWindow();
  ASSERT_NE(border, nullptr);
  // The shadow width of 8 is added on all sides of the host: 100 - 8 = 92, 100 + 300 + 8 = 408 and
  // 100 + 200 + 8 = 308.
  EXPECT_EQ(border->BoundsRect(), (Rect{92, 92, 408, 308}));
  EXPECT_TRUE(GetWindowLongPtr(border->Handle(), GWL_EXSTYLE) & WS_EX_TRANSPARENT);
  host_->SetBounds(200, 150, 300, 200);
  // Read from the backend's window, so the move must have reached the system and not just the
  // control's own fields.
  EXPECT_EQ(Native(border).bounds.left, 192);
  EXPECT_EQ(Native(border).bounds.top, 142);
}

TEST_F(VellFormTest, DraggingTheCaptionMovesTheHost) {
  NewForm({});
  LoadAndShow();
  host_->Perform(WM_TIMER, 1, 0);
  hb_->MoveMouse(200, 110);
  hb_->Press();
  hb_->MoveMouse(230, 115);  // still on the caption: the system's move starts here
  hb_->MoveMouse(260, 150);
  hb_->Release();
  // The host follows the pointer from the press, the step that started the move included.
  EXPECT_EQ(host_->Left(), 160);
  EXPECT_EQ(host_->Top(), 140);
}

TEST_F(VellFormTest, DraggingTheRightEdgeResizesWithinTheLimits) {
  NewForm({});
  form_->SupportResize = true;
  form_->Constraints.MaxWidth = 350;
  LoadAndShow();
  host_->Perform(WM_TIMER, 1, 0);
  int resized = 0;
  form_->OnUserChangeFormSize = [&](TObject*) { ++resized; };
  hb_->MoveMouse(398, 200);
  hb_->Press();
  hb_->MoveMouse(430, 200);
  // The edge goes to the pointer itself: 430 - 100 = 330. Adding the 32 pixels moved since the
  // press would give 332.
  EXPECT_EQ(host_->Width(), 330);
  EXPECT_EQ(form_->NormalBack().Width(), 330);
  hb_->MoveMouse(470, 200);  // 370 is past the limit: the edge stays
  hb_->Release();
  // A size past the limit is dropped, not cut down to it, so the width stays 330 and does not
  // become 350.
  EXPECT_EQ(host_->Width(), 330);
  EXPECT_EQ(resized, 1);
}

TEST_F(VellFormTest, ANonFormParentIsRefused) {
  auto* host = ShownForm(0, 0, 100, 100);
  auto* panel = new TCustomControl(host);
  panel->SetParent(host);
  // The owner is a form and only the parent is not, so the refusal depends on the parent.
  auto* form = new TVellForm(host);
  EXPECT_THROW(form->SetParent(panel), classlib::Error);
}

}  // namespace
}  // namespace vt::skin::test

namespace vt::skin::test {
namespace {

// A button whose strip is missing would leave a gap where its place was kept.
TEST_F(VellFormTest, EveryPlacedButtonIsTheSizeOfItsPlace) {
  struct Case {
    TVellFormBtns set;
    bool usual, single;  // which of the close and minimise strips there are
  };
  // In each case one kind of strip is missing, 15 wide or 20 wide. Layout and button must settle
  // on the same remaining strip, or their widths would differ by 5.
  for (Case c : {Case{{F::VbiMinimize}, true, false}, Case{{F::VbiMinimize}, false, true},
                 Case{{}, true, false}, Case{{F::VbiMenu, F::VbiMinimize}, false, true}}) {
    NewForm(c.set);
    // Replaces the strips NewForm has already set, which would otherwise hide that one is missing.
    TPngImage empty;
    form_->SetImgBtnClose(c.usual ? Strip(3, 15, 12).get() : &empty);
    form_->SetImgBtnMin(c.usual ? Strip(3, 15, 12).get() : &empty);
    form_->SetImgBtnSingleClose(c.single ? Strip(3, 20, 12).get() : &empty);
    form_->SetImgBtnSingleMin(c.single ? Strip(3, 20, 12).get() : &empty);
    LoadAndShow();
    for (B b : {B::kClose, B::kMin}) {
      const TVellCaptionBtn* button = form_->CaptionButton(b);
      // Without VbiMinimize there may be no minimise button to compare.
      if (!button) continue;
      EXPECT_EQ(button->Width(), form_->ButtonRect(b).Width()) << b;
      EXPECT_EQ(button->Left(), form_->ButtonRect(b).left) << b;
    }
  }
}

}  // namespace
}  // namespace vt::skin::test
