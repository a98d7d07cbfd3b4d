// Menu shortcuts (TShortCut): a virtual-key code in the low byte and the modifiers scShift,
// scCtrl and scAlt above it, with the class library's texts ("Ctrl+C", "Shift+Ctrl+A", "Del",
// "F1") both ways.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "classlib/types.h"

namespace vt::classlib {

using TShortCut = uint16_t;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
inline constexpr TShortCut scNone = 0;

TShortCut ShortCut(uint16_t key, TShiftState shift);
// "Shift+", "Ctrl+" and "Alt+" in that order, then the key's name; empty for a key without one.
base::String ShortCutToText(TShortCut shortcut);
// The shortcut a text names, modifiers in any order and any case; 0 when it names none.
TShortCut TextToShortCut(base::StringView text);

}  // namespace vt::classlib
