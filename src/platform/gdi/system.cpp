/*
 * Answers desktop queries from two process-wide records and a fixed colour table. Screen and
 * work-area sizes are computed from the display record at each call, so a new SetDisplayInfo shows
 * in the next GetSystemMetrics; the other metrics are constants. Nothing here takes a lock.
 */
#include "platform/gdi/system.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vt::gdi {
namespace {

DisplayInfo g_display;
KeyboardRepeat g_keyboard;

// Windows 10, default theme, 96 DPI.
constexpr std::array<ColorRef, 31> kSysColors = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0};

}  // namespace

void SetDisplayInfo(const DisplayInfo& info) {
  g_display = info;
}
// Refers to the live record, so a caller that keeps the reference sees later changes.
const DisplayInfo& GetDisplayInfo() {
  return g_display;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return g_display.screen.Width();
    case SM_CYSCREEN:
      return g_display.screen.Height();
    case SM_CXFULLSCREEN:
      return g_display.work_area.Width();
    case SM_CYFULLSCREEN:
      // Leaves out the 23 pixels of a caption: the default work area of 1040 gives 1017.
      return g_display.work_area.Height() - 23;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
      return 17;
    case SM_CYCAPTION:
    case SM_CYSMCAPTION:
      return 23;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CYMENU:
      return 20;
    case SM_CXFRAME:
    case SM_CYFRAME:
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG:
    case SM_CXPADDEDBORDER:
      return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
      return 15;
    default:
      return 0;
  }
}

ColorRef GetSysColor(int index) {
  if (index < 0 || index >= static_cast<int>(kSysColors.size())) return 0;
  return kSysColors[index];
}

ColorRef ResolveColor(uint32_t color) {
  // Only a top byte of exactly 0xFF marks a reference, and the low byte is the index: 0xFF00000D
  // reads entry 13, 0xD77800.
  if ((color & 0xFF000000u) == 0xFF000000u) return GetSysColor(color & 0xFF);
  return color;
}

void SetKeyboardRepeat(const KeyboardRepeat& repeat) {
  g_keyboard.delay = std::clamp(repeat.delay, 0, 3);
  g_keyboard.speed = std::clamp(repeat.speed, 0, 31);
}

const KeyboardRepeat& GetKeyboardRepeat() {
  return g_keyboard;
}

KeyboardRepeat KeyboardRepeatFromTiming(int delay_ms, double repeats_per_second) {
  KeyboardRepeat r;
  // Rounds to the nearest 250 ms step, counted from 0: 600 ms is 2.4 steps, rounds to 2 and gives
  // delay 1.
  r.delay = std::clamp(static_cast<int>(std::lround(delay_ms / 250.0)) - 1, 0, 3);
  // Windows spreads speeds 0..31 evenly over 2.5..30 repeats a second.
  const double speed = (repeats_per_second - 2.5) * 31.0 / 27.5;
  // lround has no defined result for infinity or NaN, so a rate that is not finite counts as the
  // fastest. A rate of 25 gives 25.36, so speed 25.
  r.speed = std::isfinite(speed) ? std::clamp(static_cast<int>(std::lround(speed)), 0, 31) : 31;
  return r;
}

}  // namespace vt::gdi
