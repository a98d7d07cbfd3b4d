#include "classlib/hint_window.h"
#include "classlib/timer.h"
#include "classlib_fixture.h"
#include "platform/win/window.h"

namespace vt::classlib::testing {
namespace {

using namespace win;

class Hints : public ClasslibTest {
 protected:
  void SetUp() override {
    ClasslibTest::SetUp();
    form_ = ShownForm(100, 100, 300, 200);
    button_ = new TRecorder(form_, &events_);
    button_->SetParent(form_);
    button_->SetBounds(10, 10, 50, 20);
    button_->SetHint(u"Search now");
    button_->SetShowHint(true);
  }
  bool HintShown() const { return app_->HintWindow() && app_->HintWindow()->IsShowing(); }

  TForm* form_ = nullptr;
  TRecorder* button_ = nullptr;
};

TEST_F(Hints, AHoveredControlShowsItsHintAfterTheDelayBelowThePointer) {
  hb_->MoveMouse(120, 115);
  hb_->AdvanceTime(app_->HintPause - 10);
  EXPECT_FALSE(HintShown());
  hb_->AdvanceTime(10);
  ASSERT_TRUE(HintShown());
  EXPECT_EQ(app_->HintWindow()->Caption(), u"Search now");
  EXPECT_EQ(app_->HintWindow()->Top(), 115 + 20);
  EXPECT_EQ(app_->HintWindow()->Left(), 120);
  EXPECT_NE(GetActiveWindow(), app_->HintWindow()->Handle());
  hb_->AdvanceTime(app_->HintHidePause);
  EXPECT_FALSE(HintShown());
}

TEST_F(Hints, LeavingPressingOrCancellingHidesTheHint) {
  hb_->MoveMouse(120, 115);
  hb_->MoveMouse(250, 250);  // left before the delay: nothing shows
  hb_->AdvanceTime(1000);
  EXPECT_FALSE(HintShown());
  hb_->MoveMouse(120, 115);
  hb_->AdvanceTime(app_->HintPause);
  EXPECT_TRUE(HintShown());
  hb_->Press(0);
  EXPECT_FALSE(HintShown());
  hb_->Release(0);
  app_->ActivateHint({130, 116});  // at once, for the control under the pointer
  EXPECT_TRUE(HintShown());
  EXPECT_EQ(app_->HintWindow()->Left(), 130);
  app_->CancelHint();
  EXPECT_FALSE(HintShown());
}

TEST_F(Hints, NoHintWithoutShowHintOrText) {
  button_->SetShowHint(false);
  hb_->MoveMouse(120, 115);
  hb_->AdvanceTime(2000);
  EXPECT_FALSE(HintShown());
  form_->SetShowHint(true);  // the nearest parent that shows hints speaks for it
  form_->SetHint(u"");
  hb_->MoveMouse(260, 250);
  hb_->MoveMouse(120, 116);
  hb_->AdvanceTime(2000);
  EXPECT_FALSE(HintShown());
  // A control that leaves ShowHint to its parent shows its own hint when the parent shows hints.
  auto* label = new TRecorder(form_, &events_);
  label->SetParent(form_);
  label->SetBounds(100, 100, 20, 20);
  label->SetHint(u"A label");
  hb_->MoveMouse(205, 205);
  hb_->AdvanceTime(app_->HintPause);
  ASSERT_TRUE(HintShown());
  EXPECT_EQ(app_->HintWindow()->Caption(), u"A label");
}

// A hint of a very long text (a path of thousands of characters, no blank in it) shows what the
// screen holds: no wider than a hint is, no taller than the screen, laid out from a head of the
// text that just passes the screen's height. Short texts show whole.
TEST_F(Hints, AVeryLongHintShowsAsMuchAsTheScreenHolds) {
  const RECT screen = GetScreenRect();
  base::String path;
  while (path.size() < 32000) path += u"/folder";
  struct Case {
    base::String hint;
    bool whole;
  };
  const Case cases[] = {{path, false}, {path.substr(0, 300), true}, {u"Search now", true}};
  for (const Case& c : cases) {
    button_->SetHint(c.hint);
    app_->CancelHint();
    hb_->MoveMouse(120, 115);
    app_->ActivateHint({120, 115});
    ASSERT_TRUE(HintShown());
    THintWindow* hint = app_->HintWindow();
    const base::String shown = hint->Caption();
    EXPECT_EQ(shown == c.hint, c.whole) << c.hint.size();
    EXPECT_EQ(c.hint.compare(0, shown.size(), shown), 0);  // a head of the text
    EXPECT_LE(hint->Width(), 300 + 8);
    EXPECT_LE(hint->Height(), screen.Height());
    EXPECT_GE(hint->Top(), screen.top);
    if (!c.whole) {
      EXPECT_GT(hint->CalcHintRect(300, shown).Height(), screen.Height());
      EXPECT_LT(shown.size(), c.hint.size() / 2);
    }
  }
}

using Timers = ClasslibTest;

TEST_F(Timers, ATimerTicksOnTheClockWhileEnabled) {
  auto* owner = new TComponent(app_);
  auto* timer = new TTimer(owner);
  timer->SetInterval(100);
  int ticks = 0;
  timer->SetOnTimer([&](TObject* sender) {
    EXPECT_EQ(sender, timer);
    ++ticks;
  });
  hb_->AdvanceTime(350);
  EXPECT_EQ(ticks, 3);
  timer->SetEnabled(false);
  hb_->AdvanceTime(500);
  EXPECT_EQ(ticks, 3);
  timer->SetEnabled(true);
  timer->SetInterval(50);
  hb_->AdvanceTime(100);
  EXPECT_EQ(ticks, 5);
  owner->Free();  // the owner takes the timer with it
  hb_->AdvanceTime(500);
  EXPECT_EQ(ticks, 5);
}

TEST_F(Timers, AHandlerMayFreeItsTimer) {
  auto* timer = new TTimer(app_);
  timer->SetInterval(10);
  int ticks = 0;
  timer->SetOnTimer([&](TObject*) {
    ++ticks;
    timer->Free();
  });
  hb_->AdvanceTime(100);
  EXPECT_EQ(ticks, 1);
}

TEST_F(Timers, NoHandlerOrNoIntervalMeansNoTicks) {
  auto* timer = new TTimer(app_);
  int ticks = 0;
  timer->SetInterval(0);
  timer->SetOnTimer([&](TObject*) { ++ticks; });
  hb_->AdvanceTime(1000);
  EXPECT_EQ(ticks, 0);
}

}  // namespace
}  // namespace vt::classlib::testing
