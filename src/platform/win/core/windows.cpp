// Creating, destroying, showing, placing and styling top-level windows.
#include <algorithm>

#include "platform/win/core/system.h"
#include "platform/win/window.h"

namespace vt::win {

using core::Live;
using core::System;
using core::Window;

namespace {

// Negative sizes become empty rather than inverted: Bounds(10, 20, -5, 30) is left 10, top 20,
// right 10, bottom 50. RecalcFrame relies on this, as its clamps need left <= right and top <=
// bottom.
RECT Bounds(int x, int y, int w, int h) {
  return RECT{x, y, x + std::max(w, 0), y + std::max(h, 0)};
}

// Builds the backend's picture of a window from its current state. CreateWindowEx uses it for the
// native window, and SetWindowLongPtr takes one before a style change for TellBackend to compare
// with.
NativeWindowInfo InfoFor(const Window& w) {
  NativeWindowInfo info;
  info.bounds = w.window_rect;
  info.title = base::ToUtf8(w.text);
  info.owner = w.owner;
  info.popup = (w.style & WS_POPUP) != 0;
  info.no_activate = (w.ex_style & WS_EX_NOACTIVATE) != 0;
  info.topmost = (w.ex_style & WS_EX_TOPMOST) != 0;
  info.tool = (w.ex_style & WS_EX_TOOLWINDOW) != 0;
  info.transparent = w.IsLayered() && (w.ex_style & WS_EX_TRANSPARENT);
  return info;
}

// Says nothing of visibility: ShowNow asks after making the window visible, and SetWindowPos tests
// Shown itself.
bool CanActivate(const Window& w) {
  return !w.IsChild() && !w.dying && !(w.ex_style & WS_EX_NOACTIVATE) && !(w.style & WS_DISABLED);
}

// A child has no picture of its own: its top-level window repaints the place it covers.
void InvalidateChildArea(const Window& w) {
  HWND top = core::TopLevelOf(w.handle);
  Window* t = Live(top);
  if (!t || top == w.handle) return;
  // Both rectangles are in screen coordinates, so subtracting the top-level client origin gives
  // the client coordinates InvalidateRect takes.
  RECT r = w.window_rect.Offset(-t->client_rect.left, -t->client_rect.top);
  InvalidateRect(top, &r, TRUE);
}

void ShowChild(HWND hwnd, Window* w, bool visible) {
  System& s = System::Get();
  s.Send(hwnd, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
  // The WM_SHOWWINDOW handler may have destroyed the child, so the pointer is looked up afresh
  // before use. The same pattern follows the other sends in these functions.
  if (!(w = Live(hwnd))) return;
  w->visible = visible;
  w->style = visible ? (w->style | WS_VISIBLE) : (w->style & ~WS_VISIBLE);
  InvalidateChildArea(*w);
  if (visible) return;
  // A hidden child, or anything inside it, must not go on holding the mouse or the keyboard focus.
  if (s.capture && core::IsWithin(s.capture, hwnd)) core::CaptureLost(s.capture);
  core::FocusLeaves(hwnd);
}

// Shows a window, telling it first by WM_SHOWWINDOW, and then activates it if asked. A window that
// is already visible skips the showing but can still be activated; a child is never activated
// here.
void ShowNow(HWND hwnd, Window* w, bool activate) {
  System& s = System::Get();
  if (w->IsChild()) {
    if (!w->visible) ShowChild(hwnd, w, true);
    return;
  }
  w->hidden_with_owner = false;
  if (!w->visible) {
    s.Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
    if (!(w = Live(hwnd))) return;
    w->visible = true;
    w->style |= WS_VISIBLE;
    if (w->Paints()) InvalidateRect(hwnd, nullptr, TRUE);
    w->needs_ncpaint = true;
    // The backend learns whether activation is wanted as it maps the window; the logical
    // activation follows at the end, once the window is visible and presented.
    s.backend().ShowNative(hwnd, true, activate && CanActivate(*w));
    // Mapping puts the window on top of the screen, so the shown windows above it in the z-order
    // have to be raised again.
    s.RaiseNativeAbove(hwnd);
    core::PresentWindow(*w);
  }
  if (activate && CanActivate(*w)) core::Activate(hwnd, WA_ACTIVE);
}

void HideNow(HWND hwnd, Window* w) {
  System& s = System::Get();
  if (w->IsChild()) {
    ShowChild(hwnd, w, false);
    return;
  }
  w->hidden_with_owner = false;
  s.Send(hwnd, WM_SHOWWINDOW, FALSE, 0);
  if (!(w = Live(hwnd))) return;
  w->visible = false;
  w->style &= ~WS_VISIBLE;
  s.backend().ShowNative(hwnd, false, false);
  if (s.capture && core::IsWithin(s.capture, hwnd)) core::CaptureLost(s.capture);
  // Runs after visible is cleared, so the window being hidden no longer counts as shown when
  // activation moves on.
  if (s.active == hwnd) core::ReactivateAfter(hwnd);
  core::UpdateGrab();
}

// Where a child's rectangle lies on the screen, from a place in its parent's client area.
RECT ChildToScreen(const Window& parent, RECT r) {
  return r.Offset(parent.client_rect.left, parent.client_rect.top);
}

}  // namespace

// Registers the window, creates its native counterpart if it is top-level, then sends WM_NCCREATE,
// works out the client area and sends WM_CREATE, and at last maximises and shows it as the style
// asks. The owner argument is the parent for WS_CHILD and the owner otherwise. Returns null when a
// child has no live parent, when WM_NCCREATE answers 0, when WM_CREATE answers -1, or when a
// handler destroys the window on the way.
HWND CreateWindowEx(DWORD ex_style, base::StringView title, DWORD style, int x, int y, int width,
                    int height, HWND owner, WNDPROC proc, void* create_param, UINT class_style) {
  System& s = System::Get();
  Window* parent = nullptr;
  if (style & WS_CHILD) {
    parent = Live(owner);
    if (!parent) return nullptr;  // a child needs a live parent, as on Windows
  }
  auto w = std::make_unique<Window>();
  HWND h = s.NewHandle();
  w->handle = h;
  // An overlapped top-level window always has a caption, as on Windows.
  if (!(style & (WS_POPUP | WS_CHILD))) style |= WS_CAPTION | WS_CLIPSIBLINGS;
  bool visible = style & WS_VISIBLE;
  // The state bits stay out of the stored style, because ShowNow does its work only for a window
  // not yet visible, and maximising goes through SystemCommand. With WS_VISIBLE already stored as
  // shown, the window would never be mapped.
  w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
  w->ex_style = ex_style;
  w->class_style = class_style;
  w->proc = std::make_shared<const WNDPROC>(std::move(proc));
  RECT bounds = Bounds(x, y, width, height);
  if (parent) {
    w->parent = owner;
    bounds = ChildToScreen(*parent, bounds);
  } else {
    // A stale owner handle is dropped rather than failing the creation, unlike a stale parent.
    w->owner = Live(owner) ? owner : nullptr;
  }
  w->text = base::String(title);
  w->window_rect = w->client_rect = w->normal_rect = bounds;
  w->class_cursor = LoadCursor(nullptr, IDC_ARROW);
  Window* raw = w.get();
  // Registration must come before any message, since Send finds its target in the map. The raw
  // pointer stays good after the move because the Window itself is not relocated.
  s.Register(std::move(w));
  if (!parent) s.backend().CreateNative(h, InfoFor(*raw));

  CREATESTRUCTW cs;
  cs.lpCreateParams = create_param;
  cs.hwndParent = parent ? raw->parent : raw->owner;
  cs.x = x;
  cs.y = y;
  cs.cx = width;
  cs.cy = height;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = raw->text.c_str();
  cs.dwExStyle = ex_style;
  if (!s.Send(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(h);
    return nullptr;
  }
  if (!(raw = Live(h))) return nullptr;
  // Done before WM_CREATE, so that the handler already sees the client area its procedure asked
  // for.
  core::RecalcFrame(*raw, raw->window_rect);
  if (s.Send(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  if (!(raw = Live(h))) return nullptr;
  if (style & WS_MAXIMIZE) core::SystemCommand(h, SC_MAXIMIZE, 0);
  if (visible && (raw = Live(h))) ShowNow(h, raw, true);
  return Live(h) ? h : nullptr;
}

// Takes down owned windows first, then children, then the window itself, moving capture, focus and
// activation away while it is still live. Handlers run at many of these steps and may destroy the
// window themselves; each Live check that then fails returns TRUE, as the work is done.
BOOL DestroyWindow(HWND hwnd) {
  Window* w = Live(hwnd);
  if (!w) return FALSE;
  System& s = System::Get();
  // From here on the window is never activated again; it may still be deactivated, once.
  w->dying = true;
  // Walks a copy of the handles, since each nested DestroyWindow removes entries from the window
  // map.
  for (HWND other : s.AllWindows()) {
    Window* o = Live(other);
    if (o && o->owner == hwnd) DestroyWindow(other);
  }
  if (!(w = Live(hwnd))) return TRUE;
  // Copied because Retire erases each child from this very list.
  std::vector<HWND> children = w->children;
  for (HWND child : children) DestroyWindow(child);
  if (!(w = Live(hwnd))) return TRUE;
  if (w->visible) {
    w->visible = false;
    if (w->IsChild())
      InvalidateChildArea(*w);
    else
      s.backend().ShowNative(hwnd, false, false);
  }
  if (s.capture && core::IsWithin(s.capture, hwnd)) core::CaptureLost(s.capture);
  if (!(w = Live(hwnd))) return TRUE;
  core::FocusLeaves(hwnd);
  if (s.active == hwnd) core::ReactivateAfter(hwnd);
  if (!(w = Live(hwnd))) return TRUE;
  // From here Live answers null for the window, so a nested DestroyWindow returns FALSE and the
  // window stays registered until Retire below. Send looks it up with Find instead, which is why
  // WM_DESTROY and WM_NCDESTROY still arrive.
  w->destroying = true;
  if (s.grab == hwnd) core::UpdateGrab();
  core::KillWindowTimers(hwnd);
  // A modal frame for this window loses its handle, so it is not left naming a window that is
  // gone.
  for (core::ModalFrame* f : s.modal_stack)
    if (f->hwnd == hwnd) f->hwnd = nullptr;
  s.Send(hwnd, WM_DESTROY, 0, 0);
  s.Send(hwnd, WM_NCDESTROY, 0, 0);
  // Repeated because the two handlers above have run since the first time.
  core::KillWindowTimers(hwnd);
  core::ForgetInput(hwnd);
  if (!w->IsChild()) s.backend().DestroyNative(hwnd);
  // Comes last: after it Find no longer knows the handle, and the memory goes once no call is in
  // progress.
  s.Retire(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  return Live(hwnd) != nullptr;
}

// Puts a new shared function in place rather than assigning to the old one, so a Send already
// running keeps its own. The returned copy can be chained with CallWindowProc, which takes an
// empty one as DefWindowProc.
WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc) {
  Window* w = Live(hwnd);
  if (!w) return nullptr;
  WNDPROC old = w->proc ? *w->proc : WNDPROC();
  w->proc = std::make_shared<const WNDPROC>(std::move(proc));
  return old;
}

LRESULT CallWindowProc(const WNDPROC& proc, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (proc) return proc(hwnd, msg, wparam, lparam);
  return DefWindowProc(hwnd, msg, wparam, lparam);
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  Window* w = Live(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE:
      // The cast to LONG makes a style with the top bit, WS_POPUP, come back negative;
      // SetWindowLongPtr casts it to DWORD again before using it.
      return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
      return static_cast<LONG>(w->ex_style);
    case GWLP_USERDATA:
      return w->user_data;
    case GWLP_ID:
      return w->id;
  }
  return 0;
}

namespace {
// Stores the new extended style and, when WS_EX_LAYERED flips either way, throws away the layered
// output, which belongs to the mode being left.
void ChangeExStyle(HWND hwnd, Window* w, DWORD value) {
  bool was_layered = w->IsLayered();
  w->ex_style = value;
  if (was_layered == w->IsLayered()) return;
  // A window that turns layered shows nothing until it is pushed or given an alpha; one that
  // stops being layered paints itself again.
  w->pushed = false;
  w->attributes_set = false;
  w->pushed_image = gdi::Surface();
  // The shapes were computed from the pushed image and must go with it.
  w->pushed_shapes.reset();
  if (!w->IsLayered()) {
    InvalidateRect(hwnd, nullptr, TRUE);
    w->needs_ncpaint = true;
  }
  core::PresentWindow(*w);
}

// What the backend must hear of a style change: everything NativeWindowInfo carries.
void TellBackend(HWND hwnd, const NativeWindowInfo& before) {
  System& s = System::Get();
  Window* w = Live(hwnd);
  if (!w || w->IsChild()) return;
  NativeWindowInfo now = InfoFor(*w);
  if (now.popup == before.popup && now.no_activate == before.no_activate &&
      now.topmost == before.topmost && now.tool == before.tool &&
      now.transparent == before.transparent)
    return;
  // Raise reads WS_EX_TOPMOST from the window, already updated by now, and moves it into or out of
  // the topmost group.
  if (now.topmost != before.topmost) s.Raise(hwnd);
  s.backend().RestyleNative(hwnd, now);
  core::UpdateGrab();
}
}  // namespace

// Returns the previous value, or 0 for a dead window or an unknown index. User data and id are
// simply stored; the two styles go through WM_STYLECHANGING, the change itself, the backend and
// WM_STYLECHANGED.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  Window* w = Live(hwnd);
  if (!w) return 0;
  System& s = System::Get();
  LONG_PTR old = GetWindowLongPtr(hwnd, index);
  if (index == GWLP_USERDATA) {
    w->user_data = value;
    return old;
  }
  if (index == GWLP_ID) {
    w->id = value;
    return old;
  }
  if (index != GWL_STYLE && index != GWL_EXSTYLE) return 0;
  struct {
    DWORD old_style, new_style;
  } change{static_cast<DWORD>(old), static_cast<DWORD>(value)};
  // The handler gets a pointer to the pair and may edit new_style; the edited value is the one
  // applied below.
  s.Send(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
  if (!(w = Live(hwnd))) return old;
  // Taken after the handler, so that whatever it changed by its own calls is not reported to the
  // backend a second time.
  NativeWindowInfo before = InfoFor(*w);
  if (index == GWL_STYLE) {
    // Visibility, the minimised and maximised states and being a child change only through
    // their own calls.
    const DWORD kept = WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE | WS_CHILD;
    // A visible popup set to WS_CAPTION alone ends as WS_VISIBLE | WS_CAPTION: the kept bits come
    // from the old style, the rest from the new.
    w->style = (change.new_style & ~kept) | (w->style & kept);
  } else {
    ChangeExStyle(hwnd, w, change.new_style);
  }
  TellBackend(hwnd, before);
  if (!Live(hwnd)) return old;
  s.Send(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
  return old;
}

HWND GetWindowOwner(HWND hwnd) {
  Window* w = Live(hwnd);
  return w ? w->owner : nullptr;
}

base::String GetWindowText(HWND hwnd) {
  Window* w = Live(hwnd);
  return w ? w->text : base::String();
}

BOOL SetWindowText(HWND hwnd, base::StringView text) {
  // The message carries a bare pointer with no length, and a view need not end in a zero, so an
  // owned string is passed.
  base::String copy(text);
  return static_cast<BOOL>(
      SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(copy.c_str())));
}

// Turns each command into showing, hiding and state changes. The result is whether the window was
// visible before, not whether the call worked.
BOOL ShowWindow(HWND hwnd, int cmd) {
  Window* w = Live(hwnd);
  if (!w) return FALSE;
  BOOL was_visible = w->visible;
  switch (cmd) {
    case SW_HIDE:
      // Hidden while its minimised owner keeps it hidden: it stays hidden after the owner.
      w->hidden_with_owner = false;
      if (w->visible) HideNow(hwnd, w);
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      // A hidden window is first shown without activation, then minimised.
      if (!w->visible) ShowNow(hwnd, w, false);
      if (Live(hwnd)) core::SystemCommand(hwnd, SC_MINIMIZE, 0);
      break;
    case SW_SHOWMAXIMIZED:
      // The state changes before the window is shown, so a hidden one first appears in its
      // maximised place.
      core::SystemCommand(hwnd, SC_MAXIMIZE, 0);
      if ((w = Live(hwnd))) ShowNow(hwnd, w, true);
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) core::SystemCommand(hwnd, SC_RESTORE, 0);
      if ((w = Live(hwnd))) ShowNow(hwnd, w, true);
      break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
      ShowNow(hwnd, w, false);
      break;
    default:
      ShowNow(hwnd, w, true);
      break;
  }
  return was_visible;
}

BOOL IsWindowVisible(HWND hwnd) {
  Window* w = Live(hwnd);
  return w && w->visible;
}

BOOL IsIconic(HWND hwnd) {
  Window* w = Live(hwnd);
  return w && (w->style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND hwnd) {
  Window* w = Live(hwnd);
  return w && (w->style & WS_MAXIMIZE);
}

// Returns whether the window was disabled before the call, and does nothing more if it is already
// in the state asked for. Disabling also takes away the mouse capture and the focus.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = Live(hwnd);
  if (!w) return FALSE;
  BOOL was_disabled = (w->style & WS_DISABLED) != 0;
  if (was_disabled == !enable) return was_disabled;
  System& s = System::Get();
  if (enable) {
    w->style &= ~WS_DISABLED;
  } else {
    w->style |= WS_DISABLED;
    if (s.capture && core::IsWithin(s.capture, hwnd)) core::CaptureLost(s.capture);
    if (s.focus == hwnd && !w->IsChild()) {
      // Cleared before the message, so the handler already finds that nobody has the focus. In the
      // other branch FocusLeaves can hand a child's focus to its active top-level window.
      s.focus = nullptr;
      s.Send(hwnd, WM_KILLFOCUS, 0, 0);
    } else {
      core::FocusLeaves(hwnd);
    }
  }
  s.Send(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return was_disabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = Live(hwnd);
  return w && !(w->style & WS_DISABLED);
}

namespace {
// A child moves among its siblings; top-level windows move in the z-order and on screen.
void ChangeZOrder(HWND hwnd, Window* w, HWND insert_after) {
  System& s = System::Get();
  if (Window* p = w->IsChild() ? Live(w->parent) : nullptr) {
    std::erase(p->children, hwnd);
    if (insert_after == HWND_BOTTOM)
      p->children.push_back(hwnd);
    else
      p->children.insert(p->children.begin(), hwnd);
    InvalidateChildArea(*w);
    return;
  }
  if (insert_after == HWND_TOPMOST || insert_after == HWND_NOTOPMOST) {
    bool topmost = insert_after == HWND_TOPMOST;
    // Must precede Raise, which picks the position from this bit.
    w->ex_style = topmost ? (w->ex_style | WS_EX_TOPMOST) : (w->ex_style & ~WS_EX_TOPMOST);
    s.backend().SetTopmost(hwnd, topmost);
    s.Raise(hwnd);
  } else if (insert_after == HWND_BOTTOM) {
    std::erase(s.z_order(), hwnd);
    s.z_order().push_back(hwnd);
  } else {
    s.Raise(hwnd);
  }
  // Serves the bottom case too: with A, B and this window last, all shown, the native order of
  // raising is this window, B, A, which leaves it lowest.
  s.RaiseNative(hwnd);
}
}  // namespace

// Applies z-order, then bounds, then visibility and activation. Hiding wins if both show and hide
// are asked for. Without SWP_NOACTIVATE a window already shown is activated even if only its place
// changed. Once the window is found the result is TRUE, even if a handler destroys it.
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  Window* w = Live(hwnd);
  if (!w) return FALSE;
  if (!(flags & SWP_NOZORDER)) ChangeZOrder(hwnd, w, insert_after);
  // A child's place is given in its parent's client coordinates.
  POINT origin{0, 0};
  if (Window* p = w->IsChild() ? Live(w->parent) : nullptr)
    origin = POINT{p->client_rect.left, p->client_rect.top};
  RECT r = w->window_rect;
  // With the parent's client area at 100, 50 on the screen, a child placed at 5, 7 goes to 105,
  // 57. The old size is kept here, and the next line replaces it if wanted.
  if (!(flags & SWP_NOMOVE)) r = Bounds(origin.x + x, origin.y + y, r.Width(), r.Height());
  if (!(flags & SWP_NOSIZE)) r = Bounds(r.left, r.top, cx, cy);
  core::ApplyBounds(hwnd, r, flags);
  if (!(w = Live(hwnd))) return TRUE;
  if (flags & SWP_HIDEWINDOW) {
    w->hidden_with_owner = false;
    if (w->visible) HideNow(hwnd, w);
  } else if (flags & SWP_SHOWWINDOW) {
    ShowNow(hwnd, w, !(flags & SWP_NOACTIVATE));
  } else if (!(flags & SWP_NOACTIVATE) && w->Shown() && CanActivate(*w)) {
    core::Activate(hwnd, WA_ACTIVE);
  }
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Since SWP_NOACTIVATE is not given, a shown window that can be activated is activated as well as
// raised.
BOOL BringWindowToTop(HWND hwnd) {
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  Window* w = Live(hwnd);
  if (!w || !rect) return FALSE;
  *rect = w->window_rect;
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  Window* w = Live(hwnd);
  if (!w || !rect) return FALSE;
  *rect = RECT{0, 0, w->client_rect.Width(), w->client_rect.Height()};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  Window* w = Live(hwnd);
  if (!w || !point) return FALSE;
  point->x += w->client_rect.left;
  point->y += w->client_rect.top;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  Window* w = Live(hwnd);
  if (!w || !point) return FALSE;
  point->x -= w->client_rect.left;
  point->y -= w->client_rect.top;
  return TRUE;
}

// Returns a copy, topmost first, so the caller may create or destroy windows while walking it.
// Hidden windows are included and children are not.
std::vector<HWND> EnumWindows() {
  return System::Get().z_order();
}

namespace core {

// Asks the window by WM_NCCALCSIZE how much of its rectangle is client area. The first rectangle
// goes in as the window's and comes back as the client's, so a procedure that leaves it alone gets
// a client area as large as the window.
void RecalcFrame(Window& w, const RECT& window_rect) {
  NCCALCSIZE_PARAMS p;
  p.rgrc[0] = p.rgrc[1] = window_rect;
  p.rgrc[2] = w.client_rect;
  HWND h = w.handle;
  System::Get().Send(h, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
  Window* live = Live(h);
  if (!live) return;
  // A client rectangle outside the window, or turned inside out, is cut back to fit.
  RECT c = p.rgrc[0];
  c.left = std::clamp(c.left, window_rect.left, window_rect.right);
  c.top = std::clamp(c.top, window_rect.top, window_rect.bottom);
  // Right is held to the left already clamped: in a window from 0 to 100, a client from 120 to 90
  // becomes 100 to 100, empty but not inverted.
  c.right = std::clamp(c.right, c.left, window_rect.right);
  c.bottom = std::clamp(c.bottom, c.top, window_rect.bottom);
  live->client_rect = c;
}

namespace {
// Children keep their place in their parent's client area when it moves on the screen.
void OffsetChildren(const Window& w, int dx, int dy) {
  for (HWND h : w.children) {
    // Uses Find rather than Live, so a child in the midst of being destroyed moves along too.
    Window* c = System::Get().Find(h);
    if (!c) continue;
    c->window_rect = c->window_rect.Offset(dx, dy);
    c->client_rect = c->client_rect.Offset(dx, dy);
    c->normal_rect = c->normal_rect.Offset(dx, dy);
    OffsetChildren(*c, dx, dy);
  }
}

POINT ParentOrigin(const Window& w) {
  Window* p = w.IsChild() ? Live(w.parent) : nullptr;
  return p ? POINT{p->client_rect.left, p->client_rect.top} : POINT{0, 0};
}
}  // namespace

// Moves and sizes a window to a screen rectangle: WM_WINDOWPOSCHANGING may alter it, then the
// window, client and child rectangles, the native window and the painting follow, and
// WM_WINDOWPOSCHANGED ends it. When nothing changes and no SWP_FRAMECHANGED is given, it stops
// after the first message.
void ApplyBounds(HWND hwnd, const RECT& bounds, UINT swp_flags) {
  System& s = System::Get();
  Window* w = Live(hwnd);
  if (!w) return;
  // WINDOWPOS holds a child's place in its parent's client coordinates.
  const POINT origin = ParentOrigin(*w);
  WINDOWPOS pos;
  pos.hwnd = hwnd;
  pos.x = bounds.left - origin.x;
  pos.y = bounds.top - origin.y;
  pos.cx = bounds.Width();
  pos.cy = bounds.Height();
  pos.flags = swp_flags;
  s.Send(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  if (!(w = Live(hwnd))) return;
  // Read back from pos, because the handler may have changed the place or size.
  RECT r = Bounds(pos.x + origin.x, pos.y + origin.y, pos.cx, pos.cy);
  RECT old = w->window_rect;
  RECT old_client = w->client_rect;
  bool moved = r.left != old.left || r.top != old.top;
  bool sized = r.Width() != old.Width() || r.Height() != old.Height();
  if (!moved && !sized && !(swp_flags & SWP_FRAMECHANGED)) return;
  // Marks the place the child leaves; the place it comes to is marked further down, after the
  // rectangles change.
  if (w->IsChild()) InvalidateChildArea(*w);
  w->window_rect = r;
  // Skipped while maximised or minimised, so the bounds to restore are not overwritten by those of
  // the state.
  if (!(w->style & WS_MAXIMIZE) && !(w->style & WS_MINIMIZE)) w->normal_rect = r;
  if (sized || (swp_flags & SWP_FRAMECHANGED)) {
    RecalcFrame(*w, r);
  } else {
    // A plain move shifts the client area with the window and sends no WM_NCCALCSIZE.
    w->client_rect = w->client_rect.Offset(r.left - old.left, r.top - old.top);
  }
  if (!(w = Live(hwnd))) return;
  // Children follow the client area, not the window: if a new frame shifts the client's left from
  // 0 to 8, a child at 20 goes to 28 though the window stayed put.
  OffsetChildren(*w, w->client_rect.left - old_client.left, w->client_rect.top - old_client.top);
  if (w->IsChild())
    InvalidateChildArea(*w);
  else if (!(swp_flags & kFromNative))
    s.backend().MoveNative(hwnd, r);
  if (sized || (swp_flags & SWP_FRAMECHANGED)) {
    w->needs_ncpaint = true;
    if (w->Paints()) InvalidateRect(hwnd, nullptr, TRUE);
  }
  // As on Windows, WM_MOVE and WM_SIZE follow the client area, which a frame change moves
  // and sizes without the window moving or sizing.
  const RECT& c = w->client_rect;
  bool client_moved = c.left != old_client.left || c.top != old_client.top;
  bool client_sized = c.Width() != old_client.Width() || c.Height() != old_client.Height();
  // kFromNative is private and is stripped before the program sees the flags. The move and size
  // bits tell what really happened, after any change the first handler made.
  pos.flags = (swp_flags & ~kFromNative) | (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE) |
              (client_moved ? 0 : kNoClientMove) | (client_sized ? 0 : kNoClientSize);
  s.Send(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

}  // namespace core
}  // namespace vt::win
