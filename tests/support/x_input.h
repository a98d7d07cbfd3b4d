// What end-to-end tests do as a user at an X screen: find a window by its title, press keys,
// move the pointer and click through XTest, and read back what the screen shows (one pixel:
// xvfb.h's ScreenPixel). Include it after every other header: X11's macros would break them.
//
// The input helpers return once the X server has taken the input, not once the program has
// acted on it: a step that needs what an earlier one caused waits for it (the window mapped,
// the window holding the keyboard focus, the pixels drawn), never for a fixed time.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "support/wait.h"

namespace vt::test {

struct WindowGeometry {
  bool found = false;
  int x = 0, y = 0, width = 0, height = 0;
  Window window = None;
};

inline bool SamePlace(const WindowGeometry& a, const WindowGeometry& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The viewable window titled `name` anywhere under `w`, in root coordinates, that is not
// `other` (the same window when `other` names one, else one standing at its place and size);
// the topmost first.
inline WindowGeometry FindNamedWindow(Display* d, Window w, const char* name,
                                      const WindowGeometry& other = {}) {
  char* title = nullptr;
  WindowGeometry g;
  XWindowAttributes a;
  if (XFetchName(d, w, &title) && title && std::string(title) == name && XGetWindowAttributes(d, w, &a) &&
      a.map_state == IsViewable) {
    Window child;
    int x = 0, y = 0;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    g = WindowGeometry{true, x, y, a.width, a.height, w};
    if (other.window != None ? w == other.window : other.found && SamePlace(g, other)) g = {};
  }
  if (title) XFree(title);
  if (g.found) return g;
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return g;
  for (unsigned i = n; i-- > 0 && !g.found;) g = FindNamedWindow(d, kids[i], name, other);
  if (kids) XFree(kids);
  return g;
}

// The window titled `name` once it is on screen wider than `min_width` and higher than
// `min_height`; not found after `timeout_ms`.
// A window of the same title that is `other` (see FindNamedWindow) is not the one waited for.
inline WindowGeometry WaitForNamedWindow(Display* d, const char* name, int min_width = 0,
                                         int min_height = 0, int timeout_ms = 10000,
                                         const WindowGeometry& other = {}) {
  WindowGeometry g;
  const bool shown = WaitUntil(
      [&] {
        g = FindNamedWindow(d, DefaultRootWindow(d), name, other);
        return g.found && g.width > min_width && g.height > min_height;
      },
      timeout_ms, 50);
  return shown ? g : WindowGeometry{};
}

// Whether no viewable window titled `name` is left after at most `timeout_ms`.
inline bool WaitForNoNamedWindow(Display* d, const char* name, int timeout_ms = 20000) {
  return WaitUntil([&] { return !FindNamedWindow(d, DefaultRootWindow(d), name).found; },
                   timeout_ms, 50);
}

// Whether `w` or a window inside it is the one under the pointer, at the top there.
inline bool UnderPointer(Display* d, Window w) {
  Window root, top = None;
  int x, y, wx, wy;
  unsigned mask;
  if (!XQueryPointer(d, DefaultRootWindow(d), &root, &top, &x, &y, &wx, &wy, &mask) || !top)
    return false;
  for (Window at = w; at != None && at != root;) {  // `top` is `w` or one of its ancestors
    if (at == top) {
      Window child;
      XTranslateCoordinates(d, root, w, x, y, &wx, &wy, &child);
      XWindowAttributes a;
      return XGetWindowAttributes(d, w, &a) && wx >= 0 && wy >= 0 && wx < a.width &&
             wy < a.height;
    }
    Window parent = None, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, at, &root, &parent, &kids, &n)) return false;
    if (kids) XFree(kids);
    at = parent;
  }
  return false;
}

