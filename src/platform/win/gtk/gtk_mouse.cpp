// The GTK backend's mouse: pointer events in and out of the windows, the pointer grab of a
// menu-style popup, the cursor and the pointer's place.
#include <gtk/gtk.h>

#include "platform/win/gtk/gtk_backend_class.h"
#include "platform/win/input_sink.h"
#include "platform/win/window.h"

namespace vt::win::gtk {
namespace {

const char* CursorName(UINT id) {
  switch (id) {
    case IDC_IBEAM:
      return "text";
    case IDC_WAIT:
      return "wait";
    case IDC_CROSS:
      return "crosshair";
    case IDC_SIZENWSE:
      return "nwse-resize";
    case IDC_SIZENESW:
      return "nesw-resize";
    case IDC_SIZEWE:
      return "ew-resize";
    case IDC_SIZENS:
      return "ns-resize";
    case IDC_SIZEALL:
      return "move";
    case IDC_HAND:
      return "pointer";
  }
  return "default";
}

int ButtonMask(guint state) {
  return ((state & GDK_BUTTON1_MASK) ? 1 : 0) | ((state & GDK_BUTTON3_MASK) ? 2 : 0) |
         ((state & GDK_BUTTON2_MASK) ? 4 : 0);
}

POINT Root(double x, double y) {
  return POINT{static_cast<LONG>(x >= 0 ? x + 0.5 : x - 0.5),
               static_cast<LONG>(y >= 0 ? y + 0.5 : y - 0.5)};
}

}  // namespace

void GtkBackend::GrabPointer(HWND hwnd) {
  grab_window_ = hwnd;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  if (grabbed_) {
    gdk_seat_ungrab(seat);
    grabbed_ = false;
  }
  if (Native* n = Find(hwnd)) TryGrab(*n);
}

// A grab needs a viewable window: one that is not mapped yet is grabbed once it is.
void GtkBackend::TryGrab(Native& n) {
  if (grabbed_ || n.hwnd != grab_window_ || !gtk_widget_get_mapped(n.widget)) return;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  grabbed_ = gdk_seat_grab(seat, gtk_widget_get_window(n.widget), GDK_SEAT_CAPABILITY_ALL_POINTING,
                           TRUE, nullptr, nullptr, nullptr, nullptr) == GDK_GRAB_SUCCESS;
}

POINT GtkBackend::PointerPosition() {
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  gint x = 0, y = 0;
  if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
  return POINT{x, y};
}

void GtkBackend::ShowCursor(HWND under_pointer, UINT cursor_id) {
  Native* n = Find(under_pointer);
  if (!n || !gtk_widget_get_realized(n->widget)) return;
  GdkCursor*& c = cursors_[cursor_id];
  if (!c) c = gdk_cursor_new_from_name(gtk_widget_get_display(n->widget), CursorName(cursor_id));
  gdk_window_set_cursor(gtk_widget_get_window(n->widget), c);
}

gboolean GtkBackend::OnMotion(GtkWidget*, GdkEventMotion* e, Native* n) {
  if (OwnMoveMotion(n, Root(e->x_root, e->y_root))) return TRUE;
  Guarded([&] { input::SyncButtons(ButtonMask(e->state)); });
  Guarded([&] { input::MouseMove(n->hwnd, Root(e->x_root, e->y_root)); });
  return TRUE;
}

gboolean GtkBackend::OnButton(GtkWidget*, GdkEventButton* e, Native* n) {
  // GTK adds its own double and triple presses; the layer counts clicks itself.
  if (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE) return TRUE;
  int button = e->button == 1 ? 0 : e->button == 3 ? 1 : e->button == 2 ? 2 : -1;
  if (button < 0) return TRUE;
  n->move_pending = false;
  GtkBackend* self = n->backend;
  if (e->type == GDK_BUTTON_RELEASE && button == 0) self->own_move_ = OwnMove{};
  POINT at = Root(e->x_root, e->y_root);
  bool press = e->type == GDK_BUTTON_PRESS;
  bool outside = false;
  if (press && self->grabbed_) Guarded([&] { outside = !WindowFromPoint(at); });
  if (outside) {
    // Outside the program while a menu-style popup holds the grab.
    Follow(self->activation_.Decide(FocusEvent::kPressOutsideDuringGrab, FocusFacts{}), nullptr);
    return TRUE;
  }
  if (press) self->activation_.Decide(FocusEvent::kPressInside, FocusFacts{});
  Guarded([&] { input::MouseButton(n->hwnd, at, button, press); });
  return TRUE;
}

gboolean GtkBackend::OnScroll(GtkWidget*, GdkEventScroll* e, Native* n) {
  int delta = 0;
  if (e->direction == GDK_SCROLL_UP)
    delta = WHEEL_DELTA;
  else if (e->direction == GDK_SCROLL_DOWN)
    delta = -WHEEL_DELTA;
  else if (e->direction == GDK_SCROLL_SMOOTH)
    delta = static_cast<int>(-e->delta_y * WHEEL_DELTA);
  if (delta) Guarded([&] { input::MouseWheel(n->hwnd, Root(e->x_root, e->y_root), delta); });
  return TRUE;
}

// The pointer is over this window now: a window that appeared under it, one the pointer came
// into, or one whose grab began with the pointer on it hears it as a mouse move at once, as on
// Windows, and need not wait for the pointer to move again. A motion made while a window
// manager was still mapping the window went to the manager's frame, not to the window, so
// without this a drop-down that opened under the pointer lit no row.
gboolean GtkBackend::OnEnter(GtkWidget*, GdkEventCrossing* e, Native* n) {
  if (e->mode != GDK_CROSSING_NORMAL && e->mode != GDK_CROSSING_GRAB &&
      e->mode != GDK_CROSSING_UNGRAB)
    return FALSE;
  if (OwnMoveMotion(n, Root(e->x_root, e->y_root))) return FALSE;
  Guarded([&] { input::MouseMove(n->hwnd, Root(e->x_root, e->y_root)); });
  return FALSE;
}

// Our windows hold no native windows of their own, so a crossing into an inferior one is into
// an embedded page, where the pointer is as far out of reach as outside the window.
gboolean GtkBackend::OnLeave(GtkWidget*, GdkEventCrossing* e, Native* n) {
  if (e->mode == GDK_CROSSING_NORMAL) Guarded([&] { input::PointerLeft(n->hwnd); });
  return FALSE;
}

}  // namespace vt::win::gtk
