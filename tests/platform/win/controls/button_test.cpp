// "Button": clicks by mouse, Space and BM_CLICK, check boxes, BS_NOTIFY's focus notices and
// the item states an owner-drawn button is drawn with.
#include <functional>

#include "controls_fixture.h"

namespace vt::win::testing {
namespace {

using ButtonTest = ControlsTest;

// The cases run on a fresh button each, and compare both the codes sent to the parent and the
// check state left behind. An empty command list means that the parent must hear of no click.
TEST_F(ButtonTest, ClicksTellTheParentOnlyForAPressAndReleaseInside) {
  struct Case {
    const char* name;
    DWORD style;
    std::function<void(ButtonTest&, HWND)> act;
    std::vector<UINT> commands;
    LRESULT check;
  };
  const Case cases[] = {
      {"mouse click", BS_PUSHBUTTON, [this](ButtonTest&, HWND b) { ClickAt(b, 5, 5); },
       {BN_CLICKED}, BST_UNCHECKED},
      {"released outside", BS_PUSHBUTTON,
       [this](ButtonTest&, HWND b) {
         POINT p{5, 5};
         ClientToScreen(b, &p);
         hb_->MoveMouse(p.x, p.y);
         hb_->Press();
         // The button is 80 pixels wide, so x = 205 in its client area lies well outside when the
         // mouse is released.
         hb_->MoveMouse(p.x + 200, p.y);
         hb_->Release();
         ProcessPendingMessages();
       },
       {}, BST_UNCHECKED},
      {"space", BS_PUSHBUTTON,
       [this](ButtonTest&, HWND b) {
         SetFocus(b);
         PressKey(VK_SPACE);
       },
       {BN_CLICKED}, BST_UNCHECKED},
      {"BM_CLICK", BS_DEFPUSHBUTTON, [this](ButtonTest&, HWND b) { SendMessage(b, BM_CLICK, 0, 0); },
       {BN_CLICKED}, BST_UNCHECKED},
      {"disabled", BS_PUSHBUTTON,
       [this](ButtonTest&, HWND b) {
         EnableWindow(b, FALSE);
         ClickAt(b, 5, 5);
         // A sent message skips the mouse's hit test, so this checks that the button itself
         // refuses the click while disabled.
         SendMessage(b, BM_CLICK, 0, 0);
       },
       {}, BST_UNCHECKED},
      {"check box once", BS_AUTOCHECKBOX, [this](ButtonTest&, HWND b) { ClickAt(b, 5, 5); },
       {BN_CLICKED}, BST_CHECKED},
      {"check box twice", BS_AUTOCHECKBOX,
       [this](ButtonTest&, HWND b) {
         ClickAt(b, 5, 5);
         // Space goes to the focused window and no SetFocus comes first, so this relies on the box
         // having the focus after the click. The click checks the box and Space clears it again.
         PressKey(VK_SPACE);
       },
       {BN_CLICKED, BN_CLICKED}, BST_UNCHECKED},
      {"plain check box stays as the parent sets it", BS_CHECKBOX,
       [this](ButtonTest&, HWND b) { ClickAt(b, 5, 5); }, {BN_CLICKED}, BST_UNCHECKED},
  };
  int id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new id for each case, from 101 up, keeps the codes of one button apart from those of
    // another.
    HWND b = Add(kButtonClass, u"OK", WS_TABSTOP | c.style, Rect(10, 10, 90, 33), ++id);
    // Cleared after the button is made, so that notices from its creation don't count.
    notices_.clear();
    c.act(*this, b);
    EXPECT_EQ(Codes(WM_COMMAND, id), c.commands);
    EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), c.check);
    DestroyWindow(b);
  }
}

TEST_F(ButtonTest, NotifyStyleReportsFocusAndDoubleClicks) {
  HWND notify = Add(kButtonClass, u"A", WS_TABSTOP | BS_NOTIFY, Rect(10, 10, 90, 33), 1);
  HWND plain = Add(kButtonClass, u"B", WS_TABSTOP, Rect(100, 10, 180, 33), 2);
  SetFocus(notify);
  SetFocus(plain);
  SetFocus(notify);
  // The other button went through the same focus changes but lacks BS_NOTIFY, so its parent hears
  // nothing.
  EXPECT_EQ(Codes(WM_COMMAND, 1), (std::vector<UINT>{BN_SETFOCUS, BN_KILLFOCUS, BN_SETFOCUS}));
  EXPECT_TRUE(Codes(WM_COMMAND, 2).empty());
  notices_.clear();
  ClickAt(notify, 5, 5, true);
  // A double-click brings BN_CLICKED twice with BN_DBLCLK between them, so a parent that acts on
  // BN_CLICKED acts twice.
  EXPECT_EQ(Codes(WM_COMMAND, 1), (std::vector<UINT>{BN_CLICKED, BN_DBLCLK, BN_CLICKED}));
}

