// What end-to-end tests do as a user at an X screen: find a window by its title, press keys,
// move the pointer and click through XTest, and read back what the screen shows (one pixel:
// xvfb.h's ScreenPixel). Include it after every other header: X11's macros would break them.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace vt::test {

struct WindowGeometry {
  bool found = false;
  int x = 0, y = 0, width = 0, height = 0;
};

inline bool SamePlace(const WindowGeometry& a, const WindowGeometry& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The viewable window titled `name` anywhere under `w`, in root coordinates, that does not
// stand at `other`'s place and size; the topmost first.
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
    g = WindowGeometry{true, x, y, a.width, a.height};
    if (other.found && SamePlace(g, other)) g = {};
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
// A window of the same title standing at `other`'s place and size is not the one waited for.
inline WindowGeometry WaitForNamedWindow(Display* d, const char* name, int min_width = 0,
                                         int min_height = 0, int timeout_ms = 10000,
                                         const WindowGeometry& other = {}) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    WindowGeometry g = FindNamedWindow(d, DefaultRootWindow(d), name, other);
    if (g.found && g.width > min_width && g.height > min_height) return g;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}

// Presses and releases `sym`, with `modifier` held when given, and lets the program see it.
inline void PressKey(Display* d, KeySym sym, KeySym modifier = 0) {
  if (modifier) XTestFakeKeyEvent(d, XKeysymToKeycode(d, modifier), True, CurrentTime);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), True, CurrentTime);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), False, CurrentTime);
  if (modifier) XTestFakeKeyEvent(d, XKeysymToKeycode(d, modifier), False, CurrentTime);
  XFlush(d);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

inline void MovePointer(Display* d, int x, int y) {
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XFlush(d);
}

// A left click at (x, y) of the screen.
inline void ClickAt(Display* d, int x, int y) {
  MovePointer(d, x, y);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XFlush(d);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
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
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int dark = DarkPixels(d, left, top, width, height);
  while (!done(dark) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    dark = DarkPixels(d, left, top, width, height);
  }
  return dark;
}

// The area shows more than `least` dark pixels (text), waited for as above.
inline bool ShowsDark(Display* d, int left, int top, int width, int height, int least) {
  return WaitForDarkPixels(d, left, top, width, height, [&](int n) { return n > least; }) > least;
}

}  // namespace vt::test
