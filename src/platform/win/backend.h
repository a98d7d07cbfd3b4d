// What a window-system backend provides to the shared window logic. The logic (styles,
// messages, capture, focus, the non-client protocol, timers, modal loops) is the same on every
// backend; a backend only shows windows, reports input and keeps the clock and the clipboard.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/win_types.h"

namespace vt::gdi {
class Surface;
}

namespace vt::win {

// How a native window should behave, derived from the styles.
struct NativeWindowInfo {
  RECT bounds;        // screen coordinates
  std::string title;  // UTF-8: what a taskbar and the window manager's switcher show
  HWND owner = nullptr;
  bool popup = false;        // WS_POPUP: no taskbar entry when owned
  bool no_activate = false;  // WS_EX_NOACTIVATE: never takes the keyboard focus
  bool topmost = false;
  bool tool = false;         // WS_EX_TOOLWINDOW
  bool transparent = false;  // WS_EX_TRANSPARENT on a layered window: the mouse passes through
};

struct ClipboardItem {
  std::string mime;  // "text/plain;charset=utf-8", "text/uri-list", ...
  std::string bytes;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Milliseconds of a monotonic clock.
  virtual uint64_t NowMs() = 0;
  virtual RECT ScreenRect() = 0;
  virtual RECT WorkArea() = 0;
  // The size of the largest monitor's work area: no top-level window needs to be larger.
  virtual SIZE LargestWorkArea() {
    RECT r = WorkArea();
    return SIZE{r.Width(), r.Height()};
  }

  virtual void CreateNative(HWND hwnd, const NativeWindowInfo& info) = 0;
  virtual void DestroyNative(HWND hwnd) = 0;
  virtual void ShowNative(HWND hwnd, bool visible, bool activate) = 0;
  virtual void MoveNative(HWND hwnd, const RECT& bounds) = 0;
  // The styles changed after creation (SetWindowLong): owner, popup, no-activate, topmost, tool.
  virtual void RestyleNative(HWND hwnd, const NativeWindowInfo& info) = 0;
  // The window's text changed: its native title follows (UTF-8).
  virtual void SetNativeTitle(HWND hwnd, const std::string& title) = 0;
  // The program's icon, in one or more sizes (premultiplied), for every top-level window.
  virtual void SetProgramIcon(const std::vector<const gdi::Surface*>& sizes) = 0;
  virtual void SetTopmost(HWND hwnd, bool topmost) = 0;
  virtual void RaiseNative(HWND hwnd) = 0;
  virtual void MinimizeNative(HWND hwnd, bool minimized) = 0;
  virtual void FocusNative(HWND hwnd) = 0;
  // The window's whole image, window-sized, premultiplied; `per_pixel` false means opaque.
  virtual void Present(HWND hwnd, const gdi::Surface& image, BYTE alpha, bool per_pixel) = 0;
  // The window's visible shape (a window region), in window coordinates; null is the whole.
  virtual void SetShape(HWND hwnd, const std::vector<RECT>* rects) = 0;
  // Where a layered window's pushed pixels are not fully transparent, in window coordinates
  // (null: the whole window, within its region). The window takes the mouse only there;
  // elsewhere clicks reach whatever lies beneath, other programs included. Nothing shows
  // outside it, so a backend may cut the window's visible shape to it too. `solid` (null
  // exactly when `rects` is) is where the pixels' alpha is at least 128: a screen that cannot
  // blend shows the window there only, opaque, and takes the mouse there only, as it looks.
  virtual void SetInputShape(HWND hwnd, const std::vector<RECT>* rects,
                             const std::vector<RECT>* solid) = 0;
  // Grabs the pointer for a menu-style popup (null releases it): presses outside every
  // window of the program still reach the layer, which reports them as the loss of
  // activation, with or without a window manager.
  virtual void GrabPointer(HWND hwnd) = 0;
  // Where the pointer is now, wherever it is on the screen.
  virtual POINT PointerPosition() = 0;
  virtual void ShowCursor(HWND under_pointer, UINT cursor_id) = 0;
  // The window manager's move or size drag, started while the left button is down. `screen`
  // is where the button went down: a drag started after the pointer has moved follows it from
  // there, so the window keeps its place under the pointer exactly.
  virtual void BeginMoveDrag(HWND hwnd, POINT screen) = 0;
  // A size drag keeps the window between the track sizes that WM_GETMINMAXINFO gave.
  virtual void BeginSizeDrag(HWND hwnd, int wmsz_edge, POINT screen, SIZE min_track,
                             SIZE max_track) = 0;

  // Handles native events; with `wait`, blocks until something happens (an event, a
  // dispatcher wake-up, or the next timer at `next_timer_ms` on NowMs()'s clock).
  virtual void Pump(bool wait, std::optional<uint64_t> next_timer_ms) = 0;

  virtual void SetClipboard(const std::vector<ClipboardItem>& items) = 0;
  // UTF-8 text, or nothing when the clipboard holds none.
  virtual std::optional<std::string> ClipboardText() = 0;
  // The clipboard's data in that format ("image/png"...), or nothing when it offers none.
  virtual std::optional<std::string> ClipboardData(const std::string& mime) = 0;

  // Where the input method shows its composition, in screen coordinates.
  virtual void SetImeArea(HWND hwnd, const RECT& screen_rect) = 0;
  virtual uintptr_t KeyboardLayout() = 0;
  // The window system's own id of a top-level window (an X window), so that a window of
  // another process can be placed inside it; 0 where there is none.
  virtual uintptr_t NativeWindowId(HWND) { return 0; }
};

}  // namespace vt::win
