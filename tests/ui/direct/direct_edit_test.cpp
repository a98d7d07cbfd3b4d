/*
 * Exercises the direct edit through simulated keys, clicks, clipboard and time, and checks its
 * text, selection, caret, hint and events. MakeEdit supplies a loaded edit on a shown host to the
 * tests that need one; Settle then runs the queued messages after a focus change or click, before
 * the result is read. Time moves by AdvanceTime, which lets caret blinking and double clicks be
 * tested without waiting. The form resource test instead builds its own forms and reads the edit
 * from text.
 */
#include "ui/direct/direct_edit.h"

#include <gtest/gtest.h>

#include "classlib/form_loader.h"
#include "direct_fixture.h"
#include "platform/win/window.h"
#include "ui/direct/direct_classes.h"
#include "ui/skin/menu_item.h"
#include "ui/skin/popup_menu.h"

namespace vt::direct::test {
namespace {

class DirectEditTest : public DirectTest {
 protected:
  // Show ends loading for the form only, so the edit's own Loaded is called here. The edit covers
  // (20, 30) to (140, 55) on the form, which the click positions below rely on.
  TVellDirectEdit* MakeEdit(const base::String& text) {
    auto* e = new TVellDirectEdit(host_);
    e->SetBounds(20, 30, 120, 25);
    e->SetParent(form_);
    e->SetImgInput(Solid(2, 14, {0, 0, 0, 255}).get());
    e->SetText(text);
    Show();
    e->Loaded();
    return e;
  }
  // No clipboard text and empty text both come back as "".
  std::string Clipboard() { return hb_->ClipboardData("text/plain;charset=utf-8").value_or(""); }
};

// A change or a key press that frees the window: the edit finishes its work on a whole
// window, which goes once the key has been handled.
TEST_F(DirectEditTest, AHandlerThatFreesTheWindowFreesItOnceTheKeyHasBeenHandled) {
  for (bool on_change : {true, false}) {
    SCOPED_TRACE(on_change ? "OnChange" : "OnkeyPress");
    TVellDirectEdit* e = MakeEdit(u"abc");
    bool gone = false;
    host_->OnDestroy = [&](classlib::TObject*) { gone = true; };
    if (on_change)
      e->OnChange = [&](classlib::TObject*) { host_->Free(); };
    else
      e->OnkeyPress = [&](classlib::TObject*, char16_t&) { host_->Free(); };
    e->SetFocus();
    hb_->Type(u"x");
    EXPECT_FALSE(gone);
    Settle();
    EXPECT_TRUE(gone);
    // A fresh window for the next case.
    TearDown();
    // The old host_ and form_ are gone by now. SetUp has to run even after the last case, because
    // the test framework calls TearDown once more when the body ends.
    SetUp();
  }
}

TEST_F(DirectEditTest, FocusAtCaretZeroSelectsAllAndTheCaretBlinks) {
  TVellDirectEdit* e = MakeEdit(u"abc");
  int got = 0;
  e->OnGetFocus = [&](classlib::TObject*) { ++got; };
  e->SetFocus();
  Settle();
  EXPECT_EQ(got, 1);
  EXPECT_EQ(e->SelText(), u"abc");
  EXPECT_TRUE(e->Blinking());
  EXPECT_EQ(e->BlinkPhase(), 0);
  // Each 500 ms step flips the blink phase: 0, 1, then 0 again.
  hb_->AdvanceTime(500);
  EXPECT_EQ(e->BlinkPhase(), 1);
  hb_->AdvanceTime(500);
  EXPECT_EQ(e->BlinkPhase(), 0);
}

TEST_F(DirectEditTest, TypingPastingAndCuttingGoThroughTheClipboard) {
  TVellDirectEdit* e = MakeEdit(u"abc");
  // The expected six are: x clears "abc" and is then added (2), y (3), the paste (4), the
  // backspace (5) and the cut (6). Selecting all and Enter add none.
  int changes = 0;
  e->OnChange = [&](classlib::TObject*) { ++changes; };
  e->SetFocus();
  Settle();
  hb_->Type(u"xy");
  EXPECT_EQ(e->Text(), u"xy");
  hb_->SetClipboardFromElsewhere("12");
  // Character 22 is Ctrl+V, and 24 further down is Ctrl+X.
  hb_->Type(std::u16string(1, char16_t{22}));
  EXPECT_EQ(e->Text(), u"xy12");
  EXPECT_EQ(e->SelLength(), 4);
  // Backspace, Ctrl+A and Enter: only the first alters the text, from "xy12" to "xy1".
  hb_->Type(std::u16string{8, 1, 13});
  EXPECT_EQ(e->Text(), u"xy1");
  e->SelectAll();
  hb_->Type(std::u16string(1, char16_t{24}));
  EXPECT_EQ(Clipboard(), "xy1");
  EXPECT_EQ(e->Text(), u"");
  // Typing over the selection empties the text, then adds the character: two changes.
  EXPECT_EQ(changes, 6);
}

TEST_F(DirectEditTest, TheArrowsAreTheEditsOwnKeys) {
  TVellDirectEdit* e = MakeEdit(u"abc");
  EXPECT_EQ(e->Perform(win::WM_GETDLGCODE) & win::DLGC_WANTARROWS, win::DLGC_WANTARROWS);
  e->SetFocus();
  Settle();
  // Focus has selected all of "abc". Left must drop that selection and step back from the end, so
  // that Delete removes just the c; an ignored Left would let Delete empty the text.
  hb_->KeyDown(win::VK_LEFT);
  hb_->KeyUp(win::VK_LEFT);
  hb_->KeyDown(win::VK_DELETE);
  hb_->KeyUp(win::VK_DELETE);
  EXPECT_EQ(e->Text(), u"ab");
}

TEST_F(DirectEditTest, AClickPastTheEndSelectsAllOnlyWhenUnfocused) {
  TVellDirectEdit* e = MakeEdit(u"ab");
  hb_->Click(host_->Left() + 130, host_->Top() + 40);
  Settle();
  EXPECT_TRUE(e->Focused());
  EXPECT_EQ(e->SelText(), u"ab");
  hb_->AdvanceTime(2000);  // not a double click
  hb_->Click(host_->Left() + 130, host_->Top() + 40);
  Settle();
  EXPECT_EQ(e->SelText(), u"");
  // SelText is empty while SelLength is 2, the length of the whole text, so SelLength cannot be
  // read as the size of SelText.
  EXPECT_EQ(e->SelLength(), 2);
  hb_->Click(host_->Left() + 130, host_->Top() + 40);  // the double click
  Settle();
  EXPECT_EQ(e->SelText(), u"ab");
}

TEST_F(DirectEditTest, LosingTheFocusStopsTheCaretAndDropsTheSelection) {
  TVellDirectEdit* e = MakeEdit(u"abc");
  auto* other = new TVellDirectEdit(host_);
  other->SetBounds(20, 70, 120, 25);
  other->SetParent(form_);
  int lost = 0;
  e->OnLostFocus = [&](classlib::TObject*) { ++lost; };
  e->SetFocus();
  Settle();
  other->SetFocus();
  Settle();
  EXPECT_EQ(lost, 1);
  EXPECT_FALSE(e->Blinking());
  EXPECT_EQ(e->SelText(), u"");
  EXPECT_EQ(e->SelLength(), 0);
}

TEST_F(DirectEditTest, TheCompositionWindowFollowsTheCaret) {
  TVellDirectEdit* e = MakeEdit(u"ab");
  e->SetFocus();
  Settle();
  hb_->Type(u"x");
  Settle();
  hb_->StartComposition();
  Settle();
  win::COMPOSITIONFORM got{};
  win::HIMC himc = win::ImmGetContext(e->Handle());
  ASSERT_TRUE(win::ImmGetCompositionWindow(himc, &got));
  win::ImmReleaseContext(e->Handle(), himc);
  const TRect caret = e->CaretRect();
  // Makes sure the caret has left the edit's left edge; otherwise a composition window stuck at x
  // = 0 could pass the check on ptCurrentPos.x. The expected position is relative to the edit,
  // hence the subtraction of FormRect.
  EXPECT_GT(caret.left, e->FormRect().left);
  EXPECT_EQ(got.dwStyle, win::CFS_RECT);
  EXPECT_EQ(got.ptCurrentPos.x, caret.left - e->FormRect().left);
  EXPECT_EQ(got.ptCurrentPos.y, caret.top - e->FormRect().top + 3);
  EXPECT_GT(hb_->ImeArea().Width(), 0);
}

TEST_F(DirectEditTest, OnlyReadTakesNoTextAndNoCaret) {
  TVellDirectEdit* e = MakeEdit(u"abc");
  e->SetOnlyRead(true);
  e->SetFocus();
  Settle();
  hb_->Type(u"xy");
  EXPECT_EQ(e->Text(), u"abc");
  EXPECT_FALSE(e->Blinking());
}

TEST_F(DirectEditTest, ATooLongTextIsTheHintAndTheOldHintComesBackOnce) {
  TVellDirectEdit* e = MakeEdit(base::String(60, u'w'));
  e->SetHint(u"old");
  // The edit is drawn before each TextTooLong check, so the flag is read after the current text
  // has been painted.
  form_->DrawParentControl(e);
  ASSERT_TRUE(e->TextTooLong());
  e->Perform(classlib::CM_MOUSEENTER);
  e->Perform(classlib::CM_MOUSEENTER);  // a second enter must not save the text as the hint
  EXPECT_EQ(e->Hint(), e->Text());
  e->Perform(classlib::CM_MOUSELEAVE);
  EXPECT_EQ(e->Hint(), u"old");
  // A leave with no enter before it has nothing to restore and must keep "old".
  e->Perform(classlib::CM_MOUSELEAVE);
  EXPECT_EQ(e->Hint(), u"old");
  e->SetText(u"w");
  form_->DrawParentControl(e);
  EXPECT_FALSE(e->TextTooLong());
}

// PasswordChar is one character in a form resource, or nothing at all.
TEST_F(DirectEditTest, AFormResourceSetsThePasswordCharacter) {
  // The loader can create TVellDirectEdit by name only once the class is registered.
  RegisterDirectClasses();
  struct Case {
    const char* value;
    char16_t expected;
  };
  // The round bullet takes three bytes in UTF-8 but is one char16_t, so it counts as a single
  // character. An empty value gives u'\0'.
  for (const Case& c : {Case{"'*'", u'*'}, Case{"'●'", u'\u25CF'}, Case{"''", u'\0'}}) {
    auto* root = new classlib::TForm(app_);
    const std::string text =
        std::string("object FrmEdit: TForm\n  object edt1: TVellDirectEdit\n") +
        "    PasswordChar = " + c.value + "\n  end\nend\n";
    classlib::ReadComponentText(*root, text, "edit.form");
    EXPECT_EQ(root->Find<TVellDirectEdit>(u"edt1")->PasswordChar(), c.expected) << c.value;
    root->Free();
  }
  auto* root = new classlib::TForm(app_);
  // Two characters are refused with an exception, and the partly read form still has to be freed
  // here.
  EXPECT_THROW(classlib::ReadComponentText(*root,
                                           "object FrmEdit: TForm\n  object edt1: TVellDirectEdit\n"
                                           "    PasswordChar = '**'\n  end\nend\n",
                                           "edit.form"),
               std::runtime_error);
  root->Free();
}

TEST_F(DirectEditTest, AMenuWithoutAnOwnerThatIsFreedIsForgotten) {
  TVellDirectEdit* e = MakeEdit(u"abc");
  auto* menu = new skin::TVellPopupMenu(nullptr);  // no owner: nothing else tells the edit
  menu->AddItem(new skin::TVellMenuItem());
  e->SetPopupMenu(menu);
  menu->Free();
  // The click lands inside the edit after the menu has gone, so a pointer still held by the edit
  // would be used here.
  hb_->Click(e->ClientOrigin().x + 10, e->ClientOrigin().y + 10, 1);  // the right button
  Settle();
  EXPECT_EQ(e->PopupMenu(), nullptr);
}

}  // namespace
}  // namespace vt::direct::test
