// Activation of top-level windows, the keyboard focus, the application's own activation and
// the pointer grab of menu-style popups.
//
// The rules: the active window is changed before the old one hears WA_INACTIVE, so a window
// that hides or destroys itself from that handler is not deactivated a second time; a window
// whose destruction has begun is never activated again; a window with WS_EX_NOACTIVATE, or one
// whose WM_MOUSEACTIVATE refused the click, never takes the activation, and when the window
// manager gives it the native focus anyway the focus goes back to the active window.
#include "platform/win/core/system.h"
#include "platform/win/input_sink.h"
#include "platform/win/window.h"

namespace vt::win {

using core::Live;
using core::System;
using core::Window;

namespace core {
namespace {

void Deactivate(HWND old, HWND next) {
  System& s = System::Get();
  if (!Live(old)) return;
  s.Send(old, WM_NCACTIVATE, FALSE, 0);
  if (!Live(old)) return;
  s.Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old)), reinterpret_cast<LPARAM>(next));
}

// A menu-style popup: an owned, topmost popup window. While it is active, a press outside the
// program must end it even where no window manager takes the focus away.
bool MenuStyle(const Window& w) {
  return w.owner && (w.style & WS_POPUP) && (w.ex_style & WS_EX_TOPMOST);
}

void UpdateImeFor(HWND hwnd) {
  if (Window* w = Live(hwnd); w && w->composition_set) UpdateImeArea(*w);
}

}  // namespace

bool Activatable(const Window* w) {
  return w && !w->IsChild() && !w->dying && !(w->style & WS_DISABLED) && w->Shown() &&
         !(w->ex_style & WS_EX_NOACTIVATE);
}

void SendFocusChange(HWND from, HWND to) {
  System& s = System::Get();
  s.focus = to;
  if (Live(from)) s.Send(from, WM_KILLFOCUS, reinterpret_cast<WPARAM>(to), 0);
  if (Live(to) && s.focus == to) {
    s.Send(to, WM_SETFOCUS, reinterpret_cast<WPARAM>(from), 0);
    UpdateImeFor(s.focus);
  }
}

void Activate(HWND hwnd, WORD how) {
  System& s = System::Get();
  if (!Activatable(Live(hwnd))) return;
  if (!s.app_active) {
    s.app_last_active = hwnd;
    return;
  }
  HWND old = s.active;
  if (old != hwnd) {
    s.active = hwnd;
    Deactivate(old, hwnd);
    // The old window's handler may have moved the activation on, or taken this window away.
    if (s.active != hwnd || !Live(hwnd)) return;
    s.Raise(hwnd);
    s.backend().RaiseNative(hwnd);
    s.backend().FocusNative(hwnd);
    s.RaiseNativeAbove(hwnd);  // once for both, as each may raise the window on screen
    s.Send(hwnd, WM_NCACTIVATE, TRUE, 0);
    if (s.active == hwnd && Live(hwnd))
      s.Send(hwnd, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(hwnd)), reinterpret_cast<LPARAM>(old));
    UpdateGrab();
  }
  if (s.active == hwnd && Live(hwnd) && !IsWithin(s.focus, hwnd)) SendFocusChange(s.focus, hwnd);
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
  UpdateGrab();
}

void UpdateGrab() {
  System& s = System::Get();
  Window* a = Live(s.active);
  HWND want = (s.app_active && a && a->Shown() && MenuStyle(*a)) ? s.active : nullptr;
  if (want == s.grab) return;
  s.grab = want;
  s.backend().GrabPointer(want);
}

// Owned popups hide with their owner when it is minimised, and come back with it.
void HideOwnedPopups(HWND owner) {
  System& s = System::Get();
  for (HWND h : s.AllWindows()) {
    Window* o = Live(h);
    if (!o || o->owner != owner || !(o->style & WS_POPUP) || !o->visible) continue;
    s.Send(h, WM_SHOWWINDOW, FALSE, SW_PARENTCLOSING);
    if (!(o = Live(h))) continue;
    o->visible = false;
    o->style &= ~WS_VISIBLE;
    o->hidden_with_owner = true;
    s.backend().ShowNative(h, false, false);
    if (s.capture && IsWithin(s.capture, h)) CaptureLost(s.capture);
    if (s.active == h) ReactivateAfter(h);
  }
  UpdateGrab();
}

