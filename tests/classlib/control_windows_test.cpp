// Windowed controls on their own child windows: focus and dialog keys, the wheel, timers and
// the input method of a control, and a form's Visible following its window.
#include "classlib_fixture.h"
#include "platform/win/window.h"

namespace vt::classlib::testing {
namespace {

using namespace win;

// A windowed control that records what reaches it and answers WM_GETDLGCODE as told.
class TProbe : public TCustomControl {
 public:
  TProbe(TComponent* owner, std::vector<std::string>* log, LRESULT dlg_code = 0)
      : TCustomControl(owner), log_(log), dlg_code_(dlg_code) {
    SetTabStop(true);
  }
  void WndProc(TMessage& m) override {
    std::string me = base::ToUtf8(Name());
    switch (m.Msg) {
      case WM_GETDLGCODE:
        m.Result = dlg_code_;
        return;
      case WM_KEYDOWN:
        log_->push_back(me + ":key " + std::to_string(m.WParam));
        break;
      case WM_TIMER:
        log_->push_back(me + ":timer " + std::to_string(m.WParam));
        break;
      case WM_IME_STARTCOMPOSITION:
        log_->push_back(me + ":ime");
        break;
      case CM_DIALOGKEY:
        if (takes_dialog_key && m.WParam == takes_dialog_key) {
          log_->push_back(me + ":dialog " + std::to_string(m.WParam));
          m.Result = 1;
          return;
        }
        break;
    }
    TCustomControl::WndProc(m);
  }
  WPARAM takes_dialog_key = 0;  // a default (Enter) or cancel (Escape) handler

