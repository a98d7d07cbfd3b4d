/*
 * Checks the conversion between shortcut values and their text in both directions. A shortcut is a
 * key code combined with modifier flags; the table holds the exact spelling that is written, and
 * the later tests show what the parser accepts beyond it and what it turns down.
 */
#include "classlib/shortcut.h"

#include <gtest/gtest.h>

#include "platform/win/win_constants.h"

namespace vt::classlib {
namespace {

TEST(ShortCutText, KnownShortcutsReadAndParseBothWays) {
  struct Case {
    TShortCut shortcut;
    const char16_t* text;
  } cases[] = {
      {scCtrl | 'C', u"Ctrl+C"},
      {win::VK_DELETE, u"Del"},
      {win::VK_F1, u"F1"},
      {win::VK_F12, u"F12"},
      {scShift | scCtrl | 'A', u"Shift+Ctrl+A"},
      {scAlt | win::VK_F4, u"Alt+F4"},
      {scCtrl | win::VK_RETURN, u"Ctrl+Enter"},
      {win::VK_ESCAPE, u"Esc"},
      {win::VK_BACK, u"BkSp"},
      {win::VK_SPACE, u"Space"},
      {win::VK_PRIOR, u"PgUp"},
      {win::VK_INSERT, u"Ins"},
      {scCtrl | '5', u"Ctrl+5"},
      {win::VK_NUMPAD0 + 7, u"Num 7"},
      {scCtrl | win::VK_OEM_COMMA, u"Ctrl+,"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortCutToText(c.shortcut), c.text);
    EXPECT_EQ(TextToShortCut(c.text), c.shortcut) << base::ToUtf8(c.text);
  }
}

TEST(ShortCutText, ParsingIgnoresCaseAndModifierOrder) {
  EXPECT_EQ(TextToShortCut(u"ctrl+shift+a"), scShift | scCtrl | 'A');
  EXPECT_EQ(TextToShortCut(u"DEL"), win::VK_DELETE);
}

TEST(ShortCutText, UnknownTextsAndKeysGiveNothing) {
  // A modifier without a key, or with an unknown one, gives scNone as a whole, not the modifier
  // alone.
  for (const char16_t* text : {u"", u"Ctrl+", u"Ctrl+Nothing", u"Hyper+A", u"F25"})
    EXPECT_EQ(TextToShortCut(text), scNone) << base::ToUtf8(text);
  // A key code without a name gives empty text, not a placeholder.
  EXPECT_EQ(ShortCutToText(0xFF), u"");
  EXPECT_EQ(ShortCut('C', {TShiftStateItem::ssCtrl}), scCtrl | 'C');
}

}  // namespace
}  // namespace vt::classlib
