// The GTK backend's keys, focus and activation: which native events tell the layer that the
// program gained or lost the activation, and with which window.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "platform/win/gtk/gtk_backend_class.h"
#include "platform/win/gtk/gtk_keys.h"
#include "platform/win/input_sink.h"
#include "platform/win/window.h"

namespace vt::win::gtk {

gboolean GtkBackend::OnKey(GtkWidget*, GdkEventKey* e, Native* n) {
  GtkBackend* self = n->backend;
  bool down = e->type == GDK_KEY_PRESS;
  // A key that X hands to this window while the program has no active window, or while the
  // X focus is back on the root (the window that held it closed and no window manager gave
  // it on, so keys go to the window under the pointer): this window has the keyboard, and
  // takes the activation as a focus-in would have given it.
  if (down && !self->ignore_focus_in_ && IsWindow(n->hwnd) &&
      (!GetActiveWindow() || !NativeFocusIsOurs()))
    Guarded([&] { input::AppActivation(true, n->hwnd); });
  UINT vk = VirtualKeyFor(e->keyval);
  bool eaten = false;
  if (vk) Guarded([&] { eaten = input::Key(vk, down); });
  if (!eaten) gtk_im_context_filter_keypress(self->im_, e);
  return TRUE;
}

gboolean GtkBackend::OnFocusIn(GtkWidget*, GdkEventFocus*, Native* n) {
  // Within the application the layer decides which window is active; the window system's
  // focus only tells that the application came back.
  if (!IsWindow(n->hwnd) || n->backend->ignore_focus_in_) return FALSE;
  Guarded([&] { input::AppActivation(true, n->hwnd); });
  return FALSE;
}

gboolean GtkBackend::OnFocusOut(GtkWidget*, GdkEventFocus*, GtkBackend* self) {
  if (!self->activation_check_) self->activation_check_ = g_idle_add(CheckActivation, self);
  return FALSE;
}

// Whether the X keyboard focus is on a window of this program.
bool GtkBackend::NativeFocusIsOurs() {
  GdkDisplay* d = gdk_display_get_default();
  Window focus = None;
  int revert = 0;
  XGetInputFocus(gdk_x11_display_get_xdisplay(d), &focus, &revert);
  return focus != None && focus != PointerRoot && gdk_x11_window_lookup_for_display(d, focus);
}

gboolean GtkBackend::CheckActivation(gpointer data) {
  auto* self = static_cast<GtkBackend*>(data);
  self->activation_check_ = 0;
  // Focus events around grabs come and go while the X focus stays with us: after an
  // outside press they mean nothing until the focus has really gone elsewhere.
  if (self->ignore_focus_in_ && !NativeFocusIsOurs()) self->ignore_focus_in_ = false;
  for (auto& [h, n] : self->windows_)
    if (gtk_window_is_active(GTK_WINDOW(n->widget))) return G_SOURCE_REMOVE;
  Guarded([&] { input::AppActivation(false, nullptr); });
  return G_SOURCE_REMOVE;
}

}  // namespace vt::win::gtk
