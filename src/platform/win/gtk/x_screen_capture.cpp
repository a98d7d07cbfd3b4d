#include "platform/win/gtk/x_screen_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

}  // namespace

gdi::Surface CaptureXScreen(const gdi::Rect& area) {
  if (area.IsEmpty()) return {};
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) return {};
  Display* d = display.get();
  std::unique_ptr<XImage, ImageDestroyer> image(XGetImage(d, DefaultRootWindow(d), area.left,
                                                          area.top, area.Width(), area.Height(),
                                                          AllPlanes, ZPixmap));
  if (!image) return {};
  const Channel r(image->red_mask), g(image->green_mask), b(image->blue_mask);
  gdi::Surface out(area.Width(), area.Height());
  for (int y = 0; y < area.Height(); ++y) {
    uint32_t* row = out.Row(y);
    for (int x = 0; x < area.Width(); ++x) {
      const unsigned long p = XGetPixel(image.get(), x, y);
      row[x] = 0xFF000000u | r.Byte(p) << 16 | g.Byte(p) << 8 | b.Byte(p);
    }
  }
  return out;
}

}  // namespace vt::win
