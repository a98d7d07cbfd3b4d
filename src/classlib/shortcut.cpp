/*
 * Converts menu shortcuts between their packed 16-bit form and their text. KeyName is the one
 * source of key names: ShortCutToText calls it directly, and TextToShortCut inverts it by trying
 * key codes until a name matches. A name added there therefore works in both directions.
 */
#include "classlib/shortcut.h"

namespace vt::classlib {

namespace {

base::String KeyName(uint8_t key) {
  static const char* const kFromBackspace[] = {"BkSp", "Tab"};
  static const char* const kFromSpace[] = {"Space", "PgUp", "PgDn",  "End", "Home",
                                           "Left",  "Up",   "Right", "Down"};
  if (key == 0x08 || key == 0x09) return base::FromLatin1(kFromBackspace[key - 0x08]);
  if (key == 0x0D) return u"Enter";
  if (key == 0x1B) return u"Esc";
  if (key >= 0x20 && key <= 0x28) return base::FromLatin1(kFromSpace[key - 0x20]);
  if (key == 0x2D) return u"Ins";
  if (key == 0x2E) return u"Del";
  // Digit and letter key codes equal their character codes, so the code itself is the name.
  if (key >= 0x30 && key <= 0x39) return base::String(1, static_cast<char16_t>(key));
  if (key >= 0x41 && key <= 0x5A) return base::String(1, static_cast<char16_t>(key));
  if (key >= 0x60 && key <= 0x69) return u"Num " + base::String(1, u'0' + (key - 0x60));
  // 0x70 - 0x6F is 1, giving F1, and 0x87 gives F24.
  if (key >= 0x70 && key <= 0x87) return u"F" + base::IntToStr(key - 0x6F);
  switch (key) {
    case 0x6A:
      return u"Num *";
    case 0x6B:
      return u"Num +";
    case 0x6D:
      return u"Num -";
    case 0x6E:
      return u"Num Del";
    case 0x6F:
      return u"Num /";
    case 0xBA:
      return u";";
    case 0xBB:
      return u"=";
    case 0xBC:
      return u",";
    case 0xBD:
      return u"-";
    case 0xBE:
      return u".";
    case 0xBF:
      return u"/";
    case 0xC0:
      return u"`";
    case 0xDB:
      return u"[";
    case 0xDC:
      return u"\\";
    case 0xDD:
      return u"]";
    case 0xDE:
      return u"'";
  }
  return {};
}

// Strips `prefix` from the front of `text` when it is there, in any case.
bool TakePrefix(base::StringView& text, base::StringView prefix) {
  // With <=, a text that is nothing but the prefix is left whole, so "Ctrl+" alone matches no key
  // name and ends as scNone.
  if (text.size() <= prefix.size() || !base::SameText(text.substr(0, prefix.size()), prefix))
    return false;
  text.remove_prefix(prefix.size());
  return true;
}

}  // namespace

TShortCut ShortCut(uint16_t key, TShiftState shift) {
  // The high byte belongs to the modifier bits, so a key code reaching into it cannot be packed.
  if (key & 0xFF00) return scNone;
  TShortCut s = key;
  if (shift.Contains(TShiftStateItem::ssShift)) s |= scShift;
  if (shift.Contains(TShiftStateItem::ssCtrl)) s |= scCtrl;
  if (shift.Contains(TShiftStateItem::ssAlt)) s |= scAlt;
  return s;
}

base::String ShortCutToText(TShortCut shortcut) {
  base::String name = KeyName(static_cast<uint8_t>(shortcut & 0xFF));
  // Modifiers without a named key give an empty text, not a dangling "Ctrl+".
  if (name.empty()) return {};
  base::String text;
  if (shortcut & scShift) text += u"Shift+";
  if (shortcut & scCtrl) text += u"Ctrl+";
  if (shortcut & scAlt) text += u"Alt+";
  return text + name;
}

TShortCut TextToShortCut(base::StringView text) {
  TShortCut modifiers = 0;
  // Passes repeat until one strips nothing, which allows any order. "Ctrl+Shift+A" loses Ctrl in
  // the first pass and Shift in the second, and ends as 0x6041.
  for (bool more = true; more;) {
    more = false;
    if (TakePrefix(text, u"Shift+")) modifiers |= scShift, more = true;
    if (TakePrefix(text, u"Ctrl+")) modifiers |= scCtrl, more = true;
    if (TakePrefix(text, u"Alt+")) modifiers |= scAlt, more = true;
  }
  if (text.empty()) return scNone;
  // The counter is an int because a uint8_t could never exceed 0xFF and the loop would not end.
  for (int key = 0x08; key <= 0xFF; ++key) {
    base::String name = KeyName(static_cast<uint8_t>(key));
    if (!name.empty() && base::SameText(name, text)) return static_cast<TShortCut>(key | modifiers);
  }
  return scNone;
}

}  // namespace vt::classlib