void ShowOwnedPopups(HWND owner) {
  System& s = System::Get();
  for (HWND h : s.AllWindows()) {
    Window* o = Live(h);
    if (!o || o->owner != owner || !o->hidden_with_owner) continue;
    o->hidden_with_owner = false;
    s.Send(h, WM_SHOWWINDOW, TRUE, SW_PARENTOPENING);
    if (!(o = Live(h))) continue;
    o->visible = true;
    o->style |= WS_VISIBLE;
    s.Raise(h);
    s.backend().ShowNative(h, true, false);
    PresentWindow(*o);
  }
}

}  // namespace core

namespace input {

void AppActivation(bool active, HWND window) {
  if (!System::Exists()) return;
  System& s = System::Get();
  if (active == s.app_active) {
    // Among the program's own windows the layer alone decides which is active (a click
    // reaches it through WM_MOUSEACTIVATE, which may refuse): native focus that the window
    // manager moves to another of them goes back to the active window. Where none is (the
    // active one closed while no other could take the activation), the window that has the
    // native keyboard takes it.
    if (active && Live(window) && window != s.active && Live(s.active)) s.FocusNative(s.active);
    if (active && !Live(s.active) && core::Activatable(Live(window)))
      core::Activate(window, WA_ACTIVE);
    return;
  }
  if (!active) {
    HWND old = s.active;
    s.app_last_active = old;
    s.active = nullptr;
    s.app_active = false;
    core::UpdateGrab();
    core::Deactivate(old, nullptr);
    if (s.focus) core::SendFocusChange(s.focus, nullptr);
    std::vector<HWND> tops = s.z_order();
    for (HWND h : tops)
      if (Live(h)) s.Send(h, WM_ACTIVATEAPP, FALSE, 0);
    return;
  }
  s.app_active = true;
  std::vector<HWND> tops = s.z_order();
  for (HWND h : tops)
    if (Live(h)) s.Send(h, WM_ACTIVATEAPP, TRUE, 0);
  HWND target = core::Activatable(Live(window)) && s.refused_activation != window
                    ? window
                    : s.app_last_active;
  if (Live(target)) core::Activate(target, WA_ACTIVE);
  if (target != window && Live(s.active)) s.FocusNative(s.active);
}

}  // namespace input

HWND SetFocus(HWND hwnd) {
  System& s = System::Get();
  HWND prev = s.focus;
  if (!hwnd) {
    if (prev) core::SendFocusChange(prev, nullptr);
    return prev;
  }
  Window* w = Live(hwnd);
  // A window whose destruction has begun takes the focus no more.
  if (!w || w->dying || (w->style & WS_DISABLED)) return nullptr;
  HWND top = core::TopLevelOf(hwnd);
  if (s.active != top && core::Activatable(Live(top))) core::Activate(top, WA_ACTIVE);
  if (s.focus != hwnd && Live(hwnd)) core::SendFocusChange(s.focus, hwnd);
  return prev;
}

HWND GetFocus() {
  return System::Get().focus;
}

HWND SetActiveWindow(HWND hwnd) {
  HWND prev = System::Get().active;
  core::Activate(core::TopLevelOf(hwnd), WA_ACTIVE);
  return prev;
}

HWND GetActiveWindow() {
  return System::Get().active;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (!Live(hwnd)) return FALSE;
  System& s = System::Get();
  HWND top = core::TopLevelOf(hwnd);
  if (!s.app_active) input::AppActivation(true, top);
  core::Activate(top, WA_ACTIVE);
  return TRUE;
}

HWND GetForegroundWindow() {
  System& s = System::Get();
  return s.app_active ? s.active : nullptr;
}

}  // namespace vt::win
