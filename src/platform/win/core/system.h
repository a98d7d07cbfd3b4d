// The state shared by the window logic: every live window, z-order, capture, focus,
// activation, timers and the message loop. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "base/text.h"
#include "platform/gdi/region.h"
#include "platform/gdi/surface.h"
#include "platform/win/backend.h"
#include "platform/win/win_constants.h"
#include "platform/win/win_types.h"

namespace vt::win::core {

struct Window {
  HWND handle = nullptr;
  DWORD style = 0;
  DWORD ex_style = 0;
  UINT class_style = 0;
  std::shared_ptr<const WNDPROC> proc;
  HWND owner = nullptr;
  base::String text;
  LONG_PTR user_data = 0;
  RECT window_rect;  // screen
  RECT client_rect;  // screen
  RECT normal_rect;  // bounds to go back to from maximised
  bool visible = false;
  bool destroying = false;
  int calls_in_progress = 0;

  // Layered output.
  bool pushed = false;  // UpdateLayeredWindow gave an image
  gdi::Surface pushed_image;
  BYTE pushed_alpha = 255;
  bool pushed_per_pixel = false;
  bool attributes_set = false;  // SetLayeredWindowAttributes
  BYTE attr_alpha = 255;

  // Painted output.
  gdi::Surface surface;  // window-sized backing store
  bool needs_paint = false;
  bool needs_erase = false;
  bool needs_ncpaint = false;
  RECT invalid;  // client coordinates
  std::vector<std::unique_ptr<WindowDC>> dcs;

  std::optional<gdi::Region> region;  // window coordinates
  COMPOSITIONFORM composition_form;
  LOGFONTW composition_font;
  HCURSOR class_cursor = nullptr;

  bool IsLayered() const { return (ex_style & WS_EX_LAYERED) != 0; }
  // Whether the window paints itself; layered windows that UpdateLayeredWindow feeds never do.
  bool Paints() const { return !IsLayered() || attributes_set; }
  bool Shown() const { return visible && !(style & WS_MINIMIZE); }
  // The client area in window coordinates.
  RECT ClientInWindow() const { return client_rect.Offset(-window_rect.left, -window_rect.top); }
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT interval = 0;
  uint64_t due = 0;
  TIMERPROC proc;
};

struct ModalFrame {
  HWND hwnd = nullptr;
  bool ended = false;
  LRESULT result = IDCANCEL;
};

struct Tracking {
  HWND hwnd = nullptr;
  DWORD flags = 0;  // TME_LEAVE, TME_NONCLIENT
};

class System {
 public:
  static System& Get();
  static bool Exists();
  static void Install(std::unique_ptr<Backend> backend);
  static void Shutdown();

  Backend& backend() { return *backend_; }

  Window* Find(HWND hwnd);
  HWND NewHandle();
  void Register(std::unique_ptr<Window> window);
  // Drops a destroyed window once no call into it is in progress.
  void Retire(HWND hwnd);
  void ReleaseRetired();

  LRESULT Send(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  // Queued delivery: the pre-dispatch hook first, then the window.
  void Deliver(MSG msg);

  // z-order of top-level windows, topmost first.
  std::vector<HWND>& z_order() { return z_order_; }
  void Raise(HWND hwnd);
  std::vector<HWND> AllWindows() const;

  // Input state.
  std::array<uint8_t, 256> key_down{};
  std::array<uint8_t, 256> key_toggled{};
  POINT cursor_pos;
  HWND capture = nullptr;
  bool capture_implicit = false;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND app_last_active = nullptr;
  bool app_active = true;
  HWND hover = nullptr;  // window last sent a mouse move
  Tracking tracking;
  HCURSOR cursor = nullptr;
  struct LastClick {
    HWND hwnd = nullptr;
    int button = -1;
    uint64_t time = 0;
    POINT pt;
  } last_click;
  HWND composing = nullptr;

  std::vector<Timer> timers;
  UINT_PTR next_thread_timer = 0x7F00;
  std::vector<ModalFrame*> modal_stack;
  std::function<bool(MSG&)> hook;
  bool quit = false;
  int quit_code = 0;

 private:
  std::unique_ptr<Backend> backend_;
  std::map<HWND, std::unique_ptr<Window>> windows_;
  std::vector<std::unique_ptr<Window>> retired_;
  std::vector<HWND> z_order_;
  uintptr_t next_handle_ = 0x10010;
};

// A private SetWindowPos flag: the native window is already where the bounds say.
inline constexpr UINT kFromNative = 0x80000000;
// Windows' own WINDOWPOS flags: the client area kept its size or its place.
inline constexpr UINT kNoClientSize = 0x0800;
inline constexpr UINT kNoClientMove = 0x1000;

// Helpers shared by the core files.
Window* Live(HWND hwnd);  // null for a stale handle or one being destroyed
WPARAM MouseKeyState();
void Activate(HWND hwnd, WORD how);
void ReactivateAfter(HWND gone);
void FireDueTimers();
std::optional<uint64_t> NextTimerDue();
void KillWindowTimers(HWND hwnd);
void PaintPending();
void PresentWindow(Window& w);
void RecalcFrame(Window& w, const RECT& window_rect);
void ApplyBounds(HWND hwnd, const RECT& bounds, UINT swp_flags);
void CaptureLost(HWND hwnd);
void ForgetInput(HWND hwnd);
void SystemCommand(HWND hwnd, WPARAM cmd, LPARAM lparam);
uint64_t Now();

}  // namespace vt::win::core
