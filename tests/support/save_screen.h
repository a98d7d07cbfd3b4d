// Saves what an end-to-end test's X screen shows as a PNG file, for looking at.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "classlib/png_image.h"
// X11 last: its macros (KeyPress...) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vt::test {

inline void SaveScreen(Display* x, const char* path) {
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

// The crash reporter's windows as `name` in the folder VT_CRASH_SCREENSHOTS names, after a moment
// for them to paint; nothing when the variable is unset or empty.
inline void SaveCrashScreenshot(Display* d, const std::string& name) {
  const char* dir = std::getenv("VT_CRASH_SCREENSHOTS");
  if (!dir || !*dir) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  SaveScreen(d, (std::string(dir) + "/" + name).c_str());
}

}  // namespace vt::test
