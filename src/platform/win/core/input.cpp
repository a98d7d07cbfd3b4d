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

// Indexed by button number: 0 left, 1 right, 2 middle. ButtonMessage and the mask of SyncButtons
// rely on the same order.
const UINT kButtonVk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};

bool Enabled(const Window* w) {
  return w && !(w->style & WS_DISABLED);
}

// Under a capture the pointer may be left of or above the client area. A client edge at 100 and a
// pointer at 90 give -10, so the receiver has to read the words as signed.
LPARAM ClientPoint(const Window& w, POINT screen) {
  return MAKELPARAM(screen.x - w.client_rect.left, screen.y - w.client_rect.top);
}

void SendLeave(System& s) {
  Tracking t = s.tracking;
  // Tracking is used up by one leave. It is cleared before the delivery so that a handler can ask
  // for tracking again without losing the new request.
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
  // Client and non-client tracking are separate areas of the same window: moving from the client
  // area to the caption ends client tracking even though the window under the pointer is
  // unchanged.
  bool inside = under == s.tracking.hwnd && (hit == HTCLIENT) == client_tracked;
  if (!inside) SendLeave(s);
}

// The messages come in threes for each button, in the order down, up, double click. A double click
// of the right button in the client area is 0x201 + 3 + 2 = 0x206, WM_RBUTTONDBLCLK.
UINT ButtonMessage(int button, bool down, bool dbl, bool client) {
  UINT base = client ? WM_LBUTTONDOWN : WM_NCLBUTTONDOWN;
  UINT offset = dbl ? 2 : (down ? 0 : 1);
  return base + 3 * button + offset;
}

// Call this once for each press with a live window, since it also records the press. A double
// click clears the record, so a third quick press counts as a first one again. The class needs
// CS_DBLCLKS only for the client area. The distance is half the metric either way: a metric of 4
// allows 2 pixels.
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

// Repeats the last known position, which brings the hover window, the cursor and the leave
// tracking up to date. It runs from the dispatcher's queue, so the system may be gone or a new
// capture set by then.
void RefreshPointer() {
  if (!System::Exists()) return;
  System& s = System::Get();
  if (!s.capture) input::MouseMove(nullptr, s.cursor_pos);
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

// The state is cleared before the message goes out, so a handler sees no capture and may take a
// new one. An implicit capture ends silently, because the window never asked for it.
void CaptureLost(HWND hwnd) {
  System& s = System::Get();
  if (s.capture != hwnd) return;
  bool implicit = s.capture_implicit;
  s.capture = nullptr;
  s.capture_implicit = false;
  if (!implicit) s.Send(hwnd, WM_CAPTURECHANGED, 0, 0);
}

// Drops the handle from the input state without sending anything, so that no later event is routed
// to it. A pointer grab has to be released in the backend too.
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
  if (s.refused_activation == hwnd) s.refused_activation = nullptr;
  if (s.grab == hwnd) {
    s.grab = nullptr;
    s.backend().GrabPointer(nullptr);
  }
}

}  // namespace core

namespace input {

void MouseMove(HWND, POINT screen) {
  if (!System::Exists()) return;
  System& s = System::Get();
  s.cursor_pos = screen;
  // A captured window skips the hit test and receives client messages wherever the pointer is.
  LRESULT hit = HTCLIENT;
  HWND t = s.capture ? s.capture : core::HitWindow(screen, &hit);
  // The window being left hears of it before the new one gets its move.
  core::CheckLeave(t, hit);
  s.hover = t;
  Window* w = Live(t);
  if (!core::Enabled(w)) return;
  if (!s.capture) {
    s.Send(t, WM_SETCURSOR, reinterpret_cast<WPARAM>(t), MAKELPARAM(hit, WM_MOUSEMOVE));
    // The cursor handler may have destroyed the window, and its client origin is needed next.
    if (!(w = Live(t))) return;
  }
  if (hit == HTCLIENT)
    s.Deliver(MSG{t, WM_MOUSEMOVE, core::MouseKeyState(), core::ClientPoint(*w, screen), 0, {}});
  else
    s.Deliver(
        MSG{t, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y), 0, {}});
}

