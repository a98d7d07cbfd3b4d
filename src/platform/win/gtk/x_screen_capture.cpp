#include "platform/win/gtk/x_screen_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <memory>

namespace vt::win {
namespace {

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
struct ImageDestroyer {
  void operator()(XImage* i) const { XDestroyImage(i); }
};

// The position and width of a channel in a pixel value, from its mask.
struct Channel {
  int shift = 0;
  int bits = 0;
  explicit Channel(unsigned long mask) {
    if (!mask) return;
    while (!(mask & 1)) mask >>= 1, ++shift;
    while (mask & 1) mask >>= 1, ++bits;
  }
  uint32_t Byte(unsigned long pixel) const {
    if (bits == 0) return 0;
    const uint32_t v = static_cast<uint32_t>((pixel >> shift) & ((1ul << bits) - 1));
    return bits >= 8 ? v >> (bits - 8) : v * 255 / ((1u << bits) - 1);
  }
};

// The error of the last failed request on the capture's own connection. A window or screen
// that changes under the capture fails the request; Xlib's default handler would end the
// process.
thread_local int capture_error = 0;

int RecordError(Display*, XErrorEvent* event) {
  capture_error = event->error_code;
  return 0;
}

// Installs RecordError for the lifetime of a scope.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* d) : display_(d), previous_(XSetErrorHandler(RecordError)) {
    capture_error = 0;
  }
  ~ErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

 private:
  Display* display_;
  int (*previous_)(Display*, XErrorEvent*);
};

}  // namespace

gdi::Surface CaptureXScreen(const gdi::Rect& area) {
  if (area.IsEmpty()) return {};
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) return {};
  Display* d = display.get();
  // One request for the part of the area that lies on the screen; the rest stays black.
  const int screen_w = DisplayWidth(d, DefaultScreen(d));
  const int screen_h = DisplayHeight(d, DefaultScreen(d));
  const int left = std::max(area.left, 0), top = std::max(area.top, 0);
  const int right = std::min(area.right, screen_w), bottom = std::min(area.bottom, screen_h);
  gdi::Surface out(area.Width(), area.Height());
  for (int y = 0; y < area.Height(); ++y) std::fill_n(out.Row(y), area.Width(), 0xFF000000u);
  if (left >= right || top >= bottom) return out;
  std::unique_ptr<XImage, ImageDestroyer> image;
  {
    ErrorTrap trap(d);
    image.reset(XGetImage(d, DefaultRootWindow(d), left, top, right - left, bottom - top,
                          AllPlanes, ZPixmap));
  }
  if (!image || capture_error != 0) return {};
  const Channel r(image->red_mask), g(image->green_mask), b(image->blue_mask);
  for (int y = 0; y < bottom - top; ++y) {
    uint32_t* row = out.Row(y + top - area.top) + (left - area.left);
    for (int x = 0; x < right - left; ++x) {
      const unsigned long p = XGetPixel(image.get(), x, y);
      row[x] = 0xFF000000u | r.Byte(p) << 16 | g.Byte(p) << 8 | b.Byte(p);
    }
  }
  return out;
}

}  // namespace vt::win