// Whether keys go to `w` or a window inside it: it holds the X keyboard focus (GTK gives it to
// a child of its top-level window when a window manager asks it to take the focus), or the
// focus went back to the screen's root (its window closed), which hands keys to the window
// under the pointer.
inline bool HoldsFocus(Display* d, Window w) {
  Window focus = None;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  if (focus == DefaultRootWindow(d)) return UnderPointer(d, w);
  while (focus != None && focus != PointerRoot) {
    if (focus == w) return true;
    Window root, parent = None, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, focus, &root, &parent, &kids, &n)) return false;
    if (kids) XFree(kids);
    focus = parent;
  }
  return false;
}

// Whether `window` holds the keyboard focus within `timeout_ms`: keys pressed before it does
// go to whichever window had it, or nowhere. The program's own focus inside the window is set
// by the time its native focus arrives, which it handles before any key sent after.
inline bool WaitForFocus(Display* d, const WindowGeometry& window, int timeout_ms = 20000) {
  return window.found && WaitUntil([&] { return HoldsFocus(d, window.window); }, timeout_ms);
}

// Presses and releases `sym`, with `modifier` held when given; the server has taken the key
// when this returns (into the window holding the focus then).
inline void PressKey(Display* d, KeySym sym, KeySym modifier = 0) {
  if (modifier) XTestFakeKeyEvent(d, XKeysymToKeycode(d, modifier), True, CurrentTime);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), True, CurrentTime);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), False, CurrentTime);
  if (modifier) XTestFakeKeyEvent(d, XKeysymToKeycode(d, modifier), False, CurrentTime);
  XSync(d, False);
}

// Types `text` (letters, digits, space, '@' and '.') on a US keyboard layout.
inline void TypeText(Display* d, const std::string& text) {
  for (char c : text) {
    KeySym sym = c == ' ' ? XK_space : c == '@' ? XK_2 : c == '.' ? XK_period : KeySym(c);
    const bool upper = c >= 'A' && c <= 'Z';
    if (upper) sym = KeySym(c - 'A' + 'a');
    PressKey(d, sym, upper || c == '@' ? XK_Shift_L : 0);
  }
}

inline void MovePointer(Display* d, int x, int y) {
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XSync(d, False);
}

// A click of `button` (the left one unless given) at (x, y) of the screen.
inline void ClickAt(Display* d, int x, int y, unsigned button = 1) {
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(d, button, True, CurrentTime);
  XTestFakeButtonEvent(d, button, False, CurrentTime);
  XSync(d, False);
}

// The text of the display's clipboard, through xclip; "" when there is none or its owner does
// not answer within a few seconds (an owner that never answers must not hold the test).
inline std::string ClipboardText() {
  FILE* p = popen("timeout 5 xclip -o -selection clipboard 2>/dev/null", "r");
  if (!p) return {};
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
  pclose(p);
  return text;
}

// How many pixels of the area are darker than middle grey; -1 when it cannot be read.
inline int DarkPixels(Display* d, int left, int top, int width, int height) {
  XImage* img = XGetImage(d, DefaultRootWindow(d), left, top, width, height, AllPlanes, ZPixmap);
  if (!img) return -1;
  int dark = 0;
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      const auto px = static_cast<uint32_t>(XGetPixel(img, col, row));
      dark += (px & 0xFF) + (px >> 8 & 0xFF) + (px >> 16 & 0xFF) < 384;
    }
  XDestroyImage(img);
  return dark;
}

// Counts the area's dark pixels until `done(count)` holds, for at most `timeout_ms`: what a key
// or click shows or hides is painted some time after it, later still in a sanitizer build on a
// busy machine. Returns the last count.
template <typename Done>
int WaitForDarkPixels(Display* d, int left, int top, int width, int height, Done done,
                      int timeout_ms = 20000) {
  int dark = -1;
  WaitUntil([&] { return done(dark = DarkPixels(d, left, top, width, height)); }, timeout_ms, 100);
  return dark;
}

// The area shows more than `least` dark pixels (text), waited for as above.
inline bool ShowsDark(Display* d, int left, int top, int width, int height, int least) {
  return WaitForDarkPixels(d, left, top, width, height, [&](int n) { return n > least; }) > least;
}

}  // namespace vt::test
