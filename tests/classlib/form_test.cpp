#include <stdexcept>

#include "base/dispatcher.h"
#include "classlib/error.h"
#include "classlib/timer.h"
#include "classlib_fixture.h"
#include "platform/win/window.h"

namespace vt::classlib::testing {
namespace {

using namespace win;

class Forms : public ClasslibTest {
 protected:
  // Runs `step` once the clock has moved `ms` on, from inside whatever loop is running then.
  void After(unsigned ms, std::function<void()> step) {
    // The callback needs the timer's id, but `SetTimer` only returns it after the callback has
    // been built. Both therefore share a heap cell that is filled in afterwards; it is held by the
    // callback, so it outlives this function.
    auto id = std::make_shared<UINT_PTR>(0);
    *id = SetTimer(nullptr, 0, ms, [id, step](HWND, UINT, UINT_PTR, DWORD) {
      // A Win32 timer repeats until it is killed. Killing it before the step keeps the step to a
      // single run, even if the step itself throws or runs messages.
      KillTimer(nullptr, *id);
      step();
    });
  }
};

TEST_F(Forms, ShowModalReturnsTheModalResultAButtonSets) {
  TForm* main = ShownForm(0, 0, 400, 300);
  auto* dialog = new TForm(app_);
  // Without a border the client area starts at the form's own corner, so the screen point (120,
  // 120) is (20, 20) in the dialog and falls inside the button, which covers 10 to 60 across and
  // 10 to 30 down.
  dialog->SetBorderStyle(TFormBorderStyle::bsNone);
  dialog->SetBounds(100, 100, 200, 100);
  auto* ok = new TRecorder(dialog, &events_);
  ok->SetParent(dialog);
  ok->SetBounds(10, 10, 50, 20);
  ok->OnClick = [&](TObject*) { dialog->SetModalResult(mrOk); };
  int queries = 0;
  // The first query compares 1 > 1 and refuses, the second compares 2 > 1 and agrees, so the
  // button has to be clicked twice before `ShowModal` can return.
  dialog->OnCloseQuery = [&](TObject*, bool& can_close) { can_close = ++queries > 1; };

  After(10, [&] {
    EXPECT_FALSE(IsWindowEnabled(main->Handle()));
    hb_->Click(120, 120);  // the first close query says no: the dialog stays
  });
  After(10 + GetDoubleClickTime() + 1, [&] {  // a second click, not a double click
    EXPECT_TRUE(dialog->Visible());
    // A refused close also clears the modal result. If `mrOk` were left standing, the modal loop
    // would have no way to tell a new request from the refused one.
    EXPECT_EQ(dialog->ModalResult(), mrNone);
    hb_->Click(120, 120);
  });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(queries, 2);
  EXPECT_FALSE(dialog->Visible());
  EXPECT_FALSE(IsWindowVisible(dialog->Handle()));
  EXPECT_TRUE(IsWindowEnabled(main->Handle()));
  // A form that is already visible cannot be turned modal: `Show` succeeds and it is `ShowModal`
  // that throws.
  EXPECT_THROW(
      {
        dialog->Show();
        dialog->ShowModal();
      },
      classlib::Error);
}

TEST_F(Forms, ClosingAModalFormCancelsIt) {
  auto* dialog = new TForm(app_);
  dialog->SetBorderStyle(TFormBorderStyle::bsNone);
  dialog->SetBounds(0, 0, 100, 100);
  // Starts at a value the test does not expect, so `caHide` at the end proves that `OnClose` ran
  // and that hiding is the action it is offered for a modal form.
  TCloseAction seen = TCloseAction::caNone;
  dialog->OnClose = [&](TObject*, TCloseAction& action) { seen = action; };
  After(10, [&] { hb_->CloseFromWindowManager(dialog->Handle()); });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_EQ(seen, TCloseAction::caHide);
}

TEST_F(Forms, CloseAsksAndThenHidesOrFreesAsOnCloseSays) {
  TForm* main = ShownForm(0, 0, 100, 100);
  // With another form as the main one, closing `other` must leave the application running, which
  // the last check of this test confirms.
  app_->SetMainForm(main);
  auto* other = new TForm(app_);
  other->Show();
  bool allow = false;
  // `allow` is captured by reference, so the same handler refuses the first close and permits the
  // second.
  other->OnCloseQuery = [&](TObject*, bool& can_close) { can_close = allow; };
  other->Close();
  EXPECT_TRUE(other->Visible());
  allow = true;
  other->Close();
  EXPECT_FALSE(other->Visible());

  bool destroyed = false;
  other->OnDestroy = [&](TObject*) { destroyed = true; };
  // Replaces the default action, which the close above showed to be hiding. The form is shown
  // again first, so that there is something to close.
  other->OnClose = [](TObject*, TCloseAction& action) { action = TCloseAction::caFree; };
  other->Show();
  other->Close();
  EXPECT_FALSE(destroyed);  // freed once the current message has been handled
  app_->ProcessMessages();
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(app_->Terminated());
}

TEST_F(Forms, ClosingTheMainFormEndsRun) {
  // The test never calls `Show`: `Run` shows the form made here, which is why "show" and
  // "activate" are recorded before the first tick.
  auto* main = app_->CreateForm<TForm>();
  main->SetBorderStyle(TFormBorderStyle::bsNone);
  std::vector<std::string> order;
  main->OnShow = [&](TObject*) { order.push_back("show"); };
  main->OnActivate = [&](TObject*) { order.push_back("activate"); };
  auto* timer = new TTimer(main);
  timer->SetInterval(50);
  // The tick is the only thing that closes the form, so without it `Run` would not come back.
  timer->SetOnTimer([&](TObject*) {
    order.push_back("tick");
    main->Close();
  });
  app_->Run();
  EXPECT_TRUE(app_->Terminated());
  EXPECT_EQ(order, (std::vector<std::string>{"show", "activate", "tick"}));
}

TEST_F(Forms, KeyPreviewLetsTheFormSeeKeysFirst) {
  TForm* form = ShownForm(0, 0, 200, 200);
  auto* edit = new TCustomControl(form);
  edit->SetParent(form);
  edit->SetBounds(0, 0, 50, 20);
  edit->SetFocus();
  std::vector<std::string> order;
  form->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) {
    order.push_back("form");
    // Setting the key to zero marks it as used, so the focused control's `OnKeyDown` is not called
    // for it.
    if (key == VK_ESCAPE) key = 0;
  };
  edit->OnKeyDown = [&](TObject*, uint16_t&, TShiftState) { order.push_back("edit"); };
  edit->OnKeyPress = [&](TObject*, char16_t& key) { order.push_back(std::string(1, char(key))); };
  hb_->KeyDown('A');
  hb_->KeyUp('A');
  // With `KeyPreview` off the form's handler is passed over. No character is recorded either: for
  // a letter `KeyDown` brings only the key, and the character has to come from `Type`.
  EXPECT_EQ(order, (std::vector<std::string>{"edit"}));
  form->SetKeyPreview(true);
  order.clear();
  hb_->KeyDown(VK_ESCAPE);  // taken by the form
  hb_->KeyUp(VK_ESCAPE);
  hb_->KeyDown('B');
  hb_->Type(u"b");
  hb_->KeyUp('B');
  // As on Windows, taking a key down does not stop the character it was translated to.
  EXPECT_EQ(order, (std::vector<std::string>{"form", "\x1B", "form", "edit", "b"}));
}

TEST_F(Forms, AReplacedWindowProcedureSeesTheFormsMessagesAndChainsOn) {
  TForm* form = ShownForm(0, 0, 200, 100);
  // The procedure in place is kept as a value, so the hook can pass messages on to it after
  // `WindowProc` has been overwritten. Calling `form->WindowProc` from the hook would call the
  // hook again without end.
  TWndMethod kept = form->WindowProc;
  std::vector<std::string> seen;
  form->WindowProc = [&](TMessage& m) {
    if (m.Msg == WM_SIZE) seen.push_back("size " + std::to_string(LOWORD(m.LParam)));
    // Answering this message with 0 and not chaining on leaves the whole window as client area.
    // The width in `WM_SIZE` is a client width, so 300 there equals the form's full width.
    if (m.Msg == WM_NCCALCSIZE) {
      m.Result = 0;
      return;
    }
    kept(m);
  };
  form->SetBounds(0, 0, 300, 100);
  EXPECT_EQ(seen, (std::vector<std::string>{"size 300"}));
  EXPECT_EQ(form->Width(), 300);
  form->Free();  // while what the hook uses still exists
}

TEST_F(Forms, StylesFollowTheBorderAndFormStyle) {
  auto* form = new TForm(app_);
  form->SetFormStyle(TFormStyle::fsStayOnTop);
  form->Show();
  // The handle is asked for anew at each check and not stored, because a style change may rebuild
  // the window and give it another one.
  EXPECT_TRUE(GetWindowLong(form->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(GetWindowLong(form->Handle(), GWL_STYLE) & WS_CAPTION);
  int recreated = 0;
  TWndMethod kept = form->WindowProc;
  // Installed after the form is shown, so the count covers only what the style changes below
  // cause. It stands at 1 once the border has gone.
  form->WindowProc = [&](TMessage& m) {
    if (m.Msg == CM_RECREATEWND) ++recreated;
    kept(m);
  };
  form->SetBorderStyle(TFormBorderStyle::bsNone);
  EXPECT_FALSE(GetWindowLong(form->Handle(), GWL_STYLE) & WS_CAPTION);
  EXPECT_EQ(recreated, 1);
  form->SetFormStyle(TFormStyle::fsNormal);
  EXPECT_FALSE(GetWindowLong(form->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  form->Free();
}

TEST_F(Forms, TheWheelGoesToTheFocusedControlThenUpToTheForm) {
  TForm* form = ShownForm(0, 0, 200, 200);
  auto* list = new TCustomControl(form);
  list->SetParent(form);
  list->SetBounds(0, 0, 50, 50);
  std::vector<std::string> order;
  // This handler leaves the handled flag alone, so the wheel message goes on to the parent. The
  // form sets the flag and ends the climb.
  list->OnMouseWheel = [&](TObject*, TShiftState, int delta, TPoint, bool&) {
    order.push_back("list " + std::to_string(delta));
  };
  form->OnMouseWheel = [&](TObject*, TShiftState, int, TPoint pos, bool& handled) {
    order.push_back("form at " + std::to_string(pos.x));
    handled = true;
  };
  list->SetFocus();
  hb_->MoveMouse(30, 30);
  hb_->Wheel(-WHEEL_DELTA);
  EXPECT_EQ(order, (std::vector<std::string>{"list -120", "form at 30"}));
}

TEST_F(Forms, ActivationEventsOfTheFormAndTheApplication) {
  TForm* a = ShownForm(0, 0, 100, 100);
  TForm* b = ShownForm(200, 0, 100, 100);
  std::vector<std::string> order;
  // The handlers are set once both forms are up, so that showing them records nothing. `b` was
  // shown last and is active; the click at (10, 10) lands on `a`, which gives "b off" and then "a
  // on".
  a->OnActivate = [&](TObject*) { order.push_back("a on"); };
  a->OnDeactivate = [&](TObject*) { order.push_back("a off"); };
  b->OnDeactivate = [&](TObject*) { order.push_back("b off"); };
  app_->OnDeactivate = [&](TObject*) { order.push_back("app off"); };
  hb_->Click(10, 10);
  hb_->SwitchAway();
  EXPECT_EQ(order, (std::vector<std::string>{"b off", "a on", "a off", "app off"}));
  // The handler refers to `order`, which dies with this test body, while the application object
  // belongs to the fixture. It is taken off before the forms are freed, and the forms go while
  // `order` still exists.
  app_->OnDeactivate = nullptr;
  a->Free();
  b->Free();
}

TEST_F(Forms, RestoringAMinimisedFormFiresTheApplicationsRestore) {
  TForm* form = ShownForm(0, 0, 100, 100);
  int restored = 0;
  app_->OnRestore = [&](TObject*) { ++restored; };
  form->SetWindowState(TWindowState::wsMinimized);
  EXPECT_EQ(form->WindowState(), TWindowState::wsMinimized);
  form->SetWindowState(TWindowState::wsNormal);
  EXPECT_EQ(restored, 1);
}

TEST_F(Forms, AlignedChildrenFillTheClientAreaInOrder) {
  TForm* form = ShownForm(0, 0, 200, 100);
  // Each child is given a square, but alignment keeps only the side it needs: `top` keeps its
  // height of 10 and is stretched to 200 wide, `left` keeps its width of 30, and `client` keeps
  // neither side.
  auto make = [&](TAlign align, int size) {
    auto* c = new TCustomControl(form);
    c->SetBounds(0, 0, size, size);
    c->SetAlign(align);
    c->SetParent(form);
    return c;
  };
  auto* top = make(TAlign::alTop, 10);
  auto* left = make(TAlign::alLeft, 30);
  auto* client = make(TAlign::alClient, 5);
  auto* bottom = make(TAlign::alBottom, 20);
  EXPECT_EQ(top->BoundsRect(), (TRect{0, 0, 200, 10}));
  EXPECT_EQ(bottom->BoundsRect(), (TRect{0, 80, 200, 100}));
  // Space is handed out by kind of alignment and not by order of creation. `bottom` was made last,
  // yet `left` already stops at 80: top and bottom take 10 and 20 of the 100 first, then left, and
  // the client gets the rest.
  EXPECT_EQ(left->BoundsRect(), (TRect{0, 10, 30, 80}));
  EXPECT_EQ(client->BoundsRect(), (TRect{30, 10, 200, 80}));
  top->SetVisible(false);
  EXPECT_EQ(client->BoundsRect(), (TRect{30, 0, 200, 80}));
  form->SetBounds(0, 0, 300, 200);
  EXPECT_EQ(client->BoundsRect(), (TRect{30, 0, 300, 180}));
}

TEST_F(Forms, VisibleEnabledCaptionAndFontChangesReachTheControl) {
  TForm* form = ShownForm(0, 0, 200, 100);
  struct Watch : TGraphicControl {
    using TGraphicControl::TGraphicControl;
    void WndProc(TMessage& m) override {
      // Keeps only the class library's own notifications, those from `CM_BASE` up to but not
      // including `CM_BASE + 0x40`, so that ordinary window messages do not clutter the list.
      if (m.Msg >= CM_BASE && m.Msg < CM_BASE + 0x40) got.push_back(m.Msg);
      TGraphicControl::WndProc(m);
    }
    std::vector<UINT> got;
  };
  auto* w = new Watch(form);
  w->SetParent(form);
  form->Font()->SetName(u"Verdana");  // children with ParentFont follow
  w->SetVisible(false);
  // Setting the value it already has must send nothing, so `CM_VISIBLECHANGED` appears once in the
  // expected list.
  w->SetVisible(false);
  w->SetEnabled(false);
  w->SetCaption(u"x");
  // Changing the control's own font cuts it loose from its parent's: `ParentFont` turns false,
  // while the name inherited earlier stays.
  w->Font()->SetSize(12);
  // Taking the parent's font on parenting is a font change too.
  EXPECT_EQ(w->got, (std::vector<UINT>{CM_FONTCHANGED, CM_PARENTFONTCHANGED, CM_FONTCHANGED,
                                       CM_VISIBLECHANGED, CM_ENABLEDCHANGED, CM_TEXTCHANGED,
                                       CM_FONTCHANGED}));
  EXPECT_EQ(w->Font()->Name(), u"Verdana");
  EXPECT_FALSE(w->ParentFont());
}

TEST_F(Forms, TheMessageHookSeesQueuedMessagesFirstAndMayTakeThem) {
  TForm* form = ShownForm(0, 0, 100, 100);
  std::vector<std::string> order;
  form->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) {
    order.push_back("form " + std::to_string(key));
  };
  app_->OnMessage = [&](MSG& msg, bool& handled) {
    if (msg.message != WM_KEYDOWN) return;
    order.push_back("hook " + std::to_string(msg.wParam));
    // A message marked as handled is not dispatched. F1 (112) therefore shows up only in the hook,
    // while A (65) is seen by the hook and then by the form.
    handled = msg.wParam == VK_F1;
  };
  hb_->KeyDown(VK_F1);
  hb_->KeyUp(VK_F1);
  hb_->KeyDown('A');
  hb_->KeyUp('A');
  EXPECT_EQ(order, (std::vector<std::string>{"hook 112", "hook 65", "form 65"}));
}

TEST_F(Forms, TabOrderAndFocusFollowTheFormsControls) {
  TForm* form = ShownForm(0, 0, 200, 100);
  auto make = [&](bool tab_stop) {
    auto* c = new TCustomControl(form);
    c->SetParent(form);
    c->SetTabStop(tab_stop);
    return c;
  };
  auto* a = make(true);
  auto* b = make(false);
  auto* c = make(true);
  // Moving `c` to the front pushes the others back by one, so the order becomes c, a, b. The steps
  // below rely on that order.
  c->SetTabOrder(0);
  EXPECT_EQ(c->TabOrder(), 0);
  EXPECT_EQ(a->TabOrder(), 1);
  EXPECT_EQ(b->TabOrder(), 2);
  form->SelectNext(c, true, true);
  EXPECT_EQ(form->ActiveControl(), a);
  EXPECT_TRUE(a->Focused());
  form->SelectNext(a, true, true);  // b does not stop tabs: round to c
  EXPECT_EQ(form->ActiveControl(), c);
  c->SetEnabled(false);
  // The last argument says whether tab stops count. With false, `b` is eligible although it does
  // not stop tabs; `c`, which is disabled, could not be chosen anyway.
  form->SelectNext(a, true, false);
  EXPECT_EQ(form->ActiveControl(), b);
  b->Free();
  // Freeing the active control must clear the form's pointer to it, or the form would be left
  // holding a dangling one.
  EXPECT_EQ(form->ActiveControl(), nullptr);
}

TEST_F(Forms, TheCursorIsTheControlsOwnOrItsParents) {
  TForm* form = ShownForm(0, 0, 200, 100);
  auto* panel = new TCustomControl(form);
  panel->SetParent(form);
  panel->SetBounds(0, 0, 100, 100);
  panel->SetCursor(crHandPoint);
  auto* inner = new TRecorder(form, &events_);
  inner->SetParent(panel);
  inner->SetBounds(0, 0, 10, 10);
  hb_->MoveMouse(5, 5);
  EXPECT_EQ(hb_->CursorShown(), IDC_HAND);
  inner->SetCursor(crIBeam);
  // The move by one pixel brings a fresh mouse message after the cursor change, still inside the
  // 10 by 10 control.
  hb_->MoveMouse(6, 5);
  EXPECT_EQ(hb_->CursorShown(), IDC_IBEAM);
  hb_->MoveMouse(150, 5);
  EXPECT_EQ(hb_->CursorShown(), IDC_ARROW);
}

TEST_F(Forms, UnalignedChildrenKeepTheDistancesTheirAnchorsName) {
  TForm* form = ShownForm(0, 0, 200, 100);
  auto make = [&](TAnchors anchors) {
    auto* c = new TCustomControl(form);
    c->SetParent(form);
    c->SetBounds(10, 10, 40, 20);
    c->SetAnchors(anchors);
    return c;
  };
  using enum TAnchorKind;
  auto* fixed = make({akLeft, akTop});
  auto* right = make({akRight, akTop});
  auto* stretch = make({akLeft, akTop, akRight, akBottom});
  auto* centred = make({});
  form->SetBounds(0, 0, 300, 150);  // 100 wider, 50 higher
  EXPECT_EQ(fixed->BoundsRect(), (TRect{10, 10, 50, 30}));
  // The right anchor alone shifts the control by the full 100, from 10 to 110. With both sides
  // anchored the width grows instead, from 40 to 140, and the height from 20 to 70. With no
  // anchors it moves by half the growth, 50 across and 25 down.
  EXPECT_EQ(right->BoundsRect(), (TRect{110, 10, 150, 30}));
  EXPECT_EQ(stretch->BoundsRect(), (TRect{10, 10, 150, 80}));
  EXPECT_EQ(centred->BoundsRect(), (TRect{60, 35, 100, 55}));
  // Cut down to nothing and grown again, every control comes back whole.
  form->SetBounds(0, 0, 20, 15);
  // 40 + (20 - 200) would be negative, so the width stops at 0. The distances must not be
  // recomputed from that clamped size, or growing the form again would not bring back the 140.
  EXPECT_EQ(stretch->Width(), 0);
  form->SetBounds(0, 0, 300, 150);
  EXPECT_EQ(fixed->BoundsRect(), (TRect{10, 10, 50, 30}));
  EXPECT_EQ(right->BoundsRect(), (TRect{110, 10, 150, 30}));
  EXPECT_EQ(stretch->BoundsRect(), (TRect{10, 10, 150, 80}));
  EXPECT_EQ(centred->BoundsRect(), (TRect{60, 35, 100, 55}));
  form->SetWindowState(TWindowState::wsMaximized);
  RECT work = GetWorkArea();
  EXPECT_EQ(stretch->Width(), work.Width() - 300 + 140);
}

TEST_F(Forms, ConstraintsLimitTheSizesADragMayGive) {
  TForm* form = ShownForm(0, 0, 200, 100);
  // Only two of the four limits are set. The minimum width is raised from 100 to 150 and the
  // maximum height lowered from 800 to 400, while the other two values in the structure pass
  // through unchanged.
  form->Constraints()->MinWidth = 150;
  form->Constraints()->MaxHeight = 400;
  MINMAXINFO info{};
  info.ptMinTrackSize = {100, 50};
  info.ptMaxTrackSize = {1000, 800};
  SendMessage(form->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 150);
  EXPECT_EQ(info.ptMinTrackSize.y, 50);
  EXPECT_EQ(info.ptMaxTrackSize.x, 1000);
  EXPECT_EQ(info.ptMaxTrackSize.y, 400);
}

TEST_F(Forms, AFramedFormKeepsItsDesignedClientSizeAndLayout) {
  auto* form = new TForm(app_);
  // Asks for the client size before any window exists. When `Show` adds the frame, the outer size
  // has to grow around it; if the client area shrank instead, the right-anchored child would move
  // left of 250.
  form->SetClientWidth(300);
  form->SetClientHeight(200);
  auto* right = new TCustomControl(form);
  right->SetParent(form);
  right->SetBounds(250, 10, 40, 20);
  right->SetAnchors({TAnchorKind::akRight, TAnchorKind::akTop});
  form->Show();  // the window and its frame are made now
  EXPECT_EQ(form->ClientWidth(), 300);
  EXPECT_EQ(form->ClientHeight(), 200);
  EXPECT_GT(form->Width(), 300);
  EXPECT_EQ(right->Left(), 250);
}

TEST_F(Forms, AParentlessControlHasAWindowOfItsOwnThatItsChildrenLiveIn) {
  TForm* form = ShownForm(0, 0, 200, 200);
  auto* drop = new TCustomControl(app_);  // a drop-down list, say
  // Hidden before it is placed, so that its window first appears at `Show`.
  drop->SetVisible(false);
  drop->SetBounds(300, 300, 100, 50);
  auto* item = new TRecorder(drop, &events_);
  item->SetParent(drop);
  item->SetBounds(0, 0, 100, 20);
  int clicks = 0;
  item->OnClick = [&](TObject*) { ++clicks; };
  drop->Show();
  ASSERT_TRUE(drop->HasOwnWindow());
  EXPECT_TRUE(IsWindowVisible(drop->Handle()));
  // Showing the parentless control must not take activation away from the form.
  EXPECT_EQ(GetActiveWindow(), form->Handle());
  hb_->MoveMouse(310, 305);
  hb_->Press(0);
  // The capture goes to the control under the pointer, not to the one that owns the window: (310,
  // 305) is (10, 5) inside `item`.
  EXPECT_EQ(GetCaptureControl(), item);
  hb_->Release(0);
  EXPECT_EQ(clicks, 1);
  drop->Hide();
  EXPECT_FALSE(IsWindowVisible(drop->Handle()));
}

TEST_F(Forms, TheFocusedControlHearsWhenItsWindowLosesAndRegainsTheFocus) {
  TForm* form = ShownForm(0, 0, 100, 100);
  TForm* other = ShownForm(200, 0, 100, 100);
  struct Edit : TCustomControl {
    using TCustomControl::TCustomControl;
    void WndProc(TMessage& m) override {
      if (m.Msg == WM_SETFOCUS) got.push_back("set");
      if (m.Msg == WM_KILLFOCUS) got.push_back("kill");
      TCustomControl::WndProc(m);
    }
    std::vector<std::string> got;
  };
  auto* edit = new Edit(form);
  edit->SetParent(form);
  // `other` was shown last, so the click first makes this form the active one. `SetFocus` then
  // takes effect at once and "set" is recorded a single time.
  hb_->Click(50, 50);
  edit->SetFocus();
  EXPECT_TRUE(edit->Focused());
  hb_->Click(250, 50);
  EXPECT_FALSE(edit->Focused());
  hb_->Click(50, 50);
  EXPECT_TRUE(edit->Focused());
  EXPECT_EQ(edit->got, (std::vector<std::string>{"set", "kill", "set"}));
  (void)other;
}

TEST_F(Forms, TheApplicationCanOutliveTheWindowSystem) {
  TForm* form = ShownForm(0, 0, 100, 100);
  bool destroyed = false;
  form->OnDestroy = [&](TObject*) { destroyed = true; };
  auto* child = new TRecorder(form, &events_);
  child->SetParent(form);
  child->SetBounds(0, 0, 50, 50);
  auto* timer = new TTimer(form);
  timer->SetOnTimer([](TObject*) {});
  hb_->MoveMouse(5, 5);
  hb_->Press(0);  // the child holds the capture
  ASSERT_EQ(GetCaptureControl(), child);
  // From here on the windows are gone while the objects remain, so what follows must clean up
  // without relying on the window system.
  ShutdownWindowSystem();
  child->Free();
  EXPECT_EQ(form->ControlCount(), 0);
  EXPECT_EQ(GetCaptureControl(), nullptr);  // the capture does not outlive its control
  delete app_;  // frees the form and the timer
  // Cleared so that nothing later uses or deletes the application object a second time.
  app_ = nullptr;
  EXPECT_TRUE(destroyed);
}

TEST_F(Forms, AFormIsNeverLargerThanTheLargestWorkArea) {
  const RECT work = GetWorkArea();  // the only monitor here
  struct Case {
    int width, height, want_width, want_height;
  };
  // Covers a size far beyond the limit, one just past it, one exactly on it and one well within.
  // Width and height are limited separately, so a 300 beside an oversized side stays 300.
  const Case cases[] = {
      {16000, 12000, work.Width(), work.Height()},
      {work.Width() + 1, 300, work.Width(), 300},
      {300, work.Height(), 300, work.Height()},
      {640, 480, 640, 480},
  };
  for (bool shown : {false, true}) {
    for (const Case& c : cases) {
      auto* form = shown ? ShownForm(0, 0, 100, 100) : new TForm(app_);
      form->SetBounds(10, 20, c.width, c.height);
      EXPECT_EQ(form->Width(), c.want_width) << c.width << " shown " << shown;
      EXPECT_EQ(form->Height(), c.want_height) << c.height << " shown " << shown;
      // Only the size is cut; the position stays even though a full-width form at 10 then reaches
      // past the work area.
      EXPECT_EQ(form->Left(), 10);
      form->Free();
    }
  }
  // A form inside another is laid out by its parent, not by the screen.
  TForm* outer = ShownForm(0, 0, 100, 100);
  auto* inner = new TForm(app_);
  inner->SetParent(outer);
  inner->SetBounds(0, 0, 5000, 50);
  EXPECT_EQ(inner->Width(), 5000);
}

TEST_F(Forms, AnExceptionFromAHandlerReachesTheApplicationNotTheWindowSystem) {
  TForm* form = ShownForm(0, 0, 100, 100);
  auto* child = new TRecorder(form, &events_);
  child->SetParent(form);
  child->SetBounds(0, 0, 50, 50);
  child->OnClick = [](TObject*) { throw classlib::Error("no luck"); };
  std::string caught;
  app_->OnException = [&](TObject*, const std::exception& e) { caught = e.what(); };
  // The click returns normally: the exception has been caught on the way and handed to
  // `OnException`, so it does not pass through the window system's call.
  hb_->Click(10, 10);
  EXPECT_EQ(caught, "no luck");
}

// Whatever the loop runs hands its exception to the same place as an event handler does.
TEST_F(Forms, AnExceptionFromATimerOrAPostedCallReachesTheApplication) {
  std::vector<std::string> caught;
  app_->OnException = [&](TObject*, const std::exception& e) { caught.push_back(e.what()); };
  auto* timer = new TTimer(app_);
  timer->SetInterval(100);
  timer->SetOnTimer([timer](TObject*) {
    // Disabled before the throw, since nothing after the throw would run and the timer would
    // otherwise tick again.
    timer->SetEnabled(false);
    throw classlib::Error("from OnTimer");
  });
  timer->SetEnabled(true);
  UINT_PTR raw = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
    throw std::runtime_error("from a timer callback");
  });
  hb_->AdvanceTime(60);
  ProcessPendingMessages();
  // At 60 ms only the raw 50 ms timer has fired. It is killed here, or it would fire again at 100
  // ms and add a second entry when the next step takes the clock to 120.
  KillTimer(nullptr, raw);
  hb_->AdvanceTime(60);
  ProcessPendingMessages();
  base::Dispatcher::Main().Post([] { throw classlib::Error("from a posted call"); });
  ProcessPendingMessages();
  EXPECT_EQ(caught, (std::vector<std::string>{"from a timer callback", "from OnTimer",
                                              "from a posted call"}));
}

// A windowless control that says when it is gone.
class TWatched : public TRecorder {
 public:
  TWatched(TComponent* owner, Log* log, bool* gone) : TRecorder(owner, log), gone_(gone) {}
  // Records the real destruction, not the request for it, which is what tells a deferred free from
  // an immediate one.
  ~TWatched() override { *gone_ = true; }

 private:
  // Borrowed from the test, so the flag must outlive the control.
  bool* gone_;
};

struct FreeCase {
  const char* what;
  bool key;         // the handler is a key press on a windowed control, else a click
  bool frees_form;  // else the control that fired frees itself
};

// A handler that frees its control or the form it stands on: both stay whole until the
// message has been handled, then go with the next turn of the loop.
TEST_F(Forms, FreeingAControlOrItsFormFromItsOwnHandlerWaitsForTheHandlerToReturn) {
  for (const FreeCase& c : {FreeCase{"click frees the form", false, true},
                            FreeCase{"click frees the control", false, false},
                            FreeCase{"key press frees the form", true, true},
                            FreeCase{"key press frees the control", true, false}}) {
    SCOPED_TRACE(c.what);
    TForm* form = ShownForm(0, 0, 100, 100);
    bool form_gone = false, control_gone = false, whole_after_free = false;
    form->OnDestroy = [&](TObject*) { form_gone = true; };
    TControl* fired = nullptr;
    TRecordingPanel* panel = nullptr;
    TWatched* child = nullptr;
    if (c.key) {
      panel = new TRecordingPanel(form, &events_);
      panel->SetParent(form);
      panel->SetBounds(0, 0, 50, 50);
      panel->SetTabStop(true);
      panel->SetFocus();
      panel->OnKeyPress = [&](TObject*, char16_t&) {
        if (c.frees_form)
          form->Free();
        else
          panel->Free();
        // Read inside the handler, straight after `Free`: the objects must still be there and
        // still be linked as parent and child. The panel has no flag for its own destruction, so
        // its parent link stands in for one.
        whole_after_free = !form_gone && panel->Parent() == form;
      };
      fired = panel;
    } else {
      child = new TWatched(form, &events_, &control_gone);
      child->SetParent(form);
      child->SetBounds(0, 0, 50, 50);
      child->OnClick = [&](TObject*) {
        if (c.frees_form)
          form->Free();
        else
          child->Free();
        whole_after_free = !form_gone && !control_gone && child->Parent() == form;
      };
      fired = child;
    }
    if (c.key)
      hb_->Type(u"x");
    else
      hb_->Click(10, 10);
    EXPECT_TRUE(whole_after_free);
    // `Free` only marked one of the two. This is the last point where `fired` may be read, because
    // the loop turn below deletes whatever is pending.
    EXPECT_TRUE(fired->FreePending() || form->FreePending());
    ProcessPendingMessages();
    if (c.frees_form) {
      EXPECT_TRUE(form_gone);
    } else {
      EXPECT_FALSE(form_gone);
      if (!c.key) {
        EXPECT_TRUE(control_gone);
      }
      // Holds for both kinds of control, and is the only evidence that the panel has gone.
      EXPECT_EQ(form->ControlCount(), 0);
      // The form survived this case. It is freed here because its `OnDestroy` writes to
      // `form_gone`, which ends with this pass.
      form->Free();
    }
  }
}

TEST_F(Forms, APositionedFormIsCentredWhenShown) {
  TForm* main = ShownForm(100, 100, 400, 300);
  app_->SetMainForm(main);
  auto* dialog = new TForm(app_);
  dialog->SetBorderStyle(TFormBorderStyle::bsNone);
  dialog->SetBounds(0, 0, 200, 100);
  dialog->SetPosition(TPosition::poMainFormCenter);
  dialog->Show();
  // Centred over the main form: 100 + (400 - 200) / 2 = 200 across and 100 + (300 - 100) / 2 = 200
  // down, with the size unchanged.
  EXPECT_EQ(dialog->BoundsRect(), (TRect{200, 200, 400, 300}));
  // The position is applied on showing, so the form is hidden and shown again for the new setting
  // to count.
  dialog->Hide();
  dialog->SetPosition(TPosition::poScreenCenter);
  dialog->Show();
  RECT work = GetWorkArea();
  EXPECT_EQ(dialog->Left(), work.left + (work.Width() - 200) / 2);
  EXPECT_EQ(dialog->Top(), work.top + (work.Height() - 100) / 2);
}

TEST_F(Forms, AFormPlacedOnAnotherControlIsAChildThere) {
  TForm* host = ShownForm(0, 0, 300, 200);
  auto* frame = new TForm(host);
  frame->SetParent(host);
  frame->SetBounds(10, 10, 100, 50);
  frame->Show();
  // Its window is a child window in the host's: no native window of its own.
  ASSERT_TRUE(frame->HasOwnWindow());
  EXPECT_EQ(GetParent(frame->Handle()), host->Handle());
  EXPECT_EQ(hb_->Native(frame->Handle()), nullptr);
  EXPECT_EQ(frame->ClientOrigin(), (TPoint{10, 10}));
  auto* inner = new TRecorder(host, &events_);
  inner->SetName(u"inner");
  inner->SetParent(frame);
  inner->SetBounds(5, 5, 10, 10);
  hb_->MoveMouse(16, 16);
  // Offsets add up through both levels: 16 - 10 for the frame - 5 for the control leaves 1 on each
  // axis.
  EXPECT_EQ(Seen({WM_MOUSEMOVE}), (std::vector<std::string>{"inner:move@1,1"}));
  // The search for the form does not stop at the nearest one: it passes `frame`, which has a
  // parent itself, and ends at the outermost.
  EXPECT_EQ(GetParentForm(inner), host);
}

}  // namespace
}  // namespace vt::classlib::testing
