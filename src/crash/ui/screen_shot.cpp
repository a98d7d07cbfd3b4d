/*
 * Takes a picture of the screen through an X connection opened just for that call. The area is
 * either the whole root window or the box around the program's own windows clipped to it; in the
 * second case, pixels outside those windows are painted white. The pointer is blended in last, and
 * a null bitmap is returned when there is nothing to capture.
 */
#include "crash/ui/screen_shot.h"

#include <algorithm>
#include <vector>

#include "platform/win/gtk/x_screen_capture.h"
#include "platform/win/window.h"
// X11 last: its macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace vt::crash {
namespace {

// Blends the pointer's picture (premultiplied ARGB) in at its hot spot.
void DrawPointer(Display* d, gdi::Surface& shot, const gdi::Rect& area) {
  int event_base = 0, error_base = 0;
  if (XFixesQueryExtension(d, &event_base, &error_base)) {
    if (XFixesCursorImage* c = XFixesGetCursorImage(d)) {
      // The pointer's position is in screen coordinates, while the shot starts at the area's
      // corner: a pointer at 110 with its hot spot at 4 and an area from 100 begins at column 6.
      const int x0 = c->x - c->xhot - area.left, y0 = c->y - c->yhot - area.top;
      for (int y = 0; y < c->height; ++y)
        for (int x = 0; x < c->width; ++x) {
          const int sx = x0 + x, sy = y0 + y;
          if (sx < 0 || sy < 0 || sx >= shot.Width() || sy >= shot.Height()) continue;
          // XFixes stores each 32-bit pixel in an unsigned long, which is wider on 64-bit systems.
          const uint32_t p = static_cast<uint32_t>(c->pixels[y * c->width + x]);
          const uint32_t a = p >> 24, under = shot.Pixel(sx, sy);
          uint32_t out = 0xFF000000u;
          // The pointer's colour already contains its alpha, so only the pixel below is scaled:
          // alpha 128, colour 100 over 200 gives 100 + 200 * 127 / 255 = 199.
          for (int shift : {0, 8, 16})
            out |= std::min<uint32_t>(((p >> shift) & 0xFF) + ((under >> shift) & 0xFF) * (255 - a) / 255, 255) << shift;
          shot.SetPixel(sx, sy, out);
        }
      XFree(c);
    }
  }
}

std::vector<gdi::Rect> OwnWindows() {
  std::vector<gdi::Rect> out;
  for (win::HWND h : win::EnumWindows()) {
    if (!win::IsWindowVisible(h) || win::IsIconic(h)) continue;
    win::RECT r;
    if (!win::GetWindowRect(h, &r) || r.IsEmpty()) continue;
    out.push_back(gdi::Rect{r.left, r.top, r.right, r.bottom});
  }
  return out;
}

INVBitmap Capture(Display* d, gdi::Rect area, bool own_windows_only);

}  // namespace

INVBitmap CaptureScreen(bool own_windows_only) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return nullptr;
  // The whole screen is the root window, whoever shows what on it.
  gdi::Rect area{0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
  // Every early return of Capture comes back through here, so the connection is closed in one
  // place.
  INVBitmap shot = Capture(d, area, own_windows_only);
  XCloseDisplay(d);
  return shot;
}

namespace {

INVBitmap Capture(Display* d, gdi::Rect area, bool own_windows_only) {
  std::vector<gdi::Rect> own;
  if (own_windows_only) {
    own = OwnWindows();
    if (own.empty()) return nullptr;
    gdi::Rect box = own[0];
    for (const gdi::Rect& r : own)
      box = {std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
             std::max(box.bottom, r.bottom)};
    // Windows may reach past the screen's edge, and only the part on the screen can be read; a box
    // wholly outside it comes out empty.
    area = {std::max(box.left, area.left), std::max(box.top, area.top), std::min(box.right, area.right),
            std::min(box.bottom, area.bottom)};
    if (area.IsEmpty()) return nullptr;
  }
  gdi::Surface shot = win::CaptureXScreen(area);
  if (shot.Empty()) return nullptr;
  if (own_windows_only) {
    for (int y = 0; y < shot.Height(); ++y)
      for (int x = 0; x < shot.Width(); ++x) {
        const gdi::Point p{x + area.left, y + area.top};
        if (std::none_of(own.begin(), own.end(), [&](const gdi::Rect& r) { return r.Contains(p); }))
          shot.SetPixel(x, y, 0xFFFFFFFF);
      }
  }
  // After the whitening, which would otherwise erase the pointer wherever it lies outside our
  // windows.
  DrawPointer(d, shot, area);
  return TINVBitmap::FromSurface(shot);
}

}  // namespace

}  // namespace vt::crash
