// "Edit": typing and selection, the clipboard, read-only refusal, wrapping and scrolling.
#include <functional>

#include "controls_fixture.h"

namespace vt::win::testing {
namespace {

class EditTest : public ControlsTest {
 protected:
  // Makes the edit under test with identifier 5 and gives it the focus, so typed keys reach it.
  // Clearing the notices last keeps those of creation and focusing out of the test's counts.
  HWND Edit(DWORD style, base::StringView text = u"") {
    HWND e = Add(kEditClass, text, WS_TABSTOP | WS_BORDER | style, Rect(10, 10, 210, 110), 5);
    SetFocus(e);
    notices_.clear();
    return e;
  }
  std::pair<DWORD, DWORD> Sel(HWND e) {
    DWORD start = 0, end = 0;
    // The message writes both ends through the pointers. Equal ends mean a bare caret, as in {5,
    // 5} after typing "hello".
    SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
  }
};

TEST_F(EditTest, KeysEditAndSelect) {
  struct Case {
    const char* name;
    std::function<void()> keys;
    base::String text;
    std::pair<DWORD, DWORD> sel;
  };
  const Case cases[] = {
      {"type", [&] { hb_->Type(u"hello"); }, u"hello", {5, 5}},
      {"backspace", [&] { hb_->Type(u"hello"); PressKey(VK_BACK); }, u"hell", {4, 4}},
      {"shift+left selects",
       [&] {
         hb_->Type(u"hello");
         Chord(VK_SHIFT, VK_LEFT);
         Chord(VK_SHIFT, VK_LEFT);
       },
       u"hello", {3, 5}},
      {"typing replaces the selection",
       [&] {
         hb_->Type(u"hello");
         Chord(VK_SHIFT, VK_HOME);
         hb_->Type(u"j");
       },
       u"j", {1, 1}},
      {"ctrl+a then delete", [&] { hb_->Type(u"abc"); Chord(VK_CONTROL, 'A'); PressKey(VK_DELETE); }, u"", {0, 0}},
      {"home and delete", [&] { hb_->Type(u"abc"); PressKey(VK_HOME); PressKey(VK_DELETE); }, u"bc", {0, 0}},
      // A character outside the basic plane is two units; no key leaves half of it.
      {"backspace after a pair", [&] { hb_->Type(u"a\U0001F600"); PressKey(VK_BACK); }, u"a", {1, 1}},
      {"left over a pair and delete",
       [&] {
         hb_->Type(u"\U0001F600b");
         PressKey(VK_LEFT);
         PressKey(VK_LEFT);
         PressKey(VK_DELETE);
       },
       u"b", {0, 0}},
      {"shift+right selects a pair",
       [&] {
         hb_->Type(u"\U0001F600");
         PressKey(VK_HOME);
         Chord(VK_SHIFT, VK_RIGHT);
       },
       u"\U0001F600", {0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh, empty edit and destroys it at the end, since all share one
    // identifier and one place in the dialog.
    HWND e = Edit(0);
    c.keys();
    // PressKey and Chord run the message loop themselves but Type does not, so a case that ends in
    // typing needs this before its text is read.
    ProcessPendingMessages();
    EXPECT_EQ(GetWindowText(e), c.text);
    EXPECT_EQ(Sel(e), c.sel);
    EXPECT_FALSE(Codes(WM_COMMAND, 5).empty());
    DestroyWindow(e);
  }
}

TEST_F(EditTest, ReadOnlyRefusesEveryChangeButSelectsAndCopies) {
  HWND e = Edit(ES_READONLY | ES_MULTILINE, u"report line");
  // Every route to a change is tried: typing, deleting, Enter, the clipboard chords and a message
  // sent straight to the control.
  const std::vector<std::function<void()>> attempts = {
      [&] { hb_->Type(u"x"); },
      [&] { PressKey(VK_BACK); },
      [&] { PressKey(VK_DELETE); },
      [&] { PressKey(VK_RETURN); },
      [&] { Chord(VK_CONTROL, 'X'); },
      [&] { SetClipboardText(u"pasted"); Chord(VK_CONTROL, 'V'); },
      [&] { SendMessage(e, WM_CLEAR, 0, 0); },
  };
  // With "report" selected, backspace, delete, cut and clear would have something to remove if the
  // edit let them.
  SendMessage(e, EM_SETSEL, 0, 6);
  for (size_t i = 0; i < attempts.size(); ++i) {
    SCOPED_TRACE(i);
    attempts[i]();
    ProcessPendingMessages();
    EXPECT_EQ(GetWindowText(e), u"report line");
  }
  // Codes keeps identifier 5 only, so a command that Enter raises for a button does not count
  // here. The edit itself must have announced nothing.
  EXPECT_EQ(Codes(WM_COMMAND, 5), std::vector<UINT>{});
  // The attempts may have moved the selection, so it is set again before copying.
  SendMessage(e, EM_SETSEL, 0, 6);
  Chord(VK_CONTROL, 'C');
  EXPECT_EQ(GetClipboardText(), u"report");
  Chord(VK_CONTROL, 'A');
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{0, 11}));
}

TEST_F(EditTest, CutPasteAndNotifications) {
  HWND e = Edit(0, u"one two");
  // Units 3 to 7 are " two" with its leading space, which is why the clipboard holds four
  // characters.
  SendMessage(e, EM_SETSEL, 3, 7);
  Chord(VK_CONTROL, 'X');
  EXPECT_EQ(GetWindowText(e), u"one");
  EXPECT_EQ(GetClipboardText(), u" two");
  // One line takes what the clipboard holds up to its first line break.
  SetClipboardText(u"-1\r\n-2");
  Chord(VK_CONTROL, 'V');
  EXPECT_EQ(GetWindowText(e), u"one-1");
  // One pair comes from the cut and one from the paste, with EN_UPDATE before EN_CHANGE each time.
  EXPECT_EQ(Codes(WM_COMMAND, 5),
            (std::vector<UINT>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
  SetFocus(dialog_);
  EXPECT_EQ(Codes(WM_COMMAND, 5).back(), EN_KILLFOCUS);
}

TEST_F(EditTest, MultiLineTextWrapsAndScrollsToTheCaret) {
  // 200 wide less frame, margins and bar: 176 pixels, 25 characters of 7 pixels.
  base::String text;
  for (int i = 0; i < 30; ++i) text += u"line " + base::String(1, static_cast<char16_t>(u'a' + i % 26)) + u"\r\n";
  text += u"a long last line that has to wrap at a space";
  HWND e = Edit(ES_MULTILINE | WS_VSCROLL | ES_AUTOVSCROLL, text);
  // The 30 short lines stay whole. The last one has 44 characters and breaks after "a long last
  // line that has", exactly 25, leaving 18 for one more line: 32 in all.
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 32);
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  Chord(VK_CONTROL, VK_END);
  const LRESULT top = SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_EQ(top, 32 - 6);  // 98 pixels of 16-pixel lines show 6
  // The pointer goes over the edit, which covers 110 to 310 by 110 to 210 on the screen, before
  // the wheel turns.
  hb_->MoveMouse(150, 150);
  hb_->Wheel(120);
  ProcessPendingMessages();
  // One notch of 120 scrolls three lines, here from 26 to 23.
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), top - 3);
  // Ctrl+End and the wheel together leave a single EN_VSCROLL, and neither reports a change of
  // text.
  EXPECT_EQ(Codes(WM_COMMAND, 5), (std::vector<UINT>{EN_VSCROLL}));
  // The pointer is an I-beam over the text and an arrow over the scroll bar.
  hb_->MoveMouse(100 + 10 + 50, 100 + 10 + 50);
  EXPECT_EQ(hb_->CursorShown(), IDC_IBEAM);
  // The edit's right edge is at 310 on the screen, so 305 falls on the vertical bar.
  hb_->MoveMouse(100 + 210 - 5, 100 + 10 + 50);
  EXPECT_EQ(hb_->CursorShown(), IDC_ARROW);
}

}  // namespace
}  // namespace vt::win::testing
