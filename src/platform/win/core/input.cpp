// Mouse and keyboard routing, capture, leave tracking, activation and focus.
#include <cstdlib>

#include "base/dispatcher.h"
#include "platform/gdi/system.h"
#include "platform/win/core/system.h"
#include "platform/win/input_sink.h"
#include "platform/win/window.h"

namespace vt::win {

using core::Live;
using core::System;
using core::Window;

namespace core {
namespace {

const UINT kButtonVk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};

bool Enabled(const Window* w) {
  return w && !(w->style & WS_DISABLED);
}
bool Activatable(const Window* w) {
  return Enabled(w) && w->Shown() && !(w->ex_style & WS_EX_NOACTIVATE);
}

bool InRegion(const Window& w, POINT local) {
  return !w.region || w.region->Contains(local);
}

// A layered window lets the pointer through where it pushed fully transparent pixels.
bool OpaqueAt(const Window& w, POINT local) {
  if (!w.IsLayered()) return true;
  if (w.ex_style & WS_EX_TRANSPARENT) return false;
  if (!w.pushed && !w.attributes_set) return false;
  if (!w.pushed || !w.pushed_per_pixel) return true;
  const gdi::Surface& img = w.pushed_image;
  if (local.x >= img.Width() || local.y >= img.Height()) return false;
  return (img.Pixel(local.x, local.y) >> 24) != 0;
}

HWND TopLevelAt(POINT p) {
  System& s = System::Get();
  for (HWND h : s.z_order()) {
    Window* w = Live(h);
    if (!w || !w->Shown() || !w->window_rect.Contains(p)) continue;
    POINT local{p.x - w->window_rect.left, p.y - w->window_rect.top};
    if (InRegion(*w, local) && OpaqueAt(*w, local)) return h;
  }
  return nullptr;
}

LPARAM ClientPoint(const Window& w, POINT screen) {
  return MAKELPARAM(screen.x - w.client_rect.left, screen.y - w.client_rect.top);
}

void SendLeave(System& s) {
  Tracking t = s.tracking;
  s.tracking = Tracking{};
  if (Live(t.hwnd))
    s.Deliver(
        MSG{t.hwnd, (t.flags & TME_NONCLIENT) ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0, 0, {}});
}

// Leave is reported once the pointer is outside the tracked area; while a capture holds the
// pointer it waits until the capture ends.
void CheckLeave(HWND under, LRESULT hit) {
  System& s = System::Get();
  if (!s.tracking.hwnd || s.capture) return;
  bool client_tracked = !(s.tracking.flags & TME_NONCLIENT);
  bool inside = under == s.tracking.hwnd && (hit == HTCLIENT) == client_tracked;
  if (!inside) SendLeave(s);
}

UINT ButtonMessage(int button, bool down, bool dbl, bool client) {
  UINT base = client ? WM_LBUTTONDOWN : WM_NCLBUTTONDOWN;
  UINT offset = dbl ? 2 : (down ? 0 : 1);
  return base + 3 * button + offset;
}

bool IsDoubleClick(System& s, HWND t, int button, POINT p, bool client) {
  Window* w = Live(t);
  uint64_t now = Now();
  bool dbl = s.last_click.hwnd == t && s.last_click.button == button &&
             now - s.last_click.time <= GetDoubleClickTime() &&
             std::abs(p.x - s.last_click.pt.x) <= gdi::GetSystemMetrics(gdi::SM_CXDOUBLECLK) / 2 &&
             std::abs(p.y - s.last_click.pt.y) <= gdi::GetSystemMetrics(gdi::SM_CYDOUBLECLK) / 2 &&
             (!client || (w->class_style & CS_DBLCLKS));
  if (dbl)
    s.last_click = System::LastClick{};
  else
    s.last_click = System::LastClick{t, button, now, p};
  return dbl;
}

void RefreshPointer() {
  if (!System::Exists()) return;
  System& s = System::Get();
  if (!s.capture) input::MouseMove(nullptr, s.cursor_pos);
}

void SendFocusChange(HWND from, HWND to) {
  System& s = System::Get();
  s.focus = to;
  if (Live(from)) s.Send(from, WM_KILLFOCUS, reinterpret_cast<WPARAM>(to), 0);
  if (Live(to) && s.focus == to) s.Send(to, WM_SETFOCUS, reinterpret_cast<WPARAM>(from), 0);
}

void Deactivate(HWND old, HWND next) {
  System& s = System::Get();
  if (!Live(old)) return;
  s.Send(old, WM_NCACTIVATE, FALSE, 0);
  s.Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old)), reinterpret_cast<LPARAM>(next));
}

}  // namespace