 private:
  std::vector<std::string>* log_;
  LRESULT dlg_code_;
};

class ControlWindows : public ClasslibTest {
 protected:
  TProbe* Probe(TWinControl* parent, const char16_t* name, TRect r, LRESULT dlg_code = 0) {
    auto* p = new TProbe(parent, &log_, dlg_code);
    p->SetName(name);
    p->SetParent(parent);
    p->SetBounds(r.left, r.top, r.Width(), r.Height());
    return p;
  }
  void Press(UINT vk) {
    hb_->KeyDown(vk);
    hb_->KeyUp(vk);
  }
  std::vector<std::string> log_;
};

TEST_F(ControlWindows, EachWindowedControlHasItsOwnChildWindow) {
  TForm* form = ShownForm(100, 100, 300, 200);
  TProbe* a = Probe(form, u"a", {10, 10, 60, 40});
  auto* panel = new TCustomControl(form);
  panel->SetParent(form);
  panel->SetBounds(100, 50, 100, 100);
  TProbe* inner = Probe(panel, u"inner", {5, 5, 25, 25});
  EXPECT_NE(a->Handle(), form->Handle());
  EXPECT_EQ(GetParent(a->Handle()), form->Handle());
  EXPECT_EQ(GetParent(inner->Handle()), panel->Handle());
  EXPECT_EQ(FindControl(inner->Handle()), inner);
  RECT r;
  GetWindowRect(inner->Handle(), &r);
  EXPECT_EQ(r, (RECT{205, 155, 225, 175}));
  // Moved with its parent, hidden with Visible, gone with the control.
  panel->SetLeft(150);
  GetWindowRect(inner->Handle(), &r);
  EXPECT_EQ(r.left, 255);
  inner->SetVisible(false);
  EXPECT_FALSE(IsWindowVisible(inner->Handle()));
  HWND h = inner->Handle();
  inner->Free();
  EXPECT_FALSE(IsWindow(h));
  // Taken out of its parent, a control loses its window; put back, it has a new one.
  HWND old = a->Handle();
  a->SetParent(nullptr);
  EXPECT_FALSE(IsWindow(old));
  EXPECT_FALSE(a->HandleAllocated());
  a->SetParent(panel);
  EXPECT_EQ(GetParent(a->Handle()), panel->Handle());
}

// A control pressed inside a panel's window keeps the mouse when the pointer leaves the panel:
// the capture is on the panel's window, which hands the messages on in the control's terms.
TEST_F(ControlWindows, APressedControlInAPanelKeepsTheMouseOutsideThePanel) {
  TForm* form = ShownForm(100, 100, 300, 200);
  auto* panel = new TCustomControl(form);
  panel->SetParent(form);
  panel->SetBounds(100, 50, 100, 100);
  auto* knob = new TRecorder(form, &events_);
  knob->SetName(u"knob");
  knob->SetParent(panel);
  knob->SetBounds(10, 10, 20, 20);
  int clicks = 0;
  knob->OnClick = [&](TObject*) { ++clicks; };
  hb_->MoveMouse(215, 165);
  hb_->Press(0);
  EXPECT_EQ(GetCapture(), panel->Handle());
  hb_->MoveMouse(120, 120);  // over the form, outside the panel
  hb_->Release(0);
  EXPECT_EQ(Seen({WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP}),
            (std::vector<std::string>{"knob:move@5,5", "knob:down@5,5", "knob:move@-90,-40",
                                      "knob:up@-90,-40"}));
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ControlWindows, TabAndShiftTabMoveThroughTheTabOrderOfControlsWithTabStop) {
  TForm* form = ShownForm(0, 0, 300, 100);
  TProbe* a = Probe(form, u"a", {0, 0, 50, 20});
  TProbe* b = Probe(form, u"b", {60, 0, 110, 20});
  TProbe* skipped = Probe(form, u"skipped", {120, 0, 170, 20});
  skipped->SetTabStop(false);
  TProbe* c = Probe(form, u"c", {180, 0, 230, 20});
  int entered_b = 0, tabs_typed = 0;
  b->OnEnter = [&](TObject*) { ++entered_b; };
  for (TProbe* p : {a, b, c})
    p->OnKeyPress = [&](TObject*, char16_t& key) { tabs_typed += key == u'\t'; };
  a->SetFocus();
  EXPECT_EQ(GetFocus(), a->Handle());
  struct Step {
    bool shift;
    TProbe* focused;
  } const steps[] = {{false, b}, {false, c}, {false, a}, {true, c}, {true, b}};
  for (const Step& s : steps) {
    if (s.shift) hb_->KeyDown(VK_SHIFT);
    Press(VK_TAB);
    if (s.shift) hb_->KeyUp(VK_SHIFT);
    EXPECT_EQ(GetFocus(), s.focused->Handle());
    EXPECT_EQ(form->ActiveControl(), s.focused);
    EXPECT_TRUE(s.focused->Focused());
  }
  EXPECT_EQ(entered_b, 2);
  // Tab is taken by the form: no control hears the key or types a tab.
  for (const std::string& heard : log_) EXPECT_EQ(heard.find(":key 9"), std::string::npos);
  EXPECT_EQ(tabs_typed, 0);
}

TEST_F(ControlWindows, ArrowsGoToControlsThatWantThemAndMoveTheFocusElsewhere) {
  TForm* form = ShownForm(0, 0, 300, 100);
  TProbe* yes = Probe(form, u"yes", {0, 0, 50, 20});
  TProbe* no = Probe(form, u"no", {60, 0, 110, 20});
  TProbe* edit = Probe(form, u"edit", {120, 0, 170, 20}, DLGC_WANTARROWS);
  yes->SetFocus();
  Press(VK_RIGHT);  // a button does not want arrows: the focus moves on
  EXPECT_EQ(GetFocus(), no->Handle());
  edit->SetFocus();
  Press(VK_LEFT);  // an edit does: it has the key
  EXPECT_EQ(GetFocus(), edit->Handle());
  EXPECT_EQ(log_, (std::vector<std::string>{"edit:key " + std::to_string(VK_LEFT)}));
}

TEST_F(ControlWindows, EnterAndEscapeReachTheDefaultAndCancelHandlersElseTheFocusedControl) {
  TForm* form = ShownForm(0, 0, 300, 100);
  TProbe* edit = Probe(form, u"edit", {0, 0, 50, 20});
  TProbe* ok = Probe(form, u"ok", {60, 0, 110, 20});
  edit->SetFocus();
  Press(VK_RETURN);  // no default handler yet: the focused control has the key
  ok->takes_dialog_key = VK_RETURN;
  Press(VK_RETURN);
  Press(VK_ESCAPE);  // nobody cancels: the focused control has it
  EXPECT_EQ(log_, (std::vector<std::string>{"edit:key 13", "ok:dialog 13", "edit:key 27"}));
  // A control that wants every key keeps Enter for itself.
  log_.clear();
  TProbe* memo = Probe(form, u"memo", {120, 0, 170, 20}, DLGC_WANTALLKEYS);
  memo->SetFocus();
  Press(VK_RETURN);
  EXPECT_EQ(log_, (std::vector<std::string>{"memo:key 13"}));
}

TEST_F(ControlWindows, TheWheelGoesToTheUnfocusedListUnderThePointer) {
  TForm* form = ShownForm(0, 0, 300, 200);
  TProbe* edit = Probe(form, u"edit", {0, 0, 100, 20});
  TProbe* list = Probe(form, u"list", {0, 50, 100, 150});
  std::vector<std::string> got;
  list->OnMouseWheel = [&](TObject*, TShiftState, int, TPoint, bool& handled) {
    got.push_back("list");
    handled = true;
  };
  edit->OnMouseWheel = [&](TObject*, TShiftState, int, TPoint, bool&) { got.push_back("edit"); };
  edit->SetFocus();
  hb_->MoveMouse(50, 100);
  hb_->Wheel(-WHEEL_DELTA);
  hb_->MoveMouse(900, 900);  // outside the program: the focused control has it
  hb_->Wheel(-WHEEL_DELTA);
  EXPECT_EQ(got, (std::vector<std::string>{"list", "edit"}));
}

TEST_F(ControlWindows, ATimerSetOnAControlsHandleReachesThatControl) {
  TForm* form = ShownForm(0, 0, 300, 200);
  TProbe* list = Probe(form, u"list", {0, 50, 100, 150});
  SetTimer(list->Handle(), 3, 100);
  hb_->AdvanceTime(250);
  KillTimer(list->Handle(), 3);
  hb_->AdvanceTime(250);
  EXPECT_EQ(log_, (std::vector<std::string>{"list:timer 3", "list:timer 3"}));
  (void)form;
}

TEST_F(ControlWindows, TheInputMethodServesTheFocusedEditAtItsCaret) {
  TForm* form = ShownForm(100, 100, 300, 200);
  Probe(form, u"other", {0, 0, 40, 20});
  TProbe* edit = Probe(form, u"edit", {50, 40, 150, 65});
  edit->SetFocus();
  HIMC imc = ImmGetContext(edit->Handle());
  COMPOSITIONFORM at;
  at.dwStyle = CFS_POINT;
  at.ptCurrentPos = POINT{7, 4};
  ASSERT_TRUE(ImmSetCompositionWindow(imc, &at));
  ImmReleaseContext(edit->Handle(), imc);
  EXPECT_EQ(hb_->ImeWindow(), form->Handle());
  EXPECT_EQ(hb_->ImeArea().left, 157);
  EXPECT_EQ(hb_->ImeArea().top, 144);
  hb_->StartComposition();
  EXPECT_EQ(log_, (std::vector<std::string>{"edit:ime"}));
}

TEST_F(ControlWindows, AFormsVisibleFollowsItsWindow) {
  TForm* main = ShownForm(0, 0, 300, 200);
  auto* drop = new TForm(app_);
  drop->SetBorderStyle(TFormBorderStyle::bsNone);
  drop->SetBounds(400, 0, 100, 100);
  // Shown without activation, then closed: the window goes.
  ShowWindow(drop->Handle(), SW_SHOWNOACTIVATE);
  EXPECT_TRUE(drop->Visible());
  EXPECT_EQ(GetActiveWindow(), main->Handle());
  drop->Close();
  EXPECT_FALSE(IsWindowVisible(drop->Handle()));
  EXPECT_FALSE(drop->Visible());
  // Shown, hidden by ShowWindow, shown again: the window comes back (close-up, drop-down).
  drop->Show();
  ShowWindow(drop->Handle(), SW_HIDE);
  EXPECT_FALSE(drop->Visible());
  drop->Show();
  EXPECT_TRUE(IsWindowVisible(drop->Handle()));
}

// A form whose window its owner form's window owns, as a menu or drop-down window is made.
class TOwnedForm : public TForm {
 public:
  TOwnedForm(TComponent* owner, TForm* owner_form) : TForm(owner), owner_form_(owner_form) {}

