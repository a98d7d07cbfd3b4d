// Child windows: the parent tree, hit testing through it, and where the focus goes when a
// window that holds it goes away.
#include <algorithm>

#include "platform/win/core/system.h"
#include "platform/win/window.h"

namespace vt::win {

using core::Live;
using core::System;
using core::Window;

namespace core {
namespace {

bool InRegion(const Window& w, POINT screen) {
  return !w.region ||
         w.region->Contains(POINT{screen.x - w.window_rect.left, screen.y - w.window_rect.top});
}

// A layered window lets the pointer through where it pushed fully transparent pixels.
bool OpaqueAt(const Window& w, POINT screen) {
  if (!w.IsLayered()) return true;
  if (w.ex_style & WS_EX_TRANSPARENT) return false;
  if (!w.pushed && !w.attributes_set) return false;
  if (!w.pushed || !w.pushed_per_pixel) return true;
  const gdi::Surface& img = w.pushed_image;
  POINT local{screen.x - w.window_rect.left, screen.y - w.window_rect.top};
  if (local.x >= img.Width() || local.y >= img.Height()) return false;
  return (img.Pixel(local.x, local.y) >> 24) != 0;
}

// Children of `w` under the point, deepest and topmost first. A hidden or disabled child
// takes no mouse: its parent does.
void ChildrenAt(const Window& w, POINT p, std::vector<HWND>& out) {
  if (!w.client_rect.Contains(p)) return;
  for (HWND h : w.children) {
    Window* c = Live(h);
    if (!c || !c->visible || (c->style & WS_DISABLED) || !c->window_rect.Contains(p)) continue;
    if (!InRegion(*c, p)) continue;
    ChildrenAt(*c, p, out);
    out.push_back(h);
  }
}

}  // namespace

HWND TopLevelOf(HWND hwnd) {
  Window* w = System::Get().Find(hwnd);
  while (w && w->parent) {
    hwnd = w->parent;
    w = System::Get().Find(hwnd);
  }
  return w ? hwnd : nullptr;
}

bool IsWithin(HWND hwnd, HWND ancestor) {
  if (!ancestor) return false;
  for (Window* w = System::Get().Find(hwnd); w; w = System::Get().Find(w->parent))
    if (w->handle == ancestor) return true;
  return false;
}

bool Showing(const Window& w) {
  const Window* c = &w;
  while (c->parent) {
    if (!c->visible) return false;
    c = System::Get().Find(c->parent);
    if (!c) return false;
  }
  return c->Shown();
}

std::vector<HWND> WindowsAt(POINT p) {
  System& s = System::Get();
  std::vector<HWND> out;
  for (HWND h : s.z_order()) {
    Window* w = Live(h);
    if (!w || !w->Shown() || !w->window_rect.Contains(p)) continue;
    if (!InRegion(*w, p) || !OpaqueAt(*w, p)) continue;
    if (!(w->style & WS_DISABLED)) ChildrenAt(*w, p, out);
    out.push_back(h);
  }
  return out;
}

HWND HitWindow(POINT p, LRESULT* hit) {
  System& s = System::Get();
  *hit = HTNOWHERE;
  for (HWND h : WindowsAt(p)) {
    Window* w = Live(h);
    if (!w) continue;
    // A disabled window answers nothing, but it still stops the pointer.
    if (w->style & WS_DISABLED) return h;
    LRESULT r = s.Send(h, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
    if (r == HTTRANSPARENT || !Live(h)) continue;
    *hit = r;
    return h;
  }
  return nullptr;
}

void FocusLeaves(HWND hwnd) {
  System& s = System::Get();
  if (!s.focus || !IsWithin(s.focus, hwnd)) return;
  HWND top = TopLevelOf(hwnd);
  Window* t = Live(top);
  HWND next = (top != hwnd && s.active == top && t && !t->dying) ? top : nullptr;
  HWND from = s.focus;
  s.focus = next;
  if (Live(from)) s.Send(from, WM_KILLFOCUS, reinterpret_cast<WPARAM>(next), 0);
  if (next && s.focus == next && Live(next))
    s.Send(next, WM_SETFOCUS, reinterpret_cast<WPARAM>(from), 0);
}

}  // namespace core

HWND GetParent(HWND hwnd) {
  Window* w = Live(hwnd);
  if (!w) return nullptr;
  return w->parent ? w->parent : w->owner;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  Window* w = Live(hwnd);
  if (!w) return nullptr;
  if (flags == GA_PARENT) return w->parent;
  return core::TopLevelOf(hwnd);
}

BOOL IsChild(HWND parent, HWND hwnd) {
  return hwnd != parent && Live(hwnd) && core::IsWithin(hwnd, parent);
}

std::vector<HWND> GetChildWindows(HWND parent) {
  Window* w = Live(parent);
  return w ? w->children : std::vector<HWND>{};
}

}  // namespace vt::win