WPARAM MouseKeyState() {
  System& s = System::Get();
  WPARAM k = 0;
  if (s.key_down[VK_LBUTTON]) k |= MK_LBUTTON;
  if (s.key_down[VK_RBUTTON]) k |= MK_RBUTTON;
  if (s.key_down[VK_MBUTTON]) k |= MK_MBUTTON;
  if (s.key_down[VK_SHIFT]) k |= MK_SHIFT;
  if (s.key_down[VK_CONTROL]) k |= MK_CONTROL;
  return k;
}

void Activate(HWND hwnd, WORD how) {
  System& s = System::Get();
  Window* w = Live(hwnd);
  if (!Activatable(w)) return;
  if (!s.app_active) {
    s.app_last_active = hwnd;
    return;
  }
  HWND old = s.active;
  if (old != hwnd) {
    Deactivate(old, hwnd);
    s.active = hwnd;
    s.Raise(hwnd);
    s.backend().RaiseNative(hwnd);
    s.backend().FocusNative(hwnd);
    s.Send(hwnd, WM_NCACTIVATE, TRUE, 0);
    s.Send(hwnd, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(hwnd)), reinterpret_cast<LPARAM>(old));
  }
  if (s.active == hwnd && s.focus != hwnd && Live(hwnd)) SendFocusChange(s.focus, hwnd);
}

// The activation goes to the owner, else to the topmost window that can take it.
void ReactivateAfter(HWND gone) {
  System& s = System::Get();
  Window* w = s.Find(gone);
  HWND next = nullptr;
  if (w && w->owner && Activatable(Live(w->owner))) next = w->owner;
  for (size_t i = 0; !next && i < s.z_order().size(); ++i) {
    HWND h = s.z_order()[i];
    if (h != gone && Activatable(Live(h))) next = h;
  }
  if (next) {
    Activate(next, WA_ACTIVE);
    return;
  }
  s.active = nullptr;
  Deactivate(gone, nullptr);
  if (s.focus) SendFocusChange(s.focus, nullptr);
}

void CaptureLost(HWND hwnd) {
  System& s = System::Get();
  if (s.capture != hwnd) return;
  bool implicit = s.capture_implicit;
  s.capture = nullptr;
  s.capture_implicit = false;
  if (!implicit) s.Send(hwnd, WM_CAPTURECHANGED, 0, 0);
}

void ForgetInput(HWND hwnd) {
  System& s = System::Get();
  if (s.capture == hwnd) s.capture = nullptr;
  if (s.focus == hwnd) s.focus = nullptr;
  if (s.active == hwnd) s.active = nullptr;
  if (s.app_last_active == hwnd) s.app_last_active = nullptr;
  if (s.hover == hwnd) s.hover = nullptr;
  if (s.tracking.hwnd == hwnd) s.tracking = Tracking{};
  if (s.last_click.hwnd == hwnd) s.last_click = System::LastClick{};
  if (s.composing == hwnd) s.composing = nullptr;
}

}  // namespace core

