/*
 * Drives TEditModel by itself, feeding it characters, keys and mouse positions and reading back
 * text, caret and selection. Most tests build a fresh Fixture, which stands in for the clipboard
 * with a plain string and counts change notifications; its Play turns a short script into the
 * calls a keyboard would cause. The larger behaviours are tables of cases run by parameterised
 * tests, the rest are single scenarios. The boolean that several model calls return is checked
 * too, since it tells the caller whether there is something to redraw. The last tests cover the
 * free functions that turn a pixel offset into a text position.
 */
#include "ui/direct/edit_model.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/win_constants.h"

namespace vt::direct::test {
namespace {

using base::String;

// Keys in a script: letters are typed, '<' '>' are Left and Right, '[' ']' Home and End, '#'
// Delete, '~' Backspace; '^A' '^C' '^V' '^X' '^Z' are the control characters Ctrl types.
struct Fixture {
  TEditModel edit;
  String clipboard;
  int changes = 0;
  // The callbacks capture this, so a Fixture has to stay where it was built: a copy would still
  // read and write the first one's clipboard and counter.
  Fixture() {
    edit.get_clipboard = [this] { return clipboard; };
    edit.set_clipboard = [this](base::StringView s) { clipboard = String(s); };
    edit.on_change = [this] { ++changes; };
  }
  void Play(const std::u16string& keys) {
    for (size_t i = 0; i < keys.size(); ++i) {
      const char16_t c = keys[i];
      // Subtracting '@' (0x40) turns the letter into its control code: '^A' gives 0x41 - 0x40 = 1
      // and '^V' gives 22. The letter is consumed here by ++i. A '^' at the very end of a script
      // has no partner and is typed as itself.
      if (c == u'^' && i + 1 < keys.size()) {
        edit.Char(static_cast<char16_t>(keys[++i] - u'@'), true);
      } else if (c == u'<') {
        edit.Key(win::VK_LEFT);
      } else if (c == u'>') {
        edit.Key(win::VK_RIGHT);
      } else if (c == u'[') {
        edit.Key(win::VK_HOME);
      } else if (c == u']') {
        edit.Key(win::VK_END);
      } else if (c == u'#') {
        edit.Key(win::VK_DELETE);
      } else if (c == u'~') {
        // Backspace reaches the model as character 8 through Char, unlike Delete, which is a
        // virtual key and goes through Key.
        edit.Char(8, false);
      } else {
        edit.Char(c, false);
      }
    }
  }
};

struct KeyCase {
  const char* name;
  std::u16string start;
  int caret;  // -1: everything selected
  std::u16string keys;
  std::u16string text;
  int caret_after;
};

class EditKeys : public testing::TestWithParam<KeyCase> {};

// Whatever the script did, no row may end with a selection. SelStart is then 0 and not the caret
// position: TypeAtEnd finishes with the caret at 4 and SelStart still 0.
TEST_P(EditKeys, LeaveTheTextAndCaret) {
  const KeyCase& c = GetParam();
  Fixture f;
  f.edit.SetText(c.start);
  if (c.caret < 0)
    f.edit.SelectAll();
  else
    f.edit.SetCaret(c.caret);
  f.Play(c.keys);
  EXPECT_EQ(f.edit.Text(), c.text);
  EXPECT_EQ(f.edit.Caret(), c.caret_after);
  EXPECT_FALSE(f.edit.HasSelection());
  EXPECT_EQ(f.edit.SelStart(), 0);
}

// U+1F600 as a surrogate pair.
const std::u16string kSmile = u"\U0001F600";

// Carets count UTF-16 units, so stepping over or deleting the smile moves by two. ArrowsThenType
// runs: caret 3, "<<" to 1, x gives "axbc" with caret 2, ">" to 3, y gives "axbyc" with caret 4.
// In ArrowCollapsesSelection the caret stands at 3 after selecting all, so Left lands on 2 and
// Delete takes the c. Undo goes back one deletion: "##" leaves "c" and ^Z gives "bc".
INSTANTIATE_TEST_SUITE_P(
    Table, EditKeys,
    testing::Values(KeyCase{"TypeAtEnd", u"ab", 2, u"cd", u"abcd", 4},
                    KeyCase{"TypeOverSelection", u"hello", -1, u"x", u"x", 1},
                    KeyCase{"BackspaceAtStart", u"ab", 0, u"~", u"ab", 0},
                    KeyCase{"BackspaceAtEnd", u"ab", 2, u"~", u"a", 1},
                    KeyCase{"BackspaceSelection", u"ab", -1, u"~", u"", 0},
                    KeyCase{"DeleteAtStart", u"abc", 0, u"#", u"bc", 0},
                    KeyCase{"DeleteAtEnd", u"abc", 3, u"#", u"abc", 3},
                    KeyCase{"ArrowsThenType", u"abc", 3, u"<<x>y", u"axbyc", 4},
                    KeyCase{"ArrowsStopAtEnds", u"ab", 1, u">>>z<<<<w", u"wabz", 1},
                    KeyCase{"EnterEscapeAndControlsIgnored", u"a", 1,
                            std::u16string{u'\r', 27, 1, 9, 0, u'b'}, u"ab", 2},
                    KeyCase{"ArrowCollapsesSelection", u"abc", -1, u"<#", u"ab", 2},
                    KeyCase{"BackspaceSurrogatePair", u"a" + kSmile, 3, u"~", u"a", 1},
                    KeyCase{"DeleteSurrogatePair", kSmile + u"b", 0, u"#", u"b", 0},
                    KeyCase{"ArrowsStepOverPair", u"a" + kSmile + u"b", 0, u">>x",
                            u"a" + kSmile + u"xb", 4},
                    KeyCase{"UndoBringsBackTheLastDelete", u"abc", 0, u"##^Z", u"bc", 0},
                    KeyCase{"UndoAfterSelectionDelete", u"abc", -1, u"#^Z", u"abc", 0},
                    KeyCase{"HomeThenType", u"abc", 2, u"[x", u"xabc", 1},
                    KeyCase{"EndThenType", u"abc", 1, u"]x", u"abcx", 4},
                    KeyCase{"HomeDropsTheSelection", u"abc", -1, u"[x", u"xabc", 1},
                    KeyCase{"CtrlAThenTypeReplacesEverything", u"abc", 1, u"^Ax", u"x", 1},
                    KeyCase{"CtrlAThenBackspaceEmpties", u"abc", 3, u"^A~", u"", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Every code that is not text: C0 (but the six the edit acts on), DEL, which Ctrl+Backspace
// types and which must not remove anything either, and C1. None is inserted, none deletes the
// selection, none asks for a redraw.
struct ControlCase {
  const char* name;
  char16_t code;
};

class ControlChars : public testing::TestWithParam<ControlCase> {};

// Each code is tried with and without Ctrl, first with a bare caret and then over a full
// selection, because a code wrongly taken for text would replace the selection. The count of 1
// also shows that SetText notifies while SetCaret and SelectAll do not.
TEST_P(ControlChars, AreNeverInserted) {
  const char16_t code = GetParam().code;
  for (bool ctrl : {false, true}) {
    Fixture f;
    f.edit.SetText(u"abc");
    f.edit.SetCaret(2);
    EXPECT_FALSE(f.edit.Char(code, ctrl));
    EXPECT_EQ(f.edit.Text(), u"abc");
    EXPECT_EQ(f.edit.Caret(), 2);
    f.edit.SelectAll();
    EXPECT_FALSE(f.edit.Char(code, ctrl));
    EXPECT_EQ(f.edit.Text(), u"abc");
    EXPECT_EQ(f.edit.SelText(), u"abc");
    EXPECT_EQ(f.changes, 1);  // the SetText above only
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ControlChars,
    testing::Values(ControlCase{"Nul", 0}, ControlCase{"CtrlB", 2}, ControlCase{"Bell", 7},
                    ControlCase{"Tab", 9}, ControlCase{"LineFeed", 10}, ControlCase{"Return", 13},
                    ControlCase{"CtrlY", 25}, ControlCase{"Escape", 27},
                    ControlCase{"UnitSeparator", 31}, ControlCase{"CtrlBackspaceDel", 0x7F},
                    ControlCase{"C1First", 0x80}, ControlCase{"NextLine", 0x85},
                    ControlCase{"C1Last", 0x9F}),
    [](const auto& info) { return std::string(info.param.name); });

// Ctrl+A selects everything, as the box's "Select All" item does; the same code without
// exactly Ctrl held is no key of the edit's and changes nothing.
TEST(EditModel, CtrlASelectsEverything) {
  Fixture f;
  f.edit.SetText(u"report");
  f.edit.SetCaret(2);
  EXPECT_FALSE(f.edit.Char(1, false));
  EXPECT_FALSE(f.edit.HasSelection());
  EXPECT_EQ(f.edit.Caret(), 2);
  EXPECT_TRUE(f.edit.Char(1, true));
  EXPECT_EQ(f.edit.SelText(), u"report");
  EXPECT_EQ(f.edit.SelStart(), 0);
  EXPECT_EQ(f.edit.SelLength(), 6);
  EXPECT_EQ(f.edit.Text(), u"report");
  // A false result here means the selection was complete before the key, not that the key was
  // refused. Empty text gives the same answer, because there is nothing to select.
  EXPECT_FALSE(f.edit.Char(1, true));  // already all: nothing to redraw
  f.edit.SetText(u"");
  EXPECT_FALSE(f.edit.Char(1, true));
  EXPECT_FALSE(f.edit.HasSelection());
}

TEST(EditModel, PastingLeavesOutControlCharacters) {
  Fixture f;
  f.edit.SetText(u"x");
  f.edit.SetCaret(1);
  // Five of the eight units are controls and drop out one by one, so "abc" goes in after the x and
  // the caret moves from 1 to 4.
  f.clipboard = std::u16string{u'a', 9, u'b', 0x7F, u'\r', u'\n', u'c', 0x85};
  EXPECT_TRUE(f.edit.Paste());
  EXPECT_EQ(f.edit.Text(), u"xabc");
  EXPECT_EQ(f.edit.Caret(), 4);
  // Once the controls are removed nothing is left to insert, so Paste reports false just as if it
  // had done nothing.
  f.clipboard = std::u16string{u'\r', u'\n', 9};
  EXPECT_FALSE(f.edit.Paste());
  EXPECT_EQ(f.edit.Text(), u"xabc");
}

TEST(EditModel, PrintableNeighboursOfTheControlRangesAreText) {
  // These sit right outside the refused ranges: space follows 0x1F, '~' precedes 0x7F and 0xA0
  // follows 0x9F. They go straight to Char, since Play would read '~' as Backspace.
  const std::u16string text{u' ', u'~', 0xA0, 0xE9};
  Fixture f;
  for (char16_t c : text) EXPECT_TRUE(f.edit.Char(c, false));
  EXPECT_EQ(f.edit.Text(), text);
}

TEST(EditModel, MaxLengthCutsAndKeepsTheCaretInside) {
  Fixture f;
  f.edit.max_length = 5;
  f.edit.SetText(u"abcdefg");
  EXPECT_EQ(f.edit.Text(), u"abcde");
  f.edit.SetCaret(5);
  // The SetText above has already been counted, so the counter restarts to show that a character
  // refused by a full edit sends no notification.
  f.changes = 0;
  f.Play(u"z");
  EXPECT_EQ(f.edit.Text(), u"abcde");
  EXPECT_EQ(f.edit.Caret(), 5);
  EXPECT_EQ(f.changes, 0);
  // The text is six units long. Cutting at five would keep the first half of the pair, so the cut
  // falls back to four.
  f.edit.SetText(u"abcd" + kSmile);
  EXPECT_EQ(f.edit.Text(), u"abcd");  // never half a pair
}

// Undo is its own redo: the first ^Z takes the paste back and the second brings it in again. After
// the undo the caret is held only to lie within the two remaining characters, not to an exact
// place.
TEST(EditModel, PasteThenUndoTwice) {
  Fixture f;
  f.edit.SetText(u"ab");
  f.edit.SetCaret(1);
  f.clipboard = u"XYZ";
  f.Play(u"^V");
  EXPECT_EQ(f.edit.Text(), u"aXYZb");
  EXPECT_EQ(f.edit.Caret(), 4);
  f.Play(u"^Z");
  EXPECT_EQ(f.edit.Text(), u"ab");
  EXPECT_LE(f.edit.Caret(), 2);
  f.Play(u"^Z");
  EXPECT_EQ(f.edit.Text(), u"aXYZb");
}

struct NumberCase {
  std::u16string input;
  bool paste;
  std::u16string text;
};

class OnlyNumber : public testing::TestWithParam<NumberCase> {};

// Typing is filtered one character at a time, so "1a2.b3" becomes "12.3". A paste is taken whole
// or not at all: the single x in "12x5" rejects all four characters.
TEST_P(OnlyNumber, TypesAndPastesOnlyDigitsAndPoints) {
  Fixture f;
  f.edit.only_number = true;
  if (GetParam().paste) {
    f.clipboard = GetParam().input;
    f.Play(u"^V");
  } else {
    f.Play(GetParam().input);
  }
  EXPECT_EQ(f.edit.Text(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, OnlyNumber,
                         testing::Values(NumberCase{u"1a2.b3", false, u"12.3"},
                                         NumberCase{u"12.5", true, u"12.5"},
                                         NumberCase{u"12x5", true, u""}));

TEST(EditModel, OnlyReadAllowsOnlyCopy) {
  Fixture f;
  f.edit.SetText(u"abc");
  f.edit.SelectAll();
  f.edit.only_read = true;
  f.clipboard = u"zz";
  // The clipboard has to keep "zz" as well as the text its "abc", because a cut that failed to
  // delete but still copied would show only there. The selection survives all these keys, which is
  // why ^C afterwards copies the full text.
  f.Play(u"x~#^V^X^Z");
  EXPECT_EQ(f.edit.Text(), u"abc");
  EXPECT_EQ(f.clipboard, u"zz");
  f.Play(u"^C");
  EXPECT_EQ(f.clipboard, u"abc");
}

TEST(EditModel, CopyNeedsExactlyCtrlAndPasswordCopiesStars) {
  Fixture f;
  f.edit.SetText(u"abc");
  f.edit.SelectAll();
  f.edit.Char(3, false);
  EXPECT_EQ(f.clipboard, u"");
  // The copied stars do not follow password_char: it is '#' here and the clipboard still gets one
  // '*' for each of the three characters.
  f.edit.password_char = u'#';
  f.edit.Char(3, true);
  EXPECT_EQ(f.clipboard, u"***");
  f.Play(u"^X");
  EXPECT_EQ(f.edit.Text(), u"");
}

// Pasting nothing is not the same as replacing the selection with nothing, which would empty the
// edit. Text and selection both stay.
TEST(EditModel, EmptyClipboardPastesNothing) {
  Fixture f;
  f.edit.SetText(u"ab");
  f.edit.SelectAll();
  f.Play(u"^V");
  EXPECT_EQ(f.edit.Text(), u"ab");
  EXPECT_TRUE(f.edit.HasSelection());
}

struct PressCase {
  const char* name;
  int pos;
  bool focused;
  std::u16string sel_text;
  int caret;
};

class EditPress : public testing::TestWithParam<PressCase> {};

TEST_P(EditPress, PlacesTheCaret) {
  Fixture f;
  f.edit.SetText(u"abcd");
  // The second argument is the x of the press, from which Drag later measures, and the third is
  // the text position under it. Pressing past the end of an unfocused edit selects everything;
  // with the focus, or inside the text, it just places the caret.
  f.edit.Press(true, 50, GetParam().pos, GetParam().focused);
  EXPECT_EQ(f.edit.SelText(), GetParam().sel_text);
  EXPECT_EQ(f.edit.Caret(), GetParam().caret);
}

INSTANTIATE_TEST_SUITE_P(Table, EditPress,
                         testing::Values(PressCase{"PastEndUnfocused", 4, false, u"abcd", 4},
                                         PressCase{"PastEndFocused", 4, true, u"", 4},
                                         PressCase{"InsideUnfocused", 2, false, u"", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DragCase {
  const char* name;
  int press_pos;
  int to_x;
  int to_pos;
  bool changed;
  int sel_start;
  std::u16string sel_text;
  bool caret_at_start;
};

class EditDrag : public testing::TestWithParam<DragCase> {};

// The press is at x = 50, so 59 and 41 are nine pixels away and select nothing, while 60 and 40
// are ten and do. The selection runs between the press and drag positions in either direction:
// from 4 back to 1 gives "bcd", starting at 1 with the caret at its start.
TEST_P(EditDrag, SelectsFromTenPixels) {
  const DragCase& c = GetParam();
  Fixture f;
  f.edit.SetText(u"abcdef");
  f.edit.Press(true, 50, c.press_pos, true);
  EXPECT_EQ(f.edit.Drag(c.to_x, c.to_pos), c.changed);
  EXPECT_EQ(f.edit.SelText(), c.sel_text);
  // Rows without a selection carry placeholder values for the start and the caret side, so those
  // are compared only when something is selected.
  if (!c.sel_text.empty()) {
    EXPECT_EQ(f.edit.SelStart(), c.sel_start);
    EXPECT_EQ(f.edit.CaretAtStart(), c.caret_at_start);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EditDrag,
    testing::Values(DragCase{"NinePixelsRight", 2, 59, 3, false, 0, u"", false},
                    DragCase{"NinePixelsLeft", 2, 41, 1, false, 0, u"", false},
                    DragCase{"TenPixelsRight", 2, 60, 4, true, 2, u"cd", false},
                    DragCase{"TenPixelsLeft", 4, 40, 1, true, 1, u"bcd", true},
                    DragCase{"PastTheEnd", 2, 90, 6, true, 2, u"cdef", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditModel, DoubleClickSelectsAllOnce) {
  Fixture f;
  f.edit.SetText(u"abc");
  f.edit.SetCaret(1);
  EXPECT_TRUE(f.edit.SelectAllOnDoubleClick());
  EXPECT_EQ(f.edit.SelText(), u"abc");
  EXPECT_FALSE(f.edit.SelectAllOnDoubleClick());
}

struct PositionCase {
  std::u16string text;
  int w;
  int pos;
};

class PositionFromX : public testing::TestWithParam<PositionCase> {};

// Seven pixels a unit; the leading unit of a pair has the pair's extent.
TEST_P(PositionFromX, CountsWholeCharacters) {
  const std::u16string& text = GetParam().text;
  std::vector<int> extents;
  for (size_t i = 0; i < text.size(); ++i) extents.push_back(7 * static_cast<int>(i + 1));
  // For "a", the smile and "b" the extents 7, 14, 21, 28 become 7, 21, 21, 28. The bound is
  // written as i + 1 < size so that empty text does not wrap the unsigned subtraction and a lone
  // leading unit at the end reads nothing beyond the vector.
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (base::IsHighSurrogate(text[i])) extents[i] = extents[i + 1];
  EXPECT_EQ(TextPositionFromX(text, GetParam().w, extents), GetParam().pos);
}

// A character counts once its whole extent fits, with no rounding to the nearer side: 28 pixels
// hold four characters and 27 hold three. At 14 the pair does not fit yet, giving 1; at 21 it
// does, and the position jumps to 3.
INSTANTIATE_TEST_SUITE_P(Table, PositionFromX,
                         testing::Values(PositionCase{u"abcd", 29, 4}, PositionCase{u"abcd", 28, 4},
                                         PositionCase{u"abcd", 27, 3}, PositionCase{u"abcd", 6, 0},
                                         PositionCase{u"a" + kSmile + u"b", 14, 1},
                                         PositionCase{u"a" + kSmile + u"b", 21, 3}));

// Here the width is the same for all three glyphs, so no extents are needed: 25 pixels over glyphs
// of 10 give 2, and an x left of the text gives 0.
TEST(EditModel, GlyphPositionFromX) {
  EXPECT_EQ(GlyphPositionFromX(3, 31, 10), 3);
  EXPECT_EQ(GlyphPositionFromX(3, 30, 10), 3);
  EXPECT_EQ(GlyphPositionFromX(3, 25, 10), 2);
  EXPECT_EQ(GlyphPositionFromX(3, -4, 10), 0);
}

}  // namespace
}  // namespace vt::direct::test
