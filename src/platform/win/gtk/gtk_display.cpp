/*
 * Reads monitor geometry and window manager abilities from GDK's default display, and hands a
 * snapshot of the display to drawing code and crash reports. The rectangle functions ask GDK
 * afresh at each call, while the published values stay as they were until PublishDisplay runs
 * again. It needs an open X11 display.
 */
#include "platform/win/gtk/gtk_display.h"

#include <X11/XKBlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <string>
#include <string_view>

#include "platform/gdi/system.h"
#include "platform/sys/system_facts.h"

namespace vt::win::gtk {
namespace {

GdkMonitor* PrimaryMonitor() {
  GdkDisplay* d = gdk_display_get_default();
  if (!d) return nullptr;
  GdkMonitor* m = gdk_display_get_primary_monitor(d);
  // A display may have no monitor marked as primary; the first one stands in.
  return m ? m : gdk_display_get_monitor(d, 0);
}

// A crash report names the display mode. It is built on the reporter's own thread, which may
// not ask the toolkit, so the text is made here and handed over.
void PublishDisplayMode(Display* x, const RECT& screen) {
  const int depth = DefaultDepth(x, DefaultScreen(x));
  // Depth counts colour bits, not storage: a screen of depth 24 whose pixmap format takes 32 bits
  // per pixel is reported as "32 bit". The depth itself remains if no format matches.
  int bits = depth, count = 0;
  if (XPixmapFormatValues* formats = XListPixmapFormats(x, &count)) {
    for (int i = 0; i < count; ++i)
      if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
    XFree(formats);
  }
  const std::string mode = std::to_string(screen.right - screen.left) + "x" +
                           std::to_string(screen.bottom - screen.top) + ", " +
                           std::to_string(bits) + " bit";
  sys::SetDisplayModeSource([mode] { return mode; });
}

}  // namespace

RECT ScreenRect() {
  GdkRectangle r{0, 0, 0, 0};
  if (GdkMonitor* m = PrimaryMonitor()) gdk_monitor_get_geometry(m, &r);
  return RECT{r.x, r.y, r.x + r.width, r.y + r.height};
}

RECT WorkArea() {
  GdkRectangle r{0, 0, 0, 0};
  if (GdkMonitor* m = PrimaryMonitor()) gdk_monitor_get_workarea(m, &r);
  return RECT{r.x, r.y, r.x + r.width, r.y + r.height};
}

SIZE LargestWorkArea() {
  SIZE largest{0, 0};
  GdkDisplay* d = gdk_display_get_default();
  for (int i = 0, n = d ? gdk_display_get_n_monitors(d) : 0; i < n; ++i) {
    GdkRectangle r{0, 0, 0, 0};
    gdk_monitor_get_workarea(gdk_display_get_monitor(d, i), &r);
    // Compares areas, in 64 bits so the product can't overflow: 1080x1880 (2030400) beats
    // 1920x1040 (1996800). On a tie the earlier monitor stays.
    if (int64_t{r.width} * r.height > int64_t{largest.cx} * largest.cy)
      largest = SIZE{r.width, r.height};
  }
  if (largest.cx > 0 && largest.cy > 0) return largest;
  RECT w = WorkArea();
  return SIZE{w.Width(), w.Height()};
}

void PublishDisplay() {
  RECT s = ScreenRect(), w = WorkArea();
  gdi::SetDisplayInfo(gdi::DisplayInfo{s, w});
  unsigned delay = 0, interval = 0;
  Display* x = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  PublishDisplayMode(x, s);
  // XKB gives milliseconds between repeats, turned here into repeats per second: 40 becomes 25. A
  // failed query or a zero interval leaves the keyboard setting untouched.
  if (XkbGetAutoRepeatRate(x, XkbUseCoreKbd, &delay, &interval) && interval > 0)
    gdi::SetKeyboardRepeat(
        gdi::KeyboardRepeatFromTiming(static_cast<int>(delay), 1000.0 / interval));
}

bool WindowManagerRuns() {
  const char* name = gdk_x11_screen_get_window_manager_name(gdk_screen_get_default());
  // GDK answers "unknown" when it finds no window manager.
  return name && std::string_view(name) != "unknown";
}

// Can be false although a window manager runs; BeginMoveDrag and BeginSizeDrag then move the
// window themselves.
bool WindowManagerMoves() {
  return gdk_x11_screen_supports_net_wm_hint(gdk_screen_get_default(),
                                             gdk_atom_intern_static_string("_NET_WM_MOVERESIZE"));
}

}  // namespace vt::win::gtk