namespace input {

void MouseMove(HWND, POINT screen) {
  if (!System::Exists()) return;
  System& s = System::Get();
  s.cursor_pos = screen;
  HWND t = s.capture ? s.capture : core::TopLevelAt(screen);
  Window* w = Live(t);
  LRESULT hit = HTNOWHERE;
  if (w && !s.capture) hit = s.Send(t, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
  if (s.capture) hit = HTCLIENT;
  core::CheckLeave(t, hit);
  s.hover = t;
  if (!(w = Live(t)) || !core::Enabled(w)) return;
  if (!s.capture) {
    s.Send(t, WM_SETCURSOR, reinterpret_cast<WPARAM>(t), MAKELPARAM(hit, WM_MOUSEMOVE));
    if (!(w = Live(t))) return;
  }
  if (hit == HTCLIENT)
    s.Deliver(MSG{t, WM_MOUSEMOVE, core::MouseKeyState(), core::ClientPoint(*w, screen), 0, {}});
  else
    s.Deliver(
        MSG{t, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y), 0, {}});
}

void MouseButton(HWND, POINT screen, int button, bool down) {
  if (!System::Exists()) return;
  System& s = System::Get();
  if (button < 0 || button > 2) return;
  s.cursor_pos = screen;
  s.key_down[core::kButtonVk[button]] = down;
  HWND t = s.capture ? s.capture : core::TopLevelAt(screen);
  Window* w = Live(t);
  if (!w) return;
  if (!core::Enabled(w)) {
    // A click on a window that a modal loop disabled brings the modal window forward.
    if (down && !s.modal_stack.empty() && s.modal_stack.back()->hwnd)
      core::Activate(s.modal_stack.back()->hwnd, WA_ACTIVE);
    return;
  }
  bool captured = s.capture != nullptr;
  LRESULT hit = captured ? HTCLIENT : s.Send(t, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
  UINT down_msg = core::ButtonMessage(button, true, false, hit == HTCLIENT);
  if (down && !captured && Live(t)) {
    if (t != s.active || !s.app_active) {
      LRESULT ma =
          s.Send(t, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(t), MAKELPARAM(hit, down_msg));
      if ((ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT) && core::Activatable(Live(t))) {
        if (!s.app_active) input::AppActivation(true, t);
        core::Activate(t, WA_CLICKACTIVE);
      }
      if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return;
    }
    if (!Live(t)) return;
    s.Send(t, WM_SETCURSOR, reinterpret_cast<WPARAM>(t), MAKELPARAM(hit, down_msg));
  }
  if (!(w = Live(t))) return;
  bool client = hit == HTCLIENT;
  bool dbl = down && core::IsDoubleClick(s, t, button, screen, client);
  UINT msg = core::ButtonMessage(button, down, dbl, client);
  if (client) {
    if (down && !s.capture) {
      s.capture = t;
      s.capture_implicit = true;
    }
    s.Deliver(MSG{t, msg, core::MouseKeyState(), core::ClientPoint(*w, screen), 0, {}});
    bool any_down = s.key_down[VK_LBUTTON] || s.key_down[VK_RBUTTON] || s.key_down[VK_MBUTTON];
    if (!down && s.capture_implicit && !any_down) {
      s.capture = nullptr;
      s.capture_implicit = false;
      HWND under = core::TopLevelAt(screen);
      LRESULT under_hit = HTNOWHERE;
      if (Live(under)) under_hit = s.Send(under, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
      core::CheckLeave(under, under_hit);
    }
  } else {
    s.Deliver(MSG{t, msg, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y), 0, {}});
  }
}

void MouseWheel(HWND, POINT screen, int delta) {
  if (!System::Exists()) return;
  System& s = System::Get();
  s.cursor_pos = screen;
  HWND t = s.focus ? s.focus : (s.active ? s.active : core::TopLevelAt(screen));
  Window* w = Live(t);
  if (!core::Enabled(w)) return;
  s.Deliver(MSG{t,
                WM_MOUSEWHEEL,
                MAKEWPARAM(static_cast<int>(core::MouseKeyState()), delta),
                MAKELPARAM(screen.x, screen.y),
                0,
                {}});
}

void SyncButtons(int mask) {
  if (!System::Exists()) return;
  System& s = System::Get();
  for (int b = 0; b < 3; ++b) s.key_down[core::kButtonVk[b]] = (mask >> b) & 1;
  if (!(mask & 7) && s.capture_implicit) {
    s.capture = nullptr;
    s.capture_implicit = false;
  }
}

void PointerLeft(HWND) {
  if (!System::Exists()) return;
  System& s = System::Get();
  if (s.capture) return;
  core::CheckLeave(nullptr, HTNOWHERE);
  s.hover = nullptr;
}

namespace {
HWND KeyTarget() {
  System& s = System::Get();
  HWND t = s.focus ? s.focus : s.active;
  return core::Enabled(Live(t)) ? t : nullptr;
}

// The characters that TranslateMessage makes of keys that have no text of their own.
char16_t ControlChar(UINT vk, bool ctrl, bool alt) {
  if (ctrl && !alt && vk >= 'A' && vk <= 'Z') return static_cast<char16_t>(vk - 'A' + 1);
  switch (vk) {
    case VK_RETURN:
      return 13;
    case VK_BACK:
      return ctrl ? 127 : 8;
    case VK_TAB:
      return ctrl ? 0 : 9;
    case VK_ESCAPE:
      return 27;
  }
  return 0;
}
}  // namespace

bool Key(UINT vk, bool down) {
  if (!System::Exists()) return false;
  System& s = System::Get();
  vk &= 0xFF;
  bool was_down = s.key_down[vk];
  s.key_down[vk] = down;
  if (down && !was_down) s.key_toggled[vk] ^= 1;
  HWND t = KeyTarget();
  if (!t) return false;
  bool alt = s.key_down[VK_MENU];
  bool ctrl = s.key_down[VK_CONTROL];
  bool sys = (alt && !ctrl) || vk == VK_F10 || (vk == VK_MENU && !ctrl);
  UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  uint32_t flags = 1u | (alt ? 1u << 29 : 0) | (was_down ? 1u << 30 : 0) | (down ? 0 : 1u << 31);
  LPARAM lparam = static_cast<LPARAM>(static_cast<int32_t>(flags));
  MSG m{t, msg, vk, lparam, 0, {}};
  m.time = GetTickCount();
  m.pt = s.cursor_pos;
  if (s.hook) {
    auto hook = s.hook;
    if (hook(m)) return true;
  }
  s.Send(t, msg, vk, lparam);
  if (down) {
    if (char16_t c = ControlChar(vk, ctrl, alt); c && Live(t))
      s.Deliver(MSG{t, sys ? WM_SYSCHAR : WM_CHAR, c, lparam, 0, {}});
  }
  return false;
}

void Text(base::StringView text) {
  if (!System::Exists()) return;
  System& s = System::Get();
  bool alt = s.key_down[VK_MENU] && !s.key_down[VK_CONTROL];
  for (char16_t unit : text) {
    HWND t = KeyTarget();
    if (!t) return;
    s.Deliver(MSG{t, alt ? WM_SYSCHAR : WM_CHAR, unit, 1, 0, {}});
  }
}

void AppActivation(bool active, HWND window) {
  if (!System::Exists()) return;
  System& s = System::Get();
  if (active == s.app_active) {
    if (active && Live(window) && window != s.active) core::Activate(window, WA_ACTIVE);
    return;
  }
  if (!active) {
    HWND old = s.active;
    s.app_last_active = old;
    s.active = nullptr;
    core::Deactivate(old, nullptr);
    if (s.focus) core::SendFocusChange(s.focus, nullptr);
    s.app_active = false;
    for (HWND h : s.AllWindows())
      if (Live(h)) s.Send(h, WM_ACTIVATEAPP, FALSE, 0);
    return;
  }
  s.app_active = true;
  for (HWND h : s.AllWindows())
    if (Live(h)) s.Send(h, WM_ACTIVATEAPP, TRUE, 0);
  HWND target = Live(window) ? window : s.app_last_active;
  if (Live(target)) core::Activate(target, WA_ACTIVE);
}

void NativeBounds(HWND hwnd, const RECT& bounds) {
  if (!System::Exists()) return;
  Window* w = Live(hwnd);
  if (!w || w->window_rect == bounds) return;
  core::ApplyBounds(hwnd, bounds, SWP_NOZORDER | SWP_NOACTIVATE | core::kFromNative);
}

void NativeMinimized(HWND hwnd, bool minimized) {
  if (!System::Exists()) return;
  Window* w = Live(hwnd);
  if (!w || ((w->style & WS_MINIMIZE) != 0) == minimized) return;
  core::SystemCommand(hwnd, minimized ? SC_MINIMIZE : SC_RESTORE, -1);
}

void NativeCloseRequest(HWND hwnd) {
  if (!System::Exists()) return;
  if (Live(hwnd)) SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void CompositionStarted() {
  if (!System::Exists()) return;
  System& s = System::Get();
  HWND t = KeyTarget();
  s.composing = t;
  if (t) s.Send(t, WM_IME_STARTCOMPOSITION, 0, 0);
}

void CompositionEnded() {
  if (!System::Exists()) return;
  System& s = System::Get();
  HWND t = s.composing;
  s.composing = nullptr;
  if (Live(t)) s.Send(t, WM_IME_ENDCOMPOSITION, 0, 0);
}

}  // namespace input

HWND SetCapture(HWND hwnd) {
  System& s = System::Get();
  if (!Live(hwnd)) return nullptr;
  HWND prev = s.capture;
  bool prev_implicit = s.capture_implicit;
  s.capture = hwnd;
  s.capture_implicit = false;
  if (prev && prev != hwnd && !prev_implicit)
    s.Send(prev, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return prev;
}

BOOL ReleaseCapture() {
  System& s = System::Get();
  HWND old = s.capture;
  if (!old) return TRUE;
  core::CaptureLost(old);
  // As on Windows, the window under the pointer hears of it by a mouse move.
  base::Dispatcher::Main().Post([] { core::RefreshPointer(); });
  return TRUE;
}

HWND GetCapture() {
  return System::Get().capture;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme) {
  System& s = System::Get();
  if (!tme) return FALSE;
  if (tme->dwFlags & TME_CANCEL) {
    if (s.tracking.hwnd == tme->hwndTrack) s.tracking = core::Tracking{};
    return TRUE;
  }
  if (!Live(tme->hwndTrack) || !(tme->dwFlags & TME_LEAVE)) return FALSE;
  s.tracking = core::Tracking{tme->hwndTrack, tme->dwFlags & (TME_LEAVE | TME_NONCLIENT)};
  // Asked for while the pointer is already outside: the leave comes at once.
  HWND t = tme->hwndTrack;
  DWORD flags = s.tracking.flags;
  base::Dispatcher::Main().Post([t, flags] {
    if (!System::Exists()) return;
    System& sys = System::Get();
    if (sys.tracking.hwnd != t || sys.tracking.flags != flags || sys.capture) return;
    HWND under = core::TopLevelAt(sys.cursor_pos);
    LRESULT hit = Live(under) ? sys.Send(under, WM_NCHITTEST, 0,
                                         MAKELPARAM(sys.cursor_pos.x, sys.cursor_pos.y))
                              : HTNOWHERE;
    core::CheckLeave(under, hit);
  });
  return TRUE;
}

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  *point = System::Get().cursor_pos;
  return TRUE;
}

short GetKeyState(int vk) {
  System& s = System::Get();
  vk &= 0xFF;
  return static_cast<short>((s.key_down[vk] ? 0x8000 : 0) | (s.key_toggled[vk] ? 1 : 0));
}

short GetAsyncKeyState(int vk) {
  return static_cast<short>(System::Get().key_down[vk & 0xFF] ? 0x8000 : 0);
}

HWND SetFocus(HWND hwnd) {
  System& s = System::Get();
  HWND prev = s.focus;
  if (!hwnd) {
    if (prev) core::SendFocusChange(prev, nullptr);
    return prev;
  }
  Window* w = Live(hwnd);
  if (!core::Enabled(w)) return nullptr;
  if (s.active != hwnd && core::Activatable(w)) core::Activate(hwnd, WA_ACTIVE);
  if (s.focus != hwnd && Live(hwnd)) core::SendFocusChange(prev, hwnd);
  return prev;
}

HWND GetFocus() {
  return System::Get().focus;
}

HWND SetActiveWindow(HWND hwnd) {
  HWND prev = System::Get().active;
  core::Activate(hwnd, WA_ACTIVE);
  return prev;
}

HWND GetActiveWindow() {
  return System::Get().active;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (!Live(hwnd)) return FALSE;
  System& s = System::Get();
  if (!s.app_active) input::AppActivation(true, hwnd);
  core::Activate(hwnd, WA_ACTIVE);
  return TRUE;
}

HWND GetForegroundWindow() {
  System& s = System::Get();
  return s.app_active ? s.active : nullptr;
}

HWND WindowFromPoint(POINT screen) {
  return core::TopLevelAt(screen);
}

HCURSOR LoadCursor(void*, UINT id) {
  switch (id) {
    case IDC_ARROW:
    case IDC_IBEAM:
    case IDC_WAIT:
    case IDC_CROSS:
    case IDC_SIZENWSE:
    case IDC_SIZENESW:
    case IDC_SIZEWE:
    case IDC_SIZENS:
    case IDC_SIZEALL:
    case IDC_HAND:
      return reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(id));
  }
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  System& s = System::Get();
  HCURSOR prev = s.cursor;
  s.cursor = cursor;
  HWND under = s.capture ? s.capture : s.hover;
  s.backend().ShowCursor(under, static_cast<UINT>(reinterpret_cast<uintptr_t>(cursor)));
  return prev;
}

HCURSOR GetCursor() {
  return System::Get().cursor;
}

}  // namespace vt::win
