// Move and size drags: the window manager's where it moves windows, else our own, in which the
// window or its dragged edges follow the pointer until the button comes up.
#include <gtk/gtk.h>

#include <algorithm>

#include "platform/win/gtk/gtk_backend_class.h"
#include "platform/win/gtk/gtk_display.h"
#include "platform/win/window.h"

namespace vt::win::gtk {
namespace {

GdkWindowEdge EdgeFor(int wmsz) {
  switch (wmsz) {
    case 1:
      return GDK_WINDOW_EDGE_WEST;
    case 2:
      return GDK_WINDOW_EDGE_EAST;
    case 3:
      return GDK_WINDOW_EDGE_NORTH;
    case 4:
      return GDK_WINDOW_EDGE_NORTH_WEST;
    case 5:
      return GDK_WINDOW_EDGE_NORTH_EAST;
    case 6:
      return GDK_WINDOW_EDGE_SOUTH;
    case 7:
      return GDK_WINDOW_EDGE_SOUTH_WEST;
  }
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

}  // namespace

void GtkBackend::BeginMoveDrag(HWND hwnd, POINT screen) {
  Native* n = Find(hwnd);
  if (!n) return;
  n->move_pending = false;
  if (!WindowManagerMoves()) {
    // No window manager to move it: the pointer moves the window until the button comes up.
    RECT r{};
    Guarded([&] { GetWindowRect(hwnd, &r); });
    own_move_ = OwnMove{hwnd, screen, r};
    OwnMoveMotion(n, PointerPosition());  // the steps the pointer made before the drag began
    return;
  }
  gtk_window_begin_move_drag(GTK_WINDOW(n->widget), 1, screen.x, screen.y,
                             gtk_get_current_event_time());
}

void GtkBackend::BeginSizeDrag(HWND hwnd, int wmsz_edge, POINT screen, SIZE min_track,
                               SIZE max_track) {
  Native* n = Find(hwnd);
  if (!n) return;
  n->move_pending = false;
  GdkGeometry limits{};
  limits.min_width = min_track.cx;
  limits.min_height = min_track.cy;
  limits.max_width = max_track.cx;
  limits.max_height = max_track.cy;
  if (!WindowManagerMoves()) {
    // No window manager to size it: the dragged edges follow the pointer.
    RECT r{};
    Guarded([&] { GetWindowRect(hwnd, &r); });
    own_move_ = OwnMove{hwnd, screen, r, wmsz_edge, min_track, max_track};
    OwnMoveMotion(n, PointerPosition());
    return;
  }
  gtk_window_set_geometry_hints(GTK_WINDOW(n->widget), nullptr, &limits,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  gtk_window_begin_resize_drag(GTK_WINDOW(n->widget), EdgeFor(wmsz_edge), 1, screen.x, screen.y,
                               gtk_get_current_event_time());
}

// A move or size drag of our own, where no window manager runs: the window, or the edges
// being dragged (kept within the track sizes), follow the pointer.
bool GtkBackend::OwnMoveMotion(Native* n, POINT at) {
  OwnMove& m = n->backend->own_move_;
  if (m.hwnd != n->hwnd) return false;
  const LONG dx = at.x - m.start.x, dy = at.y - m.start.y;
  if (!m.edge) {
    gtk_window_move(GTK_WINDOW(n->widget), m.bounds.left + dx, m.bounds.top + dy);
    return true;
  }
  RECT r = m.bounds;
  const bool left = m.edge == WMSZ_LEFT || m.edge == WMSZ_TOPLEFT || m.edge == WMSZ_BOTTOMLEFT;
  const bool right = m.edge == WMSZ_RIGHT || m.edge == WMSZ_TOPRIGHT || m.edge == WMSZ_BOTTOMRIGHT;
  const bool top = m.edge == WMSZ_TOP || m.edge == WMSZ_TOPLEFT || m.edge == WMSZ_TOPRIGHT;
  const bool bottom =
      m.edge == WMSZ_BOTTOM || m.edge == WMSZ_BOTTOMLEFT || m.edge == WMSZ_BOTTOMRIGHT;
  auto fit = [](LONG size, LONG lo, LONG hi) { return std::clamp(size, lo, std::max(lo, hi)); };
  if (left) r.left = r.right - fit(m.bounds.Width() - dx, m.min.cx, m.max.cx);
  if (right) r.right = r.left + fit(m.bounds.Width() + dx, m.min.cx, m.max.cx);
  if (top) r.top = r.bottom - fit(m.bounds.Height() - dy, m.min.cy, m.max.cy);
  if (bottom) r.bottom = r.top + fit(m.bounds.Height() + dy, m.min.cy, m.max.cy);
  gtk_window_move(GTK_WINDOW(n->widget), r.left, r.top);
  gtk_window_resize(GTK_WINDOW(n->widget), r.Width(), r.Height());
  return true;
}

}  // namespace vt::win::gtk
