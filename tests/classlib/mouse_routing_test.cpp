/*
 * Checks which control a mouse message reaches, in which coordinates, and when enter, leave,
 * click, double click and popup menu follow from it. SetUp places A on the form beside the panel
 * P, with B inside P. The tests move and press the headless backend's mouse in screen coordinates,
 * then compare the recorded events, what the handlers noted, or the application's MouseControl().
 */
#include "classlib_fixture.h"

namespace vt::classlib::testing {
namespace {

using namespace win;

class MouseRouting : public ClasslibTest {
 protected:
  void SetUp() override {
    ClasslibTest::SetUp();
    // Screen: the form at (100, 100); A covers 110..160, P 200..300 x 150..250, B inside P
    // covers 210..240 x 160..190.
    form_ = ShownForm(100, 100, 300, 200);
    a_ = Add(new TRecorder(form_, &events_), form_, u"A", {10, 10, 60, 60});
    p_ = new TRecordingPanel(form_, &events_);
    p_->SetName(u"P");
    p_->SetParent(form_);
    p_->SetBounds(100, 50, 100, 100);
    b_ = Add(new TRecorder(form_, &events_), p_, u"B", {10, 10, 40, 40});
  }
  TRecorder* Add(TRecorder* r, TWinControl* parent, const char16_t* name, TRect bounds) {
    r->SetName(name);
    r->SetParent(parent);
    r->SetBounds(bounds.left, bounds.top, bounds.Width(), bounds.Height());
    return r;
  }
  std::vector<std::string> Mouse() const {
    return Seen({WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, CM_MOUSEENTER, CM_MOUSELEAVE});
  }

  TForm* form_ = nullptr;
  TRecorder* a_ = nullptr;
  TRecordingPanel* p_ = nullptr;
  TRecorder* b_ = nullptr;
};

TEST_F(MouseRouting, MessagesGoToTheControlUnderThePointerInItsOwnCoordinates) {
  hb_->MoveMouse(120, 120);
  // B's own coordinates come from taking off each origin on the way down: 215 - 100 (form) - 100
  // (P) - 10 (B) = 5, and 165 - 100 - 50 - 10 = 5.
  hb_->MoveMouse(215, 165);
  hb_->MoveMouse(250, 200);
  EXPECT_EQ(Mouse(),
            (std::vector<std::string>{"A:enter", "A:move@10,10", "A:leave", "B:enter", "B:move@5,5",
                                      "B:leave", "P:enter", "P:move@50,50"}));
  EXPECT_EQ(app_->MouseControl(), p_);
}

TEST_F(MouseRouting, APressedControlKeepsTheMouseWhileEnterAndLeaveFollowThePointer) {
  int clicks = 0;
  a_->OnClick = [&](TObject*) { ++clicks; };
  hb_->MoveMouse(120, 120);
  hb_->Press(0);
  // A holds the capture, so it gets this move relative to its own corner at (110, 110): 215 - 110
  // = 105 and 165 - 110 = 55. B gets its enter but no move until the button is up.
  hb_->MoveMouse(215, 165);  // over B, with the button held on A
  hb_->Release(0);
  hb_->MoveMouse(216, 165);
  EXPECT_EQ(Mouse(),
            (std::vector<std::string>{"A:enter", "A:move@10,10", "A:down@10,10", "A:leave",
                                      "B:enter", "A:move@105,55", "A:up@105,55", "B:move@6,5"}));
  EXPECT_EQ(clicks, 0);  // released outside A
  EXPECT_EQ(GetCaptureControl(), nullptr);
}

TEST_F(MouseRouting, AClickIsAPressAndReleaseInsideTheControl) {
  int clicks = 0;
  a_->OnClick = [&](TObject* sender) {
    EXPECT_EQ(sender, a_);
    ++clicks;
  };
  hb_->Click(130, 130);
  EXPECT_EQ(clicks, 1);
}

TEST_F(MouseRouting, ADoubleClickIsOneClickAndOneDoubleClick) {
  std::vector<std::string> got;
  a_->OnClick = [&](TObject*) { got.push_back("click"); };
  a_->OnDblClick = [&](TObject*) { got.push_back("double"); };
  hb_->Click(130, 130);
  hb_->Click(130, 130);
  // The second press counts as the double click only; it does not add another click.
  EXPECT_EQ(got, (std::vector<std::string>{"click", "double"}));
  TControlStyle style = a_->ControlStyle();
  style.Exclude(TControlStyleItem::csDoubleClicks);
  a_->SetControlStyle(style);
  got.clear();
  hb_->AdvanceTime(1000);
  hb_->Click(130, 130);
  hb_->Click(130, 130);  // without csDoubleClicks a second press is a press
  EXPECT_EQ(got, (std::vector<std::string>{"click", "click"}));
}

TEST_F(MouseRouting, ADisabledControlLetsMessagesThroughToItsParentButStillGetsEnter) {
  // P receives the move in P's coordinates: 215 - 200 = 15 and 165 - 150 = 15. The enter still
  // names B.
  b_->SetEnabled(false);
  hb_->MoveMouse(215, 165);
  EXPECT_EQ(Mouse(), (std::vector<std::string>{"B:enter", "P:move@15,15"}));
}

TEST_F(MouseRouting, LeavingTheWindowSendsLeave) {
  hb_->MoveMouse(120, 120);
  hb_->MoveMouse(900, 900);
  // Runs the pending messages before the check, so a leave that was queued rather than delivered
  // at once is counted too.
  base::Dispatcher::Main().ProcessMessages();
  EXPECT_EQ(Mouse(), (std::vector<std::string>{"A:enter", "A:move@10,10", "A:leave"}));
  EXPECT_EQ(app_->MouseControl(), nullptr);
}

TEST_F(MouseRouting, AHiddenControlIsNotHitAndAFreedOneIsForgotten) {
  a_->SetVisible(false);
  hb_->MoveMouse(120, 120);
  EXPECT_TRUE(Mouse().empty());
  hb_->MoveMouse(215, 165);
  // B is the control under the mouse when it is freed, so a pointer kept to it would dangle. The
  // next move has to find P by a new hit test.
  b_->Free();
  EXPECT_EQ(app_->MouseControl(), nullptr);
  hb_->MoveMouse(216, 166);
  EXPECT_EQ(app_->MouseControl(), p_);
}

TEST_F(MouseRouting, TheRightButtonShowsThePopupMenuOfTheControlOrItsParent) {
  struct Menu : TPopupMenu {
    using TPopupMenu::TPopupMenu;
    // Records the position instead of opening a menu, so the test does not wait for a choice.
    void Popup(int x, int y) override { at.push_back({x, y}); }
    std::vector<TPoint> at;
  };
  auto* menu = new Menu(form_);
  p_->SetPopupMenu(menu);
  hb_->Click(215, 165, 1);  // on B, which has no menu of its own
  ASSERT_EQ(menu->at.size(), 1u);
  EXPECT_EQ(menu->at[0], (TPoint{215, 165}));
  // The menu is P's, yet the component it reports is B, the one that was clicked. The position
  // above is in screen coordinates.
  EXPECT_EQ(menu->PopupComponent(), b_);
  menu->Free();
  EXPECT_EQ(p_->PopupMenu(), nullptr);  // told that the menu went away
}

}  // namespace
}  // namespace vt::classlib::testing
