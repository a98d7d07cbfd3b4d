// End to end on the GTK backend, first without a window manager and then under openbox: a
// popup that must not take the activation, a menu-style popup closed by a click outside the
// program, a click through a transparent shadow pixel to another program's window, the
// pointer's place over another program, and keys after the focus went back to the root. Exits
// non-zero on the first failed check.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/win/gtk/gtk_backend.h"
#include "platform/win/window.h"
#include "x_session.h"

using namespace vt::win;
using namespace vt::win::e2e;

namespace {

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wparam;
};

// Every window here records what it gets and otherwise behaves as DefWindowProc does.
class Recorder {
 public:
  HWND Make(DWORD ex, DWORD style, RECT r, HWND owner, LRESULT mouse_activate = 0) {
    return CreateWindowEx(ex, u"e2e", style, r.left, r.top, r.Width(), r.Height(), owner,
                          [this, mouse_activate](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                            seen_.push_back(Seen{h, m, w});
                            if (m == WM_MOUSEACTIVATE && mouse_activate) return mouse_activate;
                            return DefWindowProc(h, m, w, l);
                          });
  }
  int Count(HWND h, UINT m, std::function<bool(WPARAM)> match = nullptr) const {
    int n = 0;
    for (const Seen& s : seen_) n += s.hwnd == h && s.msg == m && (!match || match(s.wparam));
    return n;
  }
  void Clear() { seen_.clear(); }

 private:
  std::vector<Seen> seen_;
};

