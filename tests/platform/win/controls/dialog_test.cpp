// The dialog manager: Tab order, Enter and Escape, and the keys a control keeps for itself.
#include "controls_fixture.h"

namespace vt::win::testing {
namespace {

class DialogTest : public ControlsTest {
 protected:
  // The tests lean on this creation order: Tab should go name_, notes_, send_, cancel_, stepping
  // over the label without WS_TABSTOP, the hidden button and the disabled one. A control added in
  // between changes the expected walks below.
  void SetUp() override {
    ControlsTest::SetUp();
    name_ = Add(kEditClass, u"", WS_TABSTOP | WS_BORDER, Rect(10, 10, 200, 30), 10);
    Add(kStaticClass, u"Label", 0, Rect(10, 40, 200, 60), 11);
    notes_ = Add(kEditClass, u"", WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN, Rect(10, 70, 200, 130), 12);
    hidden_ = Add(kButtonClass, u"Hidden", WS_TABSTOP, Rect(10, 140, 90, 163), 13);
    ShowWindow(hidden_, SW_HIDE);
    disabled_ = Add(kButtonClass, u"Off", WS_TABSTOP | WS_DISABLED, Rect(100, 140, 180, 163), 14);
    send_ = Add(kButtonClass, u"Send", WS_TABSTOP | BS_DEFPUSHBUTTON, Rect(10, 170, 90, 193), 15);
    cancel_ = Add(kButtonClass, u"Cancel", WS_TABSTOP, Rect(100, 170, 180, 193), static_cast<int>(IDCANCEL));
    SetFocus(name_);
    // Creating and focusing controls can record notices too, so the list starts empty for the test
    // body.
    notices_.clear();
  }

  HWND name_, notes_, hidden_, disabled_, send_, cancel_;
};

TEST_F(DialogTest, TabVisitsEnabledVisibleTabStopsInCreationOrderBothWays) {
  // Focus starts on name_, so the fourth press wraps from cancel_ back to the first control and
  // the fifth ends on notes_, where the backward walk begins.
  const std::vector<HWND> forward = {notes_, send_, cancel_, name_, notes_};
  for (HWND expected : forward) {
    PressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), expected);
  }
  const std::vector<HWND> backward = {name_, cancel_, send_, notes_};
  for (HWND expected : backward) {
    Chord(VK_SHIFT, VK_TAB);
    EXPECT_EQ(GetFocus(), expected);
  }
  // With no control to start from, the search yields the first tab stop going forwards and the
  // last going backwards.
  EXPECT_EQ(GetNextDlgTabItem(dialog_, nullptr, FALSE), name_);
  EXPECT_EQ(GetNextDlgTabItem(dialog_, nullptr, TRUE), cancel_);
  // A tab key never reaches an edit as text.
  EXPECT_EQ(GetWindowText(notes_), u"");
}

TEST_F(DialogTest, EnterPressesTheFocusedOrDefaultButtonAndEscapeCancels) {
  struct Case {
    const char* name;
    HWND focus;
    UINT key;
    int command;
  };
  const Case cases[] = {
      {"enter in a one-line edit", name_, VK_RETURN, 15},
      {"enter on another push button", cancel_, VK_RETURN, static_cast<int>(IDCANCEL)},
      {"enter on the default button", send_, VK_RETURN, 15},
      {"escape", name_, VK_ESCAPE, static_cast<int>(IDCANCEL)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFocus(c.focus);
    // Moving the focus can itself make the edit notify, so the list is cleared between SetFocus
    // and the key; the size check below then counts the key's command alone.
    notices_.clear();
    PressKey(c.key);
    auto commands = Taken(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, c.command);
    EXPECT_EQ(commands[0].code, BN_CLICKED);
  }
}

TEST_F(DialogTest, EnterWithoutADefaultButtonSendsIdOk) {
  // The focus is still on name_ from SetUp. Cancel remains, but it is not a default button, so
  // Enter must not fall to it.
  DestroyWindow(send_);
  PressKey(VK_RETURN);
  auto commands = Taken(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].id, static_cast<int>(IDOK));
}

TEST_F(DialogTest, AMultiLineEditThatWantsReturnKeepsEnterUnlessReadOnly) {
  SetFocus(notes_);
  hb_->Type(u"a");
  PressKey(VK_RETURN);
  hb_->Type(u"b");
  ProcessPendingMessages();
  EXPECT_EQ(GetWindowText(notes_), u"a\r\nb");
  // Identifier 15 is the default button: an Enter kept by the edit must not press it as well.
  EXPECT_TRUE(Codes(WM_COMMAND, 15).empty());
  // Read-only text has no use for Enter: it presses the default button.
  SendMessage(notes_, EM_SETREADONLY, TRUE, 0);
  PressKey(VK_RETURN);
  EXPECT_EQ(Codes(WM_COMMAND, 15), (std::vector<UINT>{BN_CLICKED}));
  EXPECT_EQ(GetWindowText(notes_), u"a\r\nb");
}

TEST_F(DialogTest, ControlsAreFoundByIdentifier) {
  EXPECT_EQ(GetDlgItem(dialog_, 15), send_);
  EXPECT_EQ(GetDlgCtrlID(cancel_), static_cast<int>(IDCANCEL));
  // An unknown identifier, like the unknown class below, gives a null handle.
  EXPECT_EQ(GetDlgItem(dialog_, 99), nullptr);
  EXPECT_EQ(GetControlClass(send_), u"Button");
  EXPECT_EQ(CreateControl(0, u"NoSuchClass", u"", WS_CHILD, 0, 0, 1, 1, dialog_, 1), nullptr);
  // Class names match without regard to case.
  EXPECT_NE(CreateControl(0, u"BUTTON", u"", WS_CHILD, 0, 0, 1, 1, dialog_, 1), nullptr);
}

}  // namespace
}  // namespace vt::win::testing