 protected:
  void CreateParams(TCreateParams& p) override {
    TForm::CreateParams(p);
    p.owner = owner_form_->Handle();
  }

 private:
  TForm* owner_form_;
};

TEST_F(ControlWindows, AnOwnedFormHidesWithItsMinimisedOwnerAndComesBack) {
  TForm* main = ShownForm(0, 0, 300, 200);
  auto* owned = new TOwnedForm(app_, main);
  owned->SetBorderStyle(TFormBorderStyle::bsNone);
  owned->SetBounds(400, 0, 100, 100);
  owned->Show();
  main->SetWindowState(TWindowState::wsMinimized);
  EXPECT_FALSE(IsWindowVisible(owned->Handle()));
  EXPECT_TRUE(owned->Visible());  // it is still meant to show
  main->SetWindowState(TWindowState::wsNormal);
  EXPECT_TRUE(IsWindowVisible(owned->Handle()));
  EXPECT_TRUE(owned->Visible());
}

TEST_F(ControlWindows, APopupFreeingItselfOnDeactivationIsDeactivatedOnce) {
  TForm* main = ShownForm(0, 0, 300, 200);
  auto* popup = new TForm(app_);
  popup->SetBorderStyle(TFormBorderStyle::bsNone);
  popup->SetBounds(400, 0, 100, 100);
  int deactivations = 0;
  popup->OnDeactivate = [&](TObject*) {
    ++deactivations;
    popup->Close();  // frees it once this handler has returned
  };
  popup->OnClose = [](TObject*, TCloseAction& action) { action = TCloseAction::caFree; };
  bool freed = false;
  popup->OnDestroy = [&](TObject*) { freed = true; };
  popup->Show();
  ASSERT_EQ(GetActiveWindow(), popup->Handle());
  hb_->Click(10, 10);
  base::Dispatcher::Main().ProcessMessages();
  EXPECT_EQ(deactivations, 1);
  EXPECT_TRUE(freed);
  EXPECT_EQ(GetActiveWindow(), main->Handle());
}

TEST_F(ControlWindows, ALayeredFormKeepsItsStyleAndImageWhenItsBorderChanges) {
  TForm* form = ShownForm(0, 0, 100, 80);
  HWND h = form->Handle();
  SetWindowLong(h, GWL_EXSTYLE, GetWindowLong(h, GWL_EXSTYLE) | WS_EX_LAYERED);
  gdi::Surface image(100, 80);
  image.SetPixel(5, 5, 0xFF123456);
  POINT zero{0, 0};
  SIZE size{100, 80};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(UpdateLayeredWindow(h, &zero, &size, &image, &zero, 0, &blend, ULW_ALPHA));
  bool recreated = false;
  form->WindowProc = [&, form](TMessage& m) {
    if (m.Msg == CM_RECREATEWND) recreated = true;
    form->WndProc(m);
  };
  form->SetBorderStyle(TFormBorderStyle::bsSingle);
  EXPECT_TRUE(recreated);
  EXPECT_TRUE(GetWindowLong(h, GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_EQ(hb_->Native(h)->image.Pixel(5, 5), 0xFF123456u);
}

}  // namespace
}  // namespace vt::classlib::testing
