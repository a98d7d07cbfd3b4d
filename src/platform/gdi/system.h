// Facts about the desktop that Windows code reads from GetSystemMetrics, GetSysColor and
// SystemParametersInfo. They come from a settable source: the window system's backend sets
// what the display reports; headless tests keep the defaults or set their own.
#pragma once

#include <cstdint>

#include "platform/gdi/color.h"
#include "platform/gdi/geometry.h"

namespace vt::gdi {

struct DisplayInfo {
  Rect screen{0, 0, 1920, 1080};
  Rect work_area{0, 0, 1920, 1040};  // the screen less a 40-pixel task bar at the bottom
};

// The main thread sets and reads these.
void SetDisplayInfo(const DisplayInfo& info);
const DisplayInfo& GetDisplayInfo();

// GetSystemMetrics indices, with their Windows values.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CYVTHUMB = 9;
inline constexpr int SM_CXHTHUMB = 10;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFULLSCREEN = 16;
inline constexpr int SM_CYFULLSCREEN = 17;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr int SM_CYSMCAPTION = 51;
inline constexpr int SM_CXDRAG = 68;
inline constexpr int SM_CYDRAG = 69;
inline constexpr int SM_CXMENUCHECK = 71;
inline constexpr int SM_CYMENUCHECK = 72;
inline constexpr int SM_CXPADDEDBORDER = 92;

// The value Windows 10 reports at 96 DPI with the default theme; screen sizes from
// GetDisplayInfo. 0 for an index it does not know, as GetSystemMetrics returns.
int GetSystemMetrics(int index);

// GetSysColor indices used by the system's colour references, with their Windows values.
inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_ACTIVEBORDER = 10;
inline constexpr int COLOR_INACTIVEBORDER = 11;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;
inline constexpr int COLOR_HOTLIGHT = 26;
inline constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
inline constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
inline constexpr int COLOR_MENUHILIGHT = 29;
inline constexpr int COLOR_MENUBAR = 30;

// Windows 10's default colours; 0 for an unknown index, as GetSysColor returns.
ColorRef GetSysColor(int index);

// A colour value that may be a system colour reference (0xFF0000nn, nn the index) resolved to
// a COLORREF, as the class library's ColorToRGB does; any other value is returned unchanged.
ColorRef ResolveColor(uint32_t color);

// SystemParametersInfo(SPI_GETKEYBOARDDELAY / SPI_GETKEYBOARDSPEED): delay 0..3 (250 ms steps
// from 250 ms), speed 0..31 (about 2.5 to 30 repeats a second). Defaults are Windows' 1 and 31.
struct KeyboardRepeat {
  int delay = 1;
  int speed = 31;
};
void SetKeyboardRepeat(const KeyboardRepeat& repeat);  // values are clamped to their ranges
const KeyboardRepeat& GetKeyboardRepeat();
// The Windows settings nearest to a repeat delay in milliseconds and a rate in repeats a
// second, as X and GTK report them.
KeyboardRepeat KeyboardRepeatFromTiming(int delay_ms, double repeats_per_second);

}  // namespace vt::gdi
