/*
 * Exercises the direct form, which composes its frame, caption buttons and child controls into a
 * back bitmap and pushes that to the host window. A test sets properties on form_, calls Show, and
 * then either calls the form's actions or moves and clicks the pointer through hb_. Results are
 * read from three places: pixels of the back bitmap, the number of pushes, and the bounds or state
 * of host_. Unless a test changes it, the host starts at (100, 100) and is 200 by 150, which most
 * expected numbers build on. Push counts are compared with a value read after showing, since
 * showing pushes as well.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "classlib/error.h"
#include "direct_fixture.h"
#include "platform/win/window.h"
#include "ui/skin/popup_menu.h"

namespace vt::direct::test {
namespace {

using DirectFormTest = DirectTest;
using B = TVellFormBtn;

TEST_F(DirectFormTest, NineSliceFramePixels) {
  Show();
  ASSERT_EQ(form_->BackBitmap()->Width(), 200);
  ASSERT_EQ(form_->BackBitmap()->Height(), 150);
  // Corners at the corners, bands along the edges, the centre in the middle.
  const struct {
    // The point on the form comes first, then the column and row of the image region expected
    // there. Corners are 8 pixels wide and high, so on a 200 by 150 form the right column starts
    // at x = 192 and the bottom row at y = 142.
    int x, y, col, row;
  } cases[] = {{0, 0, 0, 0},     {7, 7, 0, 0},     {100, 0, 1, 0},   {199, 0, 2, 0},
               {192, 7, 2, 0},   {0, 75, 0, 1},    {100, 75, 1, 1},  {199, 75, 2, 1},
               {0, 149, 0, 2},   {100, 149, 1, 2}, {199, 149, 2, 2}, {8, 142, 1, 2},
               {191, 142, 1, 2}, {192, 142, 2, 2}};
  for (const auto& c : cases) {
    if (c.y < 30 && c.x > 150) continue;  // the caption buttons stand there
    EXPECT_EQ(Back(c.x, c.y), RegionColour(c.col, c.row)) << c.x << "," << c.y;
  }
  // Two pixels above the bottom corner, which starts at 142, the left band must still be showing.
  EXPECT_EQ(Back(0, 140), RegionColour(0, 1));
}

// With Left at 16 and Right at 8 there is no middle column to stretch, so the frame bitmap stays
// 24 by 24 instead of growing to the form's 200 by 150. Pixel (20, 3) then lies in the image's own
// top-right region.
TEST_F(DirectFormTest, InvalidSplitShowsTheImageAtItsOwnSize) {
  form_->FormSplit()->SetLeft(16);
  form_->FormSplit()->SetRight(8);
  Show();
  EXPECT_EQ(form_->GetFrameBitmap()->Width(), 24);
  EXPECT_EQ(form_->GetFrameBitmap()->Height(), 24);
  EXPECT_EQ(At(*form_->GetFrameBitmap(), 20, 3), RegionColour(2, 0));
}

// Ten controls and a nested panel are there so that a repaint pushing once per control would show
// in the count. The paint lock must also be released afterwards, or later drawing would stay held
// back.
TEST_F(DirectFormTest, OneFullRepaintIsOnePush) {
  for (int i = 0; i < 5; ++i) Control(form_, {10 + 20 * i, 40, 25 + 20 * i, 60});
  TSolidPanel* p = Panel(form_, {10, 70, 150, 140});
  for (int i = 0; i < 5; ++i) Control(p, {5 + 20 * i, 5, 20 + 20 * i, 20});
  Show();
  const int pushes = Pushes();
  form_->FullRepaint();
  EXPECT_EQ(Pushes(), pushes + 1);
  EXPECT_FALSE(form_->PaintLock());
}

TEST_F(DirectFormTest, CaptionButtonsForFormBtnSets) {
  // Close exists even for an empty set, and VbiMaximize brings both Max and Restore. The red
  // values show that the strip a button is cut from depends on the set: Close comes from 110 when
  // neither minimise nor maximise is asked for and from 100 otherwise, and Min from 150 alone but
  // 140 beside Max.
  const struct {
    TVellFormBtns btns;
    std::vector<CaptionButton> made;
    int close_red;  // BtnNormal's red: which strip the close button was cut from
    int min_red;
  } cases[] = {
      {{}, {CaptionButton::Close}, 110, 0},
      {{B::VbiMinimize}, {CaptionButton::Close, CaptionButton::Min}, 100, 150},
      {{B::VbiMenu, B::VbiMinimize, B::VbiMaximize},
       {CaptionButton::Close, CaptionButton::Max, CaptionButton::Restore, CaptionButton::Min,
        CaptionButton::Menu},
       100,
       140},
      {{B::VbiSkin, B::VbiClose}, {CaptionButton::Close, CaptionButton::Skin}, 110, 0},
  };
  for (const auto& c : cases) {
    // The test framework has already run SetUp once and will run TearDown once at the end, so a
    // row that needs a fresh form tears down first and then sets up. Reversing the two would leave
    // the calls unpaired. The other tables here do the same.
    TearDown();
    SetUp();
    form_->SetFormBtns(c.btns);
    Show();
    for (int i = 0; i < kCaptionButtonCount; ++i) {
      auto which = static_cast<CaptionButton>(i);
      bool made = std::find(c.made.begin(), c.made.end(), which) != c.made.end();
      EXPECT_EQ(form_->Button(which) != nullptr, made) << c.btns.Bits() << " button " << i;
    }
    EXPECT_EQ(At(*form_->Button(CaptionButton::Close)->BtnNormal(), 0, 0).r, c.close_red);
    // Zero marks the rows in which no Min button is made; Button returns null for them and must
    // not be dereferenced.
    if (c.min_red) {
      EXPECT_EQ(At(*form_->Button(CaptionButton::Min)->BtnNormal(), 0, 0).r, c.min_red);
    }
  }
}

// Buttons are 10 pixels wide and start inside the 8 pixel margin: Close at 821 - 8 - 10 = 803, Max
// at 793, Min at 783, Menu at 773. Restore shares the place of Max, so exactly one of the two may
// be visible. The caption spans the width between the margins, 8 to 813, and is 30 high.
TEST_F(DirectFormTest, DefaultButtonsLaidOutRightToLeftOnAWideForm) {
  host_->SetBounds(0, 0, 821, 600);
  form_->SetAlphaWidth(8);
  Show();
  auto left = [&](CaptionButton b) { return form_->Button(b)->FormRect().left; };
  EXPECT_EQ(left(CaptionButton::Close), 821 - 8 - 10);
  EXPECT_EQ(left(CaptionButton::Max), left(CaptionButton::Close) - 10);
  EXPECT_EQ(left(CaptionButton::Restore), left(CaptionButton::Max));
  EXPECT_EQ(left(CaptionButton::Min), left(CaptionButton::Max) - 10);
  EXPECT_EQ(left(CaptionButton::Menu), left(CaptionButton::Min) - 10);
  EXPECT_EQ(form_->Button(CaptionButton::Close)->FormRect().top, 8);
  EXPECT_TRUE(form_->Button(CaptionButton::Max)->Visible());
  EXPECT_FALSE(form_->Button(CaptionButton::Restore)->Visible());
  EXPECT_EQ(form_->CaptionRect(), (TRect{8, 8, 813, 38}));
}

TEST_F(DirectFormTest, MaximiseFillsTheWorkAreaAndRestoreBringsBackTheRectangle) {
  Show();
  int maxes = 0, restores = 0;
  form_->OnVellFormMax = [&](classlib::TObject*) { ++maxes; };
  form_->OnVellFormRestore = [&](classlib::TObject*) { ++restores; };
  // Maximising changes the window size, the back bitmap and the visible button, yet all of it has
  // to arrive in a single push, so no half-updated state is shown.
  const int pushes = Pushes();
  form_->MaximizeAction();
  EXPECT_EQ(Pushes(), pushes + 1);
  EXPECT_TRUE(win::IsZoomed(host_->Handle()));
  EXPECT_EQ(host_->BoundsRect(), (TRect{0, 0, 1920, 1040}));
  EXPECT_EQ(form_->BackBitmap()->Width(), 1920);
  EXPECT_TRUE(form_->Button(CaptionButton::Restore)->Visible());
  EXPECT_FALSE(form_->Button(CaptionButton::Max)->Visible());
  form_->RestoreAction();
  EXPECT_FALSE(win::IsZoomed(host_->Handle()));
  EXPECT_EQ(host_->BoundsRect(), (TRect{100, 100, 300, 250}));
  EXPECT_EQ(form_->BackBitmap()->Width(), 200);
  EXPECT_EQ(maxes, 1);
  EXPECT_EQ(restores, 1);
}

TEST_F(DirectFormTest, DoubleClickTogglesOnlyInsideTheCaption) {
  const struct {
    TVellFormBtns btns;
    int y;
    bool zoomed;
  } cases[] = {
      {{B::VbiMaximize}, 10, true}, {{B::VbiMaximize}, 60, false}, {{B::VbiMinimize}, 10, false}};
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    form_->SetFormBtns(c.btns);
    Show();
    MoveTo(50, c.y);
    // Two clicks at one point make the double click. The click takes screen coordinates, hence the
    // host's position is added to the form's.
    hb_->Click(host_->Left() + 50, host_->Top() + c.y);
    hb_->Click(host_->Left() + 50, host_->Top() + c.y);
    EXPECT_EQ(win::IsZoomed(host_->Handle()) != 0, c.zoomed) << c.y;
  }
}

TEST_F(DirectFormTest, DragMovesOnlyFromTheCaptionUnlessMoveAnyIsSet) {
  const struct {
    bool any;
    bool can_move;
    int y;
    // The host starts with its left edge at 100, so any other value afterwards means that the drag
    // moved it.
    bool moved;
  } cases[] = {{false, true, 15, true},
               {false, true, 80, false},
               {true, true, 80, true},
               {true, false, 15, false}};
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    form_->SetCanMoveAny(c.any);
    form_->SetCanMove(c.can_move);
    Show();
    MoveTo(50, c.y);
    hb_->Press();
    MoveTo(60, c.y + 5);
    MoveTo(80, c.y + 25);
    hb_->Release();
    Settle();
    EXPECT_EQ(host_->Left() != 100, c.moved) << c.any << " " << c.y;
  }
}

TEST_F(DirectFormTest, CloseAsksOnlyForTheMainForm) {
  // A form in a DLL is asked although it is not the main form, and a refusal keeps it open. A
  // plain secondary form closes without the query, so its answer of false has no effect.
  const struct {
    bool main;
    bool in_dll;
    bool answer;
    int asked;
    bool closed;
  } cases[] = {{true, false, false, 1, false},
               {true, false, true, 1, true},
               {false, false, false, 0, true},
               {false, true, false, 1, false}};
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    // This second form takes the role of main form in the rows where the host must not have it.
    auto* main = new classlib::TForm(app_);
    app_->SetMainForm(c.main ? host_ : main);
    form_->SetInDLL(c.in_dll);
    int asked = 0;
    form_->OnVellCloseQuery = [&](classlib::TObject*, bool& can) {
      ++asked;
      can = c.answer;
    };
    Show();
    form_->CloseAction();
    Settle();
    EXPECT_EQ(asked, c.asked);
    // A close can show up as a hidden host or as a terminated application, so either one counts.
    EXPECT_EQ(!host_->Visible() || app_->Terminated(), c.closed) << c.main << c.in_dll << c.answer;
  }
}

TEST_F(DirectFormTest, DisableThenEnableRestoresTheSameBytes) {
  form_->SetAlphaWidth(4);
  Control(form_, {40, 50, 70, 80});
  Show();
  // Greying discards the colours, so enabling again cannot compute them back from the grey pixels.
  // Comparing all the bytes of the form catches any remainder, the child control's area and the 4
  // pixel margin included.
  const std::string before = Bytes({0, 0, 200, 150});
  form_->SetEnabled(false);
  const Px grey = Back(100, 75);
  EXPECT_EQ(grey.r, grey.g);
  EXPECT_EQ(grey.g, grey.b);
  EXPECT_EQ(Back(1, 75), RegionColour(0, 1));  // the margin keeps its colour
  form_->SetEnabled(true);
  EXPECT_EQ(Bytes({0, 0, 200, 150}), before);
}

// The error is raised after the parent has been assigned: a caller that catches it finds the
// control already inside the panel.
TEST_F(DirectFormTest, ANonFormParentRaises) {
  auto* panel = new TSolidPanel(host_);
  panel->SetParent(host_);
  auto* other = new TVellDirectForm(host_);
  EXPECT_THROW(other->SetParent(panel), classlib::Error);
  EXPECT_EQ(other->Parent(), panel);
}

TEST_F(DirectFormTest, NothingIsPushedWhileMinimised) {
  Show();
  form_->MinimizeAction();
  // Without this assertion a minimise that did nothing would only show up as a confusing push
  // count further down.
  ASSERT_TRUE(win::IsIconic(host_->Handle()));
  const int pushes = Pushes();
  form_->FullRepaint();
  form_->RefreshLayered();
  EXPECT_EQ(Pushes(), pushes);
}

// Making a window and its controls repaints again and again before it shows: a hidden form
// composes and pushes none of it, and shows with everything it holds by then.
TEST_F(DirectFormTest, AHiddenFormComposesNothingAndShowsWhatItHoldsOnceShown) {
  TSolidControl* control = Control(form_, {10, 40, 30, 60});
  form_->Loaded();
  const int pushes = Pushes();
  form_->FullRepaint();
  form_->DrawDirectControl(control);
  form_->RefreshLayered();
  EXPECT_EQ(Pushes(), pushes);
  EXPECT_EQ(control->draws, 0);
  host_->Show();
  Settle();
  // Showing may push more than once, so the test asks for more pushes and not for an exact number.
  EXPECT_GT(Pushes(), pushes);
  const gdi::Surface& shown = hb_->Native(host_->Handle())->image;
  const gdi::Surface& back = form_->BackBitmap()->Surface();
  // The row comparison below reads 200 pixels from each row, down to row 149, so the size has to
  // be certain before any row is touched. Row 45 runs through the control; 0 and 149 are the outer
  // edges.
  ASSERT_EQ(shown.Width(), 200);
  ASSERT_EQ(shown.Height(), 150);
  EXPECT_EQ(Back(15, 45), kNormal);
  for (int y : {0, 45, 149})
    EXPECT_TRUE(std::equal(shown.Row(y), shown.Row(y) + 200, back.Row(y))) << "row " << y;
}

TEST_F(DirectFormTest, ABackBitmapSmallerThanTheWindowIsNeverPushed) {
  Show();
  const int pushes = Pushes();
  // The window grew, and its WM_SIZE has not been handled yet.
  classlib::TWndMethod hooked = host_->WindowProc;
  // The hook swallows WM_SIZE, leaving a 200 by 150 back bitmap behind a 300 by 200 window. It
  // holds the earlier procedure by value, because calling host_->WindowProc from inside would call
  // the hook itself again.
  host_->WindowProc = [hooked](classlib::TMessage& m) {
    if (m.Msg != win::WM_SIZE) hooked(m);
  };
  win::MoveWindow(host_->Handle(), 100, 100, 300, 200, win::FALSE);
  form_->RefreshLayered();
  EXPECT_EQ(Pushes(), pushes);
  // Reading the real window rectangle proves that the window did grow, so the unchanged push count
  // is not merely due to a failed resize.
  win::RECT r{};
  win::GetWindowRect(host_->Handle(), &r);
  EXPECT_EQ(r.Width(), 300);
}

// The caption's area is saved before any text is set. Clearing the text must bring back exactly
// those bytes, which requires the background to be drawn again beneath the old letters.
TEST_F(DirectFormTest, CaptionTextIsDrawnAndAClearedCaptionLeavesNothing) {
  Show();
  const std::string empty = Bytes({4, 8, 150, 30});
  form_->SetCaption(u"Vell Tarvik");
  EXPECT_EQ(host_->Caption(), u"Vell Tarvik");
  EXPECT_NE(form_->TitleRect().left, -1);
  EXPECT_NE(Bytes({4, 8, 150, 30}), empty);
  form_->SetCaption(u"");
  EXPECT_EQ(Bytes({4, 8, 150, 30}), empty);
}

TEST_F(DirectFormTest, LogoClickFiresOnlyWhenPressedAndReleasedOnTheLogo) {
  form_->SetImgLogo(Solid(12, 12, Px{1, 2, 3, 255}).get());
  int clicks = 0;
  form_->OnLogoClick = [&](classlib::TObject*) { ++clicks; };
  Show();
  const TRect logo = form_->LogoRect();
  // The 12 pixel logo is centred in the 30 pixel caption: (30 - 12) / 2 = 9 for the top and 21 for
  // the bottom. Both pointer positions below lie inside this rectangle.
  EXPECT_EQ(logo, (TRect{4, 9, 16, 21}));
  EXPECT_EQ(Back(5, 10), (Px{1, 2, 3, 255}));
  MoveTo(6, 12);
  hb_->Press();
  MoveTo(7, 13);
  EXPECT_EQ(host_->Left(), 100);  // no drag from the logo
  hb_->Release();
  EXPECT_EQ(clicks, 1);
}

TEST_F(DirectFormTest, FirstFormShowFiresOnceAfterTheButtonsExist) {
  int shown = 0;
  form_->FirstFormShow = [&](classlib::TObject*) {
    ++shown;
    EXPECT_NE(form_->Button(CaptionButton::Close), nullptr);
  };
  // Loading twice must not repeat the first-show event. The handler itself checks that Close
  // exists, which fixes the order of creating the buttons and notifying.
  form_->Loaded();
  form_->Loaded();
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(win::GetWindowLong(host_->Handle(), win::GWL_EXSTYLE) & win::WS_EX_LAYERED);
}

}  // namespace
}  // namespace vt::direct::test

namespace vt::direct::test {
namespace {

// A menu that notes where it was asked to show.
class TPointMenu : public skin::TVellPopupMenu {
 public:
  using TVellPopupMenu::TVellPopupMenu;
  // Recording the point instead of opening a menu keeps the test from waiting on one; (-1, -1)
  // means that it has not been asked yet.
  void Popup(int x, int y) override { at = {x, y}; }
  classlib::TPoint at{-1, -1};
};

TEST_F(DirectFormTest, MenuButtonFiresItsEventThenPopsTheMenuBelowItself) {
  auto* popup = new TPointMenu(host_);
  form_->SetBtnPopuMenu(popup);
  Show();
  TVDFButton* menu_button = form_->Button(CaptionButton::Menu);
  classlib::TObject* sender = nullptr;
  form_->OnBtnMenuClick = [&](classlib::TObject* s) {
    sender = s;
    // Still at its initial value, the point shows that the handler runs before the menu pops, so a
    // handler has the chance to prepare the menu.
    EXPECT_EQ(popup->at, (classlib::TPoint{-1, -1}));
  };
  const TRect r = menu_button->FormRect();
  hb_->Click(host_->Left() + r.left + 2, host_->Top() + r.top + 2);
  EXPECT_EQ(sender, menu_button);
  EXPECT_EQ(popup->at, (classlib::TPoint{host_->Left() + r.left, host_->Top() + r.bottom}));
}

TEST_F(DirectFormTest, OtherChildrenOfAParentAreLeftToTheBackgroundEvent) {
  TSolidPanel* p = Panel(form_, {40, 50, 140, 120});
  auto* plain = new classlib::TGraphicControl(host_);
  plain->SetBounds(2, 2, 10, 10);
  plain->SetParent(p);
  TSolidControl* hidden = Control(p, {20, 20, 30, 30});
  hidden->SetVisible(false);
  std::vector<classlib::TObject*> painted;
  form_->OnBackGroundPaint = [&](classlib::TObject* s) { painted.push_back(s); };
  Show();
  // Comparing the whole list fixes both order and count: the plain control and the hidden direct
  // one are each reported once, in the order they were added, and the visible panel is not
  // reported.
  EXPECT_EQ(painted, (std::vector<classlib::TObject*>{plain, hidden}));
}

TEST_F(DirectFormTest, FrameControlChildrenAreComposedAtTheirPlaceOnTheForm) {
  TSolidPanel* p = Panel(form_, {40, 50, 160, 140});
  auto* frame = new TVellDirectFrameControl(host_);
  frame->SetBounds(10, 10, 60, 60);
  frame->SetParent(p);
  TSolidControl* c = Control(frame, {5, 5, 15, 15});
  c->SetDirectForm(form_);
  Show();
  // Offsets add up through the parents: 40 + 10 + 5 = 55 across and 50 + 10 + 5 = 65 down. Once
  // the frame is hidden, redrawing it has to remove its child's pixels as well.
  EXPECT_EQ(c->FormRect(), (TRect{55, 65, 65, 75}));
  EXPECT_EQ(Back(60, 70), kNormal);
  frame->SetVisible(false);
  form_->DrawFrameControl(frame);
  EXPECT_EQ(Back(60, 70), (Px{128, 128, 128, 255}));
}

}  // namespace
}  // namespace vt::direct::test

namespace vt::direct::test {
namespace {

TEST_F(DirectFormTest, AResizableFormIsSizedByItsFrame) {
  const struct {
    bool resizable;
    int x, y;  // where the drag starts, on the form
    TRect after;
  } cases[] = {
      {true, 198, 75, {100, 100, 330, 250}},   // right edge
      {true, 100, 148, {100, 100, 300, 270}},  // bottom edge
      {true, 198, 148, {100, 100, 330, 270}},  // bottom-right corner
      {true, 1, 75, {130, 100, 300, 250}},     // left edge, dragged right
      {false, 198, 75, {100, 100, 300, 250}},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    form_->SetSupportResize(c.resizable);
    Show();
    MoveTo(c.x, c.y);
    hb_->Press();
    hb_->MoveMouse(host_->Left() + c.x + 30, host_->Top() + c.y + 20);
    hb_->Release();
    Settle();
    EXPECT_EQ(host_->BoundsRect(), c.after) << c.x << "," << c.y;
    EXPECT_EQ(form_->BackBitmap()->Width(), host_->Width());
    EXPECT_EQ(form_->BackBitmap()->Height(), host_->Height());
  }
}

}  // namespace
}  // namespace vt::direct::test

namespace vt::direct::test {
namespace {

// A slow drag of the caption, in small steps: the window keeps its place under the pointer,
// the step that started the drag included.
TEST_F(DirectFormTest, ASlowCaptionDragMovesTheWindowAsFarAsThePointer) {
  Show();
  MoveTo(60, 12);
  hb_->Press();
  // The start is read once, in screen coordinates, so the targets do not shift as the window
  // moves. Eight steps of (10, 6) add up to (80, 48), which takes the corner from (100, 100) to
  // (180, 148) with the size unchanged.
  const int x = hb_->PointerPosition().x, y = hb_->PointerPosition().y;
  for (int step = 1; step <= 8; ++step) hb_->MoveMouse(x + 10 * step, y + 6 * step);
  hb_->Release();
  Settle();
  EXPECT_EQ(host_->BoundsRect(), (TRect{180, 148, 380, 298}));
}

TEST_F(DirectFormTest, TheHostOutlivesAFreedDirectFormAndAFreedMenuIsForgotten) {
  auto* popup = new skin::TVellPopupMenu(host_);
  form_->SetBtnPopuMenu(popup);
  Show();
  // The menu goes first, while the form is alive, so that MenuAction would touch a stale pointer
  // if the form still held one. The form goes next, and the resize then sends messages to a host
  // that must no longer route them to it.
  popup->Free();
  form_->MenuAction();  // no menu left to pop
  form_->Free();
  win::MoveWindow(host_->Handle(), 100, 100, 260, 180, win::TRUE);
  Settle();
  EXPECT_EQ(host_->Width(), 260);
}

}  // namespace
}  // namespace vt::direct::test

namespace vt::direct::test {
namespace {

TEST_F(DirectFormTest, TheLogoShowsItsHintAndLeavingTheFormClearsIt) {
  form_->SetImgLogo(Solid(12, 12, Px{1, 2, 3, 255}).get());
  form_->SetLogoHint(u"About");
  int leaves = 0, moves = 0;
  form_->OnVellFormLeave = [&](classlib::TObject*) { ++leaves; };
  form_->OnVellFormMouseMove = [&](classlib::TObject*, classlib::TShiftState, int, int) {
    ++moves;
  };
  Show();
  MoveTo(6, 12);
  EXPECT_EQ(form_->Hint(), u"About");
  EXPECT_EQ(moves, 0);  // moves over the logo are the logo's
  MoveTo(60, 80);
  EXPECT_EQ(form_->Hint(), u"");
  EXPECT_EQ(moves, 1);
  MoveTo(6, 12);
  hb_->MoveMouse(900, 900);
  EXPECT_EQ(form_->Hint(), u"");
  // Moving from the logo onto the rest of the form clears the hint but is not a leave; only the
  // jump to (900, 900), outside the window, counts as one.
  EXPECT_EQ(leaves, 1);
}

}  // namespace
}  // namespace vt::direct::test
