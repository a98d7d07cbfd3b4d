// The basic types of the window system, laid out as Windows lays them out, so that message
// parameters can be packed and unpacked the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/gdi/geometry.h"

namespace vt::gdi {
class Surface;
}

namespace vt::win {

struct HWND__;
// A window handle. It is a number, never a pointer to live memory: a stale handle is simply
// not found, as on Windows.
using HWND = HWND__*;
struct HCURSOR__;
using HCURSOR = HCURSOR__*;
struct HIMC__;
using HIMC = HIMC__*;

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using BOOL = int;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using COLORREF = uint32_t;

// GLib defines these as macros with the same values; either spelling works then.
#ifndef TRUE
inline constexpr BOOL TRUE = 1;
#endif
#ifndef FALSE
inline constexpr BOOL FALSE = 0;
#endif

// The window system and the drawing layer share one set of geometry types. Right and bottom
// are exclusive.
using POINT = gdi::Point;
using SIZE = gdi::Size;
using RECT = gdi::Rect;

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  POINT pt;
};

// WM_COPYDATA's parameter: cbData bytes at lpData, which the receiver must not read past.
struct COPYDATASTRUCT {
  uintptr_t dwData = 0;
  DWORD cbData = 0;
  const void* lpData = nullptr;
};

using WNDPROC = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
using TIMERPROC = std::function<void(HWND, UINT, UINT_PTR, DWORD)>;

constexpr WORD LOWORD(uintptr_t v) {
  return static_cast<WORD>(v & 0xFFFF);
}
constexpr WORD HIWORD(uintptr_t v) {
  return static_cast<WORD>((v >> 16) & 0xFFFF);
}
constexpr LPARAM MAKELPARAM(int lo, int hi) {
  return static_cast<LPARAM>(static_cast<int32_t>((static_cast<uint32_t>(hi & 0xFFFF) << 16) |
                                                  static_cast<uint32_t>(lo & 0xFFFF)));
}
constexpr WPARAM MAKEWPARAM(int lo, int hi) {
  return static_cast<WPARAM>(static_cast<uint32_t>(MAKELPARAM(lo, hi)));
}
// Mouse coordinates are signed 16-bit: a captured pointer left or above a window is negative.
constexpr int GET_X_LPARAM(LPARAM l) {
  return static_cast<int16_t>(LOWORD(l));
}
constexpr int GET_Y_LPARAM(LPARAM l) {
  return static_cast<int16_t>(HIWORD(l));
}
constexpr int GET_WHEEL_DELTA_WPARAM(WPARAM w) {
  return static_cast<int16_t>(HIWORD(w));
}
constexpr WORD GET_KEYSTATE_WPARAM(WPARAM w) {
  return LOWORD(w);
}

struct CREATESTRUCTW {
  void* lpCreateParams = nullptr;
  HWND hwndParent = nullptr;
  int cy = 0;
  int cx = 0;
  int y = 0;
  int x = 0;
  LONG style = 0;
  const char16_t* lpszName = nullptr;
  DWORD dwExStyle = 0;
};

struct WINDOWPOS {
  HWND hwnd = nullptr;
  HWND hwndInsertAfter = nullptr;
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
};

struct NCCALCSIZE_PARAMS {
  RECT rgrc[3];
  WINDOWPOS* lppos = nullptr;
};

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

struct TRACKMOUSEEVENT {
  DWORD cbSize = sizeof(TRACKMOUSEEVENT);
  DWORD dwFlags = 0;
  HWND hwndTrack = nullptr;
  DWORD dwHoverTime = 0;
};

struct BLENDFUNCTION {
  BYTE BlendOp = 0;
  BYTE BlendFlags = 0;
  BYTE SourceConstantAlpha = 255;
  BYTE AlphaFormat = 0;
};

// A device context of a window: the window's backing surface, the offset of the context's
// origin inside it (the client origin for GetDC and painting, 0,0 for GetWindowDC) and the
// part of the surface that painting may touch.
struct WindowDC {
  gdi::Surface* surface = nullptr;
  POINT origin;
  RECT clip;
  // SetTextColor and SetBkColor: what a parent answering WM_CTLCOLOR* asks the control to use.
  COLORREF text_color = 0x000000;
  COLORREF bk_color = 0xFFFFFF;
};
using HDC = WindowDC*;

struct PAINTSTRUCT {
  HDC hdc = nullptr;
  BOOL fErase = 0;
  RECT rcPaint;  // client coordinates
};

struct LOGFONTW {
  LONG lfHeight = 0;
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = 0;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  char16_t lfFaceName[32] = {};
};

struct COMPOSITIONFORM {
  DWORD dwStyle = 0;
  POINT ptCurrentPos;
  RECT rcArea;
};

}  // namespace vt::win