TEST_F(ButtonTest, AnOwnerDrawnButtonIsAskedToDrawEachChangeWithItsState) {
  HWND b = Add(kButtonClass, u"", WS_TABSTOP | BS_OWNERDRAW, Rect(10, 10, 90, 33), 7);
  // A second tab stop gives VK_TAB somewhere to move the focus in the "focus leaves" step.
  Add(kButtonClass, u"", WS_TABSTOP, Rect(100, 10, 180, 33), 8);
  // The first full paint is done before the steps begin, so that its draw request isn't taken for
  // one of theirs.
  UpdateWindow(dialog_);
  ProcessPendingMessages();
  auto draws = Taken(WM_DRAWITEM);
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws.back().code, ODA_DRAWENTIRE);
  EXPECT_EQ(draws.back().state, 0u);

  struct Step {
    const char* name;
    std::function<void(ButtonTest&)> act;
    UINT action;
    UINT state;
  };
  // The steps share one button and their order matters: the press expects ODS_FOCUS | ODS_SELECTED
  // because the first step gave the focus, the release drops only ODS_SELECTED, and the focus has
  // left before the button is disabled, which leaves ODS_DISABLED alone.
  const Step steps[] = {
      {"focus", [&](ButtonTest&) { SetFocus(b); }, ODA_FOCUS, ODS_FOCUS},
      {"press",
       [&](ButtonTest&) {
         POINT p{5, 5};
         ClientToScreen(b, &p);
         hb_->MoveMouse(p.x, p.y);
         hb_->Press();
         ProcessPendingMessages();
       },
       ODA_SELECT, ODS_FOCUS | ODS_SELECTED},
      {"release",
       [&](ButtonTest&) {
         hb_->Release();
         ProcessPendingMessages();
       },
       ODA_SELECT, ODS_FOCUS},
      {"focus leaves", [&](ButtonTest&) { PressKey(VK_TAB); }, ODA_FOCUS, 0},
      {"disabled",
       [&](ButtonTest&) {
         EnableWindow(b, FALSE);
         // The disabled look comes with an ordinary paint, hence ODA_DRAWENTIRE, so the paint is
         // forced here.
         UpdateWindow(dialog_);
       },
       ODA_DRAWENTIRE, ODS_DISABLED},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    notices_.clear();
    s.act(*this);
    ProcessPendingMessages();
    draws = Taken(WM_DRAWITEM);
    ASSERT_FALSE(draws.empty());
    // The first request of the step is the one compared; further ones may follow it.
    EXPECT_EQ(draws.front().id, 7);
    EXPECT_EQ(draws.front().code, s.action);
    EXPECT_EQ(draws.front().state, s.state);
  }
}

TEST_F(ButtonTest, TheDefaultStyleChangesAPushButtonButNotAnOwnerDrawnOne) {
  struct Case {
    DWORD style;
    WPARAM set;
    DWORD kind;
    LRESULT code;
  };
  // An owner-drawn button keeps BS_OWNERDRAW whichever push style is set, and answers
  // DLGC_UNDEFPUSHBUTTON even after BS_DEFPUSHBUTTON. The other buttons take the new type, and
  // their dialog code follows it.
  const Case cases[] = {
      {BS_PUSHBUTTON, BS_DEFPUSHBUTTON, BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
      {BS_DEFPUSHBUTTON, BS_PUSHBUTTON, BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
      {BS_OWNERDRAW | BS_NOTIFY, BS_DEFPUSHBUTTON | BS_NOTIFY, BS_OWNERDRAW,
       DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
      {BS_OWNERDRAW, BS_PUSHBUTTON, BS_OWNERDRAW, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
      {BS_PUSHBUTTON, BS_AUTOCHECKBOX, BS_AUTOCHECKBOX, DLGC_BUTTON},
  };
  for (const Case& c : cases) {
    HWND b = Add(kButtonClass, u"", WS_TABSTOP | c.style, Rect(10, 10, 90, 33), 3);
    SendMessage(b, BM_SETSTYLE, c.set, TRUE);
    const auto style = static_cast<DWORD>(GetWindowLongPtr(b, GWL_STYLE));
    EXPECT_EQ(style & BS_TYPEMASK, c.kind) << c.style << " " << c.set;
    // BS_NOTIFY lies outside BS_TYPEMASK and follows the value sent, on an owner-drawn button too.
    EXPECT_EQ(style & BS_NOTIFY, c.set & BS_NOTIFY);
    // The value sent never holds WS_TABSTOP, so BM_SETSTYLE must leave the window style bits alone
    // or Tab would skip the button.
    EXPECT_TRUE(style & WS_TABSTOP);
    EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), c.code);
    DestroyWindow(b);
  }
}

}  // namespace
}  // namespace vt::win::testing