namespace {
// A press outside the capture: WM_MOUSEACTIVATE decides whether the top-level window the
// press is in becomes active. False when the press is eaten.
bool ClickActivation(HWND t, LRESULT hit, UINT down_msg) {
  System& s = System::Get();
  HWND top = core::TopLevelOf(t);
  // A press in the window that is already active asks nothing and forgets an earlier refusal.
  if (top == s.active && s.app_active) {
    s.refused_activation = nullptr;
    return true;
  }
  LRESULT ma =
      s.Send(t, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(hit, down_msg));
  bool activate = ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT;
  // Remembered, so that the window manager's focus for the same click is handed back.
  s.refused_activation = activate ? nullptr : top;
  if (activate && core::Activatable(Live(top))) {
    // The application has to become active first: while it is not, Activate only remembers the
    // window for later.
    if (!s.app_active) input::AppActivation(true, top);
    core::Activate(top, WA_CLICKACTIVE);
  }
  // Activating and eating are separate answers. MA_NOACTIVATE delivers the press without
  // activation, MA_ACTIVATEANDEAT activates and drops it.
  return ma != MA_ACTIVATEANDEAT && ma != MA_NOACTIVATEANDEAT;
}

// Leave checks were held back during the capture, so one is made now against whatever is under the
// pointer.
void EndImplicitCapture(POINT screen) {
  System& s = System::Get();
  s.capture = nullptr;
  s.capture_implicit = false;
  LRESULT under_hit = HTNOWHERE;
  HWND under = core::HitWindow(screen, &under_hit);
  core::CheckLeave(under, under_hit);
}
}  // namespace

void MouseButton(HWND, POINT screen, int button, bool down) {
  if (!System::Exists()) return;
  System& s = System::Get();
  if (button < 0 || button > 2) return;
  s.cursor_pos = screen;
  // Stored before any message is sent, so a press includes its own button in the key state and a
  // release no longer does.
  s.key_down[core::kButtonVk[button]] = down;
  if (down && button == 0) {
    s.left_press_pos = screen;
    s.drag_begun_for_press = false;
  }
  bool captured = s.capture != nullptr;
  LRESULT hit = HTCLIENT;
  HWND t = captured ? s.capture : core::HitWindow(screen, &hit);
  Window* w = Live(t);
  if (!w) return;
  if (!core::Enabled(w)) {
    // A click on a window that a modal loop disabled brings the modal window forward.
    if (down && !s.modal_stack.empty() && s.modal_stack.back()->hwnd)
      core::Activate(s.modal_stack.back()->hwnd, WA_ACTIVE);
    return;
  }
  UINT down_msg = core::ButtonMessage(button, true, false, hit == HTCLIENT);
  if (down && !captured) {
    // An eaten press ends here: it is not delivered, takes no capture and does not count towards a
    // double click.
    if (!ClickActivation(t, hit, down_msg) || !Live(t)) return;
    s.Send(t, WM_SETCURSOR, reinterpret_cast<WPARAM>(t), MAKELPARAM(hit, down_msg));
  }
  if (!(w = Live(t))) return;
  bool client = hit == HTCLIENT;
  bool dbl = down && core::IsDoubleClick(s, t, button, screen, client);
  UINT msg = core::ButtonMessage(button, down, dbl, client);
  // Non-client messages carry the hit code and screen coordinates, and such a press takes no
  // implicit capture.
  if (!client) {
    s.Deliver(MSG{t, msg, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y), 0, {}});
    return;
  }
  // Tested afresh, because a handler run during activation may have captured the mouse itself.
  if (down && !s.capture) {
    s.capture = t;
    s.capture_implicit = true;
  }
  s.Deliver(MSG{t, msg, core::MouseKeyState(), core::ClientPoint(*w, screen), 0, {}});
  // The implicit capture lasts until the last button is up: after left down, right down, left up
  // it still holds. The check follows the delivery, so the captured window gets the release, and a
  // handler that called SetCapture keeps its capture.
  bool any_down = s.key_down[VK_LBUTTON] || s.key_down[VK_RBUTTON] || s.key_down[VK_MBUTTON];
  if (!down && s.capture_implicit && !any_down) EndImplicitCapture(screen);
}

// The wheel goes to the window under the pointer, as on Windows 10, else to the focus.
void MouseWheel(HWND, POINT screen, int delta) {
  if (!System::Exists()) return;
  System& s = System::Get();
  s.cursor_pos = screen;
  LRESULT hit = HTNOWHERE;
  HWND t = core::HitWindow(screen, &hit);
  if (!core::Enabled(Live(t))) t = s.focus ? s.focus : s.active;
  if (!core::Enabled(Live(t))) return;
  // The low word holds the key state and the high word the signed delta. The position is in screen
  // coordinates, unlike that of other client mouse messages.
  s.Deliver(MSG{t,
                WM_MOUSEWHEEL,
                MAKEWPARAM(static_cast<int>(core::MouseKeyState()), delta),
                MAKELPARAM(screen.x, screen.y),
                0,
                {}});
}

// Overwrites the button state from a mask, where 5 means left and middle. With no button down, an
// implicit capture is dropped; an explicit one stays.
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
  // A capture outlives the pointer's leaving the window, so the hover window is kept as well.
  if (s.capture) return;
  core::CheckLeave(nullptr, HTNOWHERE);
  s.hover = nullptr;
}

