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

// Where a pushed image shows at all (some alpha) and where it is at least half opaque.
struct AlphaShapes {
  std::vector<RECT> shown;
  std::vector<RECT> solid;
};

struct Window {
  HWND handle = nullptr;
  DWORD style = 0;
  DWORD ex_style = 0;
  UINT class_style = 0;
  std::shared_ptr<const WNDPROC> proc;
  HWND owner = nullptr;
  // A child window (WS_CHILD) lives inside its parent's client area and has no native window:
  // the backend knows only top-level windows. Children are listed topmost first.
  HWND parent = nullptr;
  std::vector<HWND> children;
  base::String text;
  LONG_PTR user_data = 0;
  LONG_PTR id = 0;  // GWLP_ID
  // A child that gets WM_PAINT after its top-level window's painting, as children do on
  // Windows, rather than being drawn by that painting.
  bool paints_itself = false;
  RECT window_rect;  // screen
  RECT client_rect;  // screen
  RECT normal_rect;  // bounds to go back to from maximised
  bool visible = false;
  bool hidden_with_owner = false;  // an owned popup hidden while its owner is minimised
  bool dying = false;              // DestroyWindow has begun: never activated again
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
  bool composition_set = false;                  // the program placed this window's composition
  std::optional<std::vector<RECT>> input_shape;  // as last given to the backend
  std::optional<std::vector<RECT>> solid_shape;  // as last given to the backend
  std::optional<AlphaShapes> pushed_shapes;      // of pushed_image, until one of other alpha is
  HCURSOR class_cursor = nullptr;

  bool IsChild() const { return parent != nullptr; }
  bool IsLayered() const { return (ex_style & WS_EX_LAYERED) != 0; }
  // Whether the window paints itself; layered windows that UpdateLayeredWindow feeds never do.
  bool Paints() const { return !IsLayered() || attributes_set; }
  // Visible and not minimised; a child also needs its ancestors shown (see Showing).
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

  // z-order of top-level windows, topmost first; children are ordered in their parent.
  std::vector<HWND>& z_order() { return z_order_; }
  void Raise(HWND hwnd);
  // Raises the window on screen, or gives it the native focus (which raises it too where no
  // window manager runs), and then raises again, in order, every shown window that the
  // z-order keeps above it: topmost windows and owned popups stay above it on screen with or
  // without a window manager.
  void RaiseNative(HWND hwnd);
  void FocusNative(HWND hwnd);
  // The same for a window just mapped, which the screen puts on top.
  void RaiseNativeAbove(HWND hwnd);
  std::vector<HWND> AllWindows() const;

  // Input state.
  std::array<uint8_t, 256> key_down{};
  std::array<uint8_t, 256> key_toggled{};
  POINT cursor_pos;
  // Where the left button last went down: a move or size the window starts on a later motion
  // is anchored there, so the pointer's first step is not lost.
  POINT left_press_pos;
  // A system move or size already began for the button's current press: as on Windows, where
  // the move's own loop holds the pointer, one press gives one move.
  bool drag_begun_for_press = false;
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
  HWND refused_activation = nullptr;  // a click that WM_MOUSEACTIVATE kept from activating
  HWND grab = nullptr;                // the menu-style popup the backend grabs the pointer for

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
// The top-level window that `hwnd` lives in (itself for a top-level window).
HWND TopLevelOf(HWND hwnd);
// Whether `hwnd` is `ancestor` or lies inside it.
bool IsWithin(HWND hwnd, HWND ancestor);
// Shown, with every ancestor shown too.
bool Showing(const Window& w);
// The windows under a screen point that could take the mouse, deepest and topmost first.
std::vector<HWND> WindowsAt(POINT screen);
// The window that takes the mouse at a point (the first of WindowsAt whose hit test does not
// answer HTTRANSPARENT) and its hit-test code; null and HTNOWHERE when none.
HWND HitWindow(POINT screen, LRESULT* hit);
// The focus leaves `hwnd` and what lies inside it (hidden, disabled or destroyed): it goes to
// the top-level window when that stays active, else to nobody.
void FocusLeaves(HWND hwnd);
// Gives the backend the pointer grab that the active window calls for.
void UpdateGrab();
void UpdateInputShape(Window& w);
// Both images are as large and every pixel's alpha is the same: their shapes are the same.
bool SameAlpha(const gdi::Surface& a, const gdi::Surface& b);
void UpdateImeArea(const Window& w);
WPARAM MouseKeyState();
// Top-level, shown, enabled, not WS_EX_NOACTIVATE and not being destroyed.
bool Activatable(const Window* w);
void Activate(HWND hwnd, WORD how);
void SendFocusChange(HWND from, HWND to);
void HideOwnedPopups(HWND owner);
void ShowOwnedPopups(HWND owner);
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
