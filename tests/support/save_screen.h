// Saves what an end-to-end test's X screen shows as a PNG file, for looking at.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "classlib/png_image.h"
#include "support/wait.h"
// X11 last: its macros (KeyPress...) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vt::test {

// A digest of everything the screen shows; 0 when it cannot be read.
inline uint64_t ScreenDigest(Display* x) {
  const int w = DisplayWidth(x, 0), h = DisplayHeight(x, 0);
  XImage* img = XGetImage(x, DefaultRootWindow(x), 0, 0, w, h, AllPlanes, ZPixmap);
  if (!img) return 0;
  uint64_t digest = 1469598103934665603u;
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col)
      digest = (digest ^ static_cast<uint64_t>(XGetPixel(img, col, row))) * 1099511628211u;
  XDestroyImage(img);
  return digest;
}

// Whether the screen comes to rest within `timeout_ms`: three looks a while apart see the same
// picture, so what a step caused has been drawn (a caret or a countdown may never rest).
inline bool WaitForStillScreen(Display* x, int timeout_ms = 3000) {
  uint64_t last = ScreenDigest(x);
  int same = 0;
  return WaitUntil(
      [&] {
        const uint64_t now = ScreenDigest(x);
        same = std::exchange(last, now) == now ? same + 1 : 0;
        return same >= 2;
      },
      timeout_ms, 150);
}

// Saves the screen once what a step caused has been drawn, or as it stands after a few seconds.
inline void SaveScreen(Display* x, const char* path) {
  WaitForStillScreen(x);
  const int w = DisplayWidth(x, 0), h = DisplayHeight(x, 0);
  XImage* img = XGetImage(x, DefaultRootWindow(x), 0, 0, w, h, AllPlanes, ZPixmap);
  if (!img) return;
  auto png = classlib::TPngImage::CreateBlank(classlib::COLOR_RGB, 8, w, h);
  for (int row = 0; row < h; ++row) {
    classlib::TPngPixel* out = png->Scanline(row);
    for (int col = 0; col < w; ++col) {
      const auto px = static_cast<uint32_t>(XGetPixel(img, col, row));
      out[col] = {static_cast<uint8_t>(px), static_cast<uint8_t>(px >> 8),
                  static_cast<uint8_t>(px >> 16), 0};
    }
  }
  XDestroyImage(img);
  png->SaveToFile(base::FromUtf8(path));
  std::fprintf(stderr, "screen saved to %s\n", path);
}

// The crash reporter's windows as `name` in the folder VT_CRASH_SCREENSHOTS names, once they
// are drawn; nothing when the variable is unset or empty.
inline void SaveCrashScreenshot(Display* d, const std::string& name) {
  const char* dir = std::getenv("VT_CRASH_SCREENSHOTS");
  if (!dir || !*dir) return;
  SaveScreen(d, (std::string(dir) + "/" + name).c_str());
}

}  // namespace vt::test