namespace {
// Keys go to the active window only when nothing has the focus. A disabled focus window gets no
// keys, and they are not passed on.
HWND KeyTarget() {
  System& s = System::Get();
  HWND t = s.focus ? s.focus : s.active;
  return core::Enabled(Live(t)) ? t : nullptr;
}

// The characters that TranslateMessage makes of keys that have no text of their own.
char16_t ControlChar(UINT vk, bool ctrl, bool alt) {
  // Ctrl+A gives 1 and Ctrl+C gives 3. Ctrl with Alt is left out, as that pair stands for AltGr. A
  // result of 0 means that no character is sent.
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
  // Only a real press flips the toggle; an automatic repeat finds the key already down.
  if (down && !was_down) s.key_toggled[vk] ^= 1;
  HWND t = KeyTarget();
  if (!t) return false;
  bool alt = s.key_down[VK_MENU];
  bool ctrl = s.key_down[VK_CONTROL];
  // Ctrl with Alt counts as an ordinary key. Alt is named separately because on its release the
  // Alt state is already off.
  bool sys = (alt && !ctrl) || vk == VK_F10 || (vk == VK_MENU && !ctrl);
  UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  // Bit 0 is a repeat count of 1, bit 29 Alt, bit 30 the previous state and bit 31 a release. A
  // first Alt+F4 press gives 0x20000001, a plain release 0xC0000001.
  uint32_t flags = 1u | (alt ? 1u << 29 : 0) | (was_down ? 1u << 30 : 0) | (down ? 0 : 1u << 31);
  LPARAM lparam = static_cast<LPARAM>(static_cast<int32_t>(flags));
  MSG m{t, msg, vk, lparam, 0, {}};
  m.time = GetTickCount();
  m.pt = s.cursor_pos;
  if (s.hook) {
    // Called through a copy, so the hook may remove or replace itself while it runs. When it takes
    // the key, no message is sent, but the key state stays updated.
    auto hook = s.hook;
    if (hook(m)) return true;
  }
  s.Send(t, msg, vk, lparam);
  if (down) {
    // The character follows the key message, whose handler may have destroyed the target.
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
    // Looked up for each UTF-16 unit, because the handler of one character may move the focus. A
    // surrogate pair arrives as two messages.
    HWND t = KeyTarget();
    if (!t) return;
    s.Deliver(MSG{t, alt ? WM_SYSCHAR : WM_CHAR, unit, 1, 0, {}});
  }
}

void NativeBounds(HWND hwnd, const RECT& bounds) {
  if (!System::Exists()) return;
  Window* w = Live(hwnd);
  // Bounds that the window already has are ignored, which stops a change made from this side from
  // coming back as a new one.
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
  // Takes the same path as a close from the system menu, so the program can intercept either
  // message.
  if (Live(hwnd)) SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void CompositionStarted() {
  if (!System::Exists()) return;
  System& s = System::Get();
  HWND t = KeyTarget();
  // Remembered so that the end goes to the window that got the start, even if the focus has moved
  // since.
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
  // Capturing again for the same window sends nothing, but it turns an implicit capture into an
  // explicit one that survives the release of the buttons.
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
  // There is one tracking request for the whole program; a new one replaces the old.
  s.tracking = core::Tracking{tme->hwndTrack, tme->dwFlags & (TME_LEAVE | TME_NONCLIENT)};
  // Asked for while the pointer is already outside: the leave comes at once.
  HWND t = tme->hwndTrack;
  DWORD flags = s.tracking.flags;
  base::Dispatcher::Main().Post([t, flags] {
    if (!System::Exists()) return;
    System& sys = System::Get();
    // The request may have been replaced, cancelled or used up before this runs. Under a capture
    // the check waits for its end.
    if (sys.tracking.hwnd != t || sys.tracking.flags != flags || sys.capture) return;
    LRESULT hit = HTNOWHERE;
    HWND under = core::HitWindow(sys.cursor_pos, &hit);
    core::CheckLeave(under, hit);
  });
  return TRUE;
}

// Asked of the backend: the pointer may be over another program, which tells us nothing.
BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  *point = System::Get().backend().PointerPosition();
  return TRUE;
}

short GetKeyState(int vk) {
  System& s = System::Get();
  vk &= 0xFF;
  // The high bit is the key being down, which makes the result negative; the low bit is the
  // toggle.
  return static_cast<short>((s.key_down[vk] ? 0x8000 : 0) | (s.key_toggled[vk] ? 1 : 0));
}

HWND WindowFromPoint(POINT screen) {
  LRESULT hit = HTNOWHERE;
  return core::HitWindow(screen, &hit);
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
      // The handle is the identifier itself, with nothing to load or free. SetCursor turns it back
      // into the number, and an unknown identifier gives null.
      return reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(id));
  }
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  System& s = System::Get();
  HCURSOR prev = s.cursor;
  s.cursor = cursor;
  // The cursor is shown on the window that gets the mouse, so a capture comes before the hover
  // window.
  HWND under = s.capture ? s.capture : s.hover;
  s.backend().ShowCursor(under, static_cast<UINT>(reinterpret_cast<uintptr_t>(cursor)));
  return prev;
}

}  // namespace vt::win