void Click(Display* probe, int x, int y) {
  XTestFakeMotionEvent(probe, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(probe, 1, True, CurrentTime);
  XTestFakeButtonEvent(probe, 1, False, CurrentTime);
  XFlush(probe);
}

void Type(Display* probe, KeySym key) {
  XTestFakeKeyEvent(probe, XKeysymToKeycode(probe, key), True, CurrentTime);
  XTestFakeKeyEvent(probe, XKeysymToKeycode(probe, key), False, CurrentTime);
  XFlush(probe);
}

// Which X window has the keyboard: the window manager's active window, or the X focus.
Window NativeFocus(Display* probe) {
  Atom active = XInternAtom(probe, "_NET_ACTIVE_WINDOW", False);
  Atom type;
  int format;
  unsigned long n = 0, after;
  unsigned char* data = nullptr;
  XGetWindowProperty(probe, DefaultRootWindow(probe), active, 0, 1, False, XA_WINDOW, &type,
                     &format, &n, &after, &data);
  Window w = n == 1 ? *reinterpret_cast<Window*>(data) : 0;
  if (data) XFree(data);
  if (w) return w;
  int revert;
  XGetInputFocus(probe, &w, &revert);
  return w;
}

// Whether the window holding the keyboard is one of this program's.
bool OwnFocus(Display* probe) {
  Window w = NativeFocus(probe);
  if (!w || w == PointerRoot) return false;
  Atom pid_atom = XInternAtom(probe, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long n = 0, after;
  unsigned char* data = nullptr;
  XGetWindowProperty(probe, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after,
                     &data);
  bool own = n == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == getpid();
  if (data) XFree(data);
  return own;
}

// The top-level X window (a frame, under a window manager) that shows at a screen point.
Window TopWindowAt(Display* probe, int x, int y) {
  Window root = DefaultRootWindow(probe), child = None;
  int dx, dy;
  XTranslateCoordinates(probe, root, root, x, y, &dx, &dy, &child);
  return child;
}

// Gives what must not happen (the window manager moving the focus after a click) the time to
// happen before the check that it did not.
void Settle(int ms = 300) {
  PumpUntil([] { return false; }, ms);
}

POINT Centre(const RECT& r) {
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Whether some top-level X window shows at the centre of a window of ours.
bool OnScreen(Display* probe, HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  POINT c = Centre(r);
  return IsWindowVisible(h) && TopWindowAt(probe, c.x, c.y) != None;
}

RECT Placed(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

enum class NoActivate { kStyleAtCreation, kStyleLater, kMouseActivate };

// A click into a popup that must not activate leaves the owner active and its edit typing.
void NoActivatePopup(Display* probe, NoActivate how) {
  Recorder rec;
  HWND owner = rec.Make(0, WS_POPUP | WS_VISIBLE, RECT{40, 40, 300, 240}, nullptr);
  HWND edit = rec.Make(0, WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 30}, owner);
  SetFocus(edit);
  CHECK(PumpUntil([&] { return GetActiveWindow() == owner && OwnFocus(probe); }));
  Window focus_before = NativeFocus(probe);
  RECT place{340, 40, 440, 140};
  HWND popup = how == NoActivate::kStyleAtCreation
                   ? rec.Make(WS_EX_NOACTIVATE, WS_POPUP, place, owner)
                   : rec.Make(0, WS_POPUP, place, owner,
                              how == NoActivate::kMouseActivate ? MA_NOACTIVATE : 0);
  if (how == NoActivate::kStyleLater)
    SetWindowLong(popup, GWL_EXSTYLE, GetWindowLong(popup, GWL_EXSTYLE) | WS_EX_NOACTIVATE);
  ShowWindow(popup, SW_SHOWNOACTIVATE);
  CHECK(PumpUntil([&] { return OnScreen(probe, popup); }));
  RECT at = Placed(popup);
  Click(probe, at.left + 20, at.top + 20);
  CHECK(PumpUntil([&] { return rec.Count(popup, WM_LBUTTONUP) == 1; }));
  Settle();
  CHECK(GetActiveWindow() == owner);
  CHECK(GetFocus() == edit);
  CHECK(NativeFocus(probe) == focus_before);
  Type(probe, XK_x);
  CHECK(PumpUntil([&] { return rec.Count(edit, WM_CHAR, [](WPARAM c) { return c == 'x'; }); }));
  CHECK(rec.Count(popup, WM_ACTIVATE, [](WPARAM w) { return LOWORD(w) != WA_INACTIVE; }) == 0);
  DestroyWindow(owner);
}

// Whether another client can grab the pointer now: not while we hold it.
bool PointerGrabbedElsewhere(Display* probe, Window own) {
  int r = XGrabPointer(probe, own, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                       CurrentTime);
  if (r == GrabSuccess) XUngrabPointer(probe, CurrentTime);
  XSync(probe, False);
  return r == AlreadyGrabbed;
}

// A click outside the program ends a menu-style popup, with or without a window manager.
void MenuClosesOnOutsideClick(Display* probe, Window probe_window) {
  Recorder rec;
  HWND owner = rec.Make(0, WS_POPUP | WS_VISIBLE, RECT{40, 40, 300, 240}, nullptr);
  CHECK(PumpUntil([&] { return GetActiveWindow() == owner; }));
  HWND menu = rec.Make(WS_EX_TOPMOST, WS_POPUP | WS_VISIBLE, RECT{100, 100, 220, 200}, owner);
  CHECK(GetActiveWindow() == menu);
  CHECK(PumpUntil([&] { return PointerGrabbedElsewhere(probe, probe_window); }));
  rec.Clear();
  Click(probe, 600, 450);  // the bare screen
  CHECK(PumpUntil([&] {
    return rec.Count(menu, WM_ACTIVATE, [](WPARAM w) { return LOWORD(w) == WA_INACTIVE; }) == 1;
  }));
  CHECK(PumpUntil([&] { return rec.Count(owner, WM_ACTIVATEAPP, [](WPARAM w) { return !w; }); }));
  CHECK(GetForegroundWindow() == nullptr);
  CHECK(PumpUntil([&] { return !PointerGrabbedElsewhere(probe, probe_window); }));
  DestroyWindow(owner);
  CHECK(PumpUntil([&] { return TopWindowAt(probe, 90, 90) == None; }));
  // Back to the program for the next part.
  HWND next = rec.Make(0, WS_POPUP | WS_VISIBLE, RECT{40, 40, 140, 140}, nullptr);
  CHECK(PumpUntil([&] { return OnScreen(probe, next); }));
  RECT at = Placed(next);
  Click(probe, at.left + 50, at.top + 50);
  CHECK(PumpUntil([&] { return GetForegroundWindow() == next; }));
  DestroyWindow(next);
}

// A click on a fully transparent pixel of a layered window reaches the window beneath it,
// another program's; one on an opaque pixel is ours.
void ClickThroughShadow(Display* probe) {
  // An ordinary window of another program, where it asked to be.
  XSetWindowAttributes attrs{};
  attrs.event_mask = ButtonPressMask | StructureNotifyMask;
  Window under = XCreateWindow(probe, DefaultRootWindow(probe), 300, 250, 200, 150, 0,
                               CopyFromParent, InputOutput, CopyFromParent, CWEventMask, &attrs);
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = 300;
  hints.y = 250;
  hints.width = 200;
  hints.height = 150;
  XSetWMNormalHints(probe, under, &hints);
  XMapRaised(probe, under);
  XSync(probe, False);
  bool mapped = PumpUntil([&] {
    XWindowAttributes a;
    XGetWindowAttributes(probe, under, &a);
    return a.map_state == IsViewable;
  });
  CHECK(mapped);
  int ux = 0, uy = 0;
  Window child;
  XTranslateCoordinates(probe, under, DefaultRootWindow(probe), 0, 0, &ux, &uy, &child);
  Recorder rec;
  HWND h = rec.Make(WS_EX_LAYERED | WS_EX_TOPMOST, WS_POPUP,
                    RECT{ux + 20, uy + 20, ux + 120, uy + 120}, nullptr);
  vt::gdi::Surface image(100, 100);
  for (int y = 0; y < 100; ++y)
    for (int x = 50; x < 100; ++x) image.SetPixel(x, y, 0xFF0000FF);  // left half: shadow
  POINT dst{ux + 20, uy + 20}, src{0, 0};
  SIZE size{100, 100};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  CHECK(UpdateLayeredWindow(h, &dst, &size, &image, &src, 0, &blend, ULW_ALPHA));
  ShowWindow(h, SW_SHOWNOACTIVATE);
  CHECK(PumpUntil([&] {
    RECT r = Placed(h);
    return ScreenPixel(probe, r.left + 75, r.top + 50) == 0x0000FF;
  }));
  RECT r = Placed(h);
  // A window manager's frame takes the window's shape a moment after the window has it.
  int shadow_x = r.left + 20, opaque_x = r.left + 75, y = r.top + 50;
  CHECK(PumpUntil(
      [&] { return TopWindowAt(probe, shadow_x, y) != TopWindowAt(probe, opaque_x, y); }));
  Click(probe, r.left + 20, r.top + 50);
  bool through = PumpUntil([&] {
    while (XPending(probe)) {
      XEvent e;
      XNextEvent(probe, &e);
      if (e.type == ButtonPress && e.xbutton.window == under) return true;
    }
    return false;
  });
  CHECK(through);
  CHECK(rec.Count(h, WM_LBUTTONDOWN) == 0);
  Click(probe, r.left + 75, r.top + 50);
  CHECK(PumpUntil([&] { return rec.Count(h, WM_LBUTTONDOWN) == 1; }));
  DestroyWindow(h);
  XDestroyWindow(probe, under);
  XSync(probe, False);
}

// When the window holding the X focus goes and no window manager gives the focus on, X hands the
// keys to the window under the pointer: they reach the program, which is active again.
void KeysAfterTheFocusWentToTheRoot(Display* probe) {
  Recorder rec;
  HWND window = rec.Make(0, WS_POPUP | WS_VISIBLE, RECT{40, 40, 300, 240}, nullptr);
  SetFocus(window);
  CHECK(PumpUntil([&] { return GetActiveWindow() == window && OwnFocus(probe); }));
  XTestFakeMotionEvent(probe, -1, 150, 150, CurrentTime);
  XSetInputFocus(probe, DefaultRootWindow(probe), RevertToPointerRoot, CurrentTime);
  XSync(probe, False);
  // Whether the program counts as inactive now is GTK's word (without a window manager it
  // counts the pointer's window as focused); either way the keys must arrive.
  Settle();
  rec.Clear();
  Type(probe, XK_x);
  CHECK(PumpUntil([&] { return rec.Count(window, WM_CHAR, [](WPARAM c) { return c == 'x'; }); }));
  CHECK(GetActiveWindow() == window);
  DestroyWindow(window);
}

// The active window closes while the only other one is disabled (a form over its owner, say), so
// no window is active; the owner is enabled again. Keys typed with the pointer over it reach it.
void KeysAfterTheActiveWindowClosedOverADisabledOne(Display* probe) {
  Recorder rec;
  HWND owner = rec.Make(0, WS_POPUP | WS_VISIBLE, RECT{40, 40, 300, 240}, nullptr);
  HWND form = rec.Make(0, WS_POPUP | WS_VISIBLE, RECT{340, 40, 440, 140}, owner);
  SetActiveWindow(form);
  CHECK(PumpUntil([&] { return GetActiveWindow() == form && OwnFocus(probe); }));
  EnableWindow(owner, FALSE);
  XTestFakeMotionEvent(probe, -1, 150, 150, CurrentTime);
  XSync(probe, False);
  DestroyWindow(form);
  EnableWindow(owner, TRUE);
  Settle();
  rec.Clear();
  Type(probe, XK_x);
  CHECK(PumpUntil([&] { return rec.Count(owner, WM_CHAR, [](WPARAM c) { return c == 'x'; }); }));
  CHECK(GetActiveWindow() == owner);
  DestroyWindow(owner);
}

// Over another program, the pointer's place is still known, without any event of ours.
void CursorOverAnotherProgram(Display* probe) {
  XTestFakeMotionEvent(probe, -1, 613, 457, CurrentTime);
  XSync(probe, False);
  POINT p{};
  GetCursorPos(&p);
  CHECK(p.x == 613 && p.y == 457);
}

void Round(Display* probe, Window probe_window, const char* name) {
  int before = failures;
  for (NoActivate how :
       {NoActivate::kStyleAtCreation, NoActivate::kStyleLater, NoActivate::kMouseActivate})
    NoActivatePopup(probe, how);
  MenuClosesOnOutsideClick(probe, probe_window);
  ClickThroughShadow(probe);
  CursorOverAnotherProgram(probe);
  KeysAfterTheFocusWentToTheRoot(probe);
  KeysAfterTheActiveWindowClosedOverADisabledOne(probe);
  std::fprintf(stderr, "%s: %s\n", name, failures == before ? "passed" : "failed");
}

}  // namespace

int main() {
  XInitThreads();
  Xvfb xvfb;
  if (!xvfb.Start()) {
    std::fprintf(stderr, "could not start Xvfb\n");
    return 1;
  }
  if (!InstallGtkBackend()) {
    std::fprintf(stderr, "GTK could not open %s\n", xvfb.display().c_str());
    return 1;
  }
  Display* probe = XOpenDisplay(xvfb.display().c_str());
  if (!probe) return 1;
  Window probe_window = XCreateSimpleWindow(probe, DefaultRootWindow(probe), 0, 0, 1, 1, 0, 0, 0);
  Round(probe, probe_window, "without a window manager");
  {
    Openbox openbox;
    if (!openbox.Start(probe)) {
      std::fprintf(stderr, "could not start openbox\n");
      ++failures;
    } else {
      Round(probe, probe_window, "under openbox");
    }
    ShutdownWindowSystem();
  }
  XDestroyWindow(probe, probe_window);
  XCloseDisplay(probe);
  std::fprintf(stderr, failures ? "%d checks failed\n" : "all checks passed\n", failures.load());
  return failures ? 1 : 0;
}
