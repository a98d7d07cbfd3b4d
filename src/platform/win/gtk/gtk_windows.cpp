// The GTK backend's windows: their making and ending, style, place, title and icon, showing,
// minimising and focus requests, and what the window manager reports of them.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstddef>

#include "platform/win/gtk/gtk_backend_class.h"
#include "platform/win/input_sink.h"

namespace vt::win::gtk {
namespace {

// A premultiplied BGRA image as the straight RGBA pixbuf that icons are made of.
GdkPixbuf* PixbufOf(const gdi::Surface& image) {
  GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, image.Width(), image.Height());
  const int stride = gdk_pixbuf_get_rowstride(p);
  guchar* pixels = gdk_pixbuf_get_pixels(p);
  for (int y = 0; y < image.Height(); ++y) {
    const uint32_t* row = image.Row(y);
    guchar* out = pixels + static_cast<ptrdiff_t>(y) * stride;
    for (int x = 0; x < image.Width(); ++x, out += 4) {
      const uint32_t px = row[x];
      const unsigned a = px >> 24;
      auto straight = [a](unsigned c) {
        return a ? static_cast<guchar>((c * 255 + a / 2) / a) : 0;
      };
      out[0] = straight(px >> 16 & 0xFF);
      out[1] = straight(px >> 8 & 0xFF);
      out[2] = straight(px & 0xFF);
      out[3] = static_cast<guchar>(a);
    }
  }
  return p;
}

GdkWindowTypeHint TypeHintFor(const NativeWindowInfo& info) {
  if (info.tool) return GDK_WINDOW_TYPE_HINT_UTILITY;
  if (info.popup && info.owner)
    return info.no_activate ? GDK_WINDOW_TYPE_HINT_POPUP_MENU : GDK_WINDOW_TYPE_HINT_DIALOG;
  return GDK_WINDOW_TYPE_HINT_NORMAL;
}

}  // namespace

void GtkBackend::CreateNative(HWND hwnd, const NativeWindowInfo& info) {
  auto n = std::make_unique<Native>();
  n->backend = this;
  n->hwnd = hwnd;
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  n->widget = w;
  GtkWindow* win = GTK_WINDOW(w);
  gtk_window_set_title(win, info.title.c_str());
  gtk_window_set_decorated(win, FALSE);
  gtk_widget_set_app_paintable(w, TRUE);
  gtk_widget_set_visual(w, VisualFor(w, info));
  gtk_window_set_resizable(win, TRUE);
  gtk_widget_set_size_request(w, 1, 1);
  if (info.owner) {
    if (Native* owner = Find(info.owner))
      gtk_window_set_transient_for(win, GTK_WINDOW(owner->widget));
  }
  ApplyStyle(*n, info);
  gtk_widget_add_events(w, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                               GDK_BUTTON_RELEASE_MASK | GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK |
                               GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_ENTER_NOTIFY_MASK |
                               GDK_LEAVE_NOTIFY_MASK | GDK_FOCUS_CHANGE_MASK | GDK_STRUCTURE_MASK);
  Native* raw = n.get();
  g_signal_connect(w, "draw", G_CALLBACK(OnDraw), raw);
  g_signal_connect(w, "motion-notify-event", G_CALLBACK(OnMotion), raw);
  g_signal_connect(w, "button-press-event", G_CALLBACK(OnButton), raw);
  g_signal_connect(w, "button-release-event", G_CALLBACK(OnButton), raw);
  g_signal_connect(w, "scroll-event", G_CALLBACK(OnScroll), raw);
  g_signal_connect(w, "key-press-event", G_CALLBACK(OnKey), raw);
  g_signal_connect(w, "key-release-event", G_CALLBACK(OnKey), raw);
  g_signal_connect(w, "enter-notify-event", G_CALLBACK(OnEnter), raw);
  g_signal_connect(w, "leave-notify-event", G_CALLBACK(OnLeave), raw);
  g_signal_connect(w, "focus-in-event", G_CALLBACK(OnFocusIn), raw);
  g_signal_connect(w, "focus-out-event", G_CALLBACK(OnFocusOut), this);
  g_signal_connect(w, "configure-event", G_CALLBACK(OnConfigure), raw);
  g_signal_connect(w, "window-state-event", G_CALLBACK(OnWindowState), raw);
  g_signal_connect(w, "delete-event", G_CALLBACK(OnDelete), raw);
  g_signal_connect(w, "map-event", G_CALLBACK(OnMap), raw);
  windows_[hwnd] = std::move(n);
  MoveNative(hwnd, info.bounds);
}

void GtkBackend::DestroyNative(HWND hwnd) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  if (grab_window_ == hwnd) GrabPointer(nullptr);
  if (im_window_ == hwnd) SetImClient(nullptr);
  DropWidget(*it->second);
  windows_.erase(it);
}

void GtkBackend::ShowNative(HWND hwnd, bool visible, bool activate) {
  Native* n = Find(hwnd);
  if (!n) return;
  if (!visible) {
    gtk_widget_hide(n->widget);
    return;
  }
  if (n->hidden_minimized) return;  // shown, but still minimised: it comes back on restore
  n->focus_on_map = activate && !n->info.no_activate;
  // The type hint can change only while the window is unmapped.
  gtk_window_set_type_hint(GTK_WINDOW(n->widget), TypeHintFor(n->info));
  gtk_window_set_focus_on_map(GTK_WINDOW(n->widget), n->focus_on_map);
  gtk_widget_show(n->widget);
  gtk_window_move(GTK_WINDOW(n->widget), n->requested.left, n->requested.top);
}

void GtkBackend::MoveNative(HWND hwnd, const RECT& bounds) {
  Native* n = Find(hwnd);
  if (!n) return;
  n->requested = bounds;
  n->move_pending = true;
  GtkWindow* win = GTK_WINDOW(n->widget);
  // The limits of a finished size drag must not hold back the program's own sizes.
  gtk_window_set_geometry_hints(win, nullptr, nullptr, static_cast<GdkWindowHints>(0));
  gtk_window_move(win, bounds.left, bounds.top);
  gtk_window_resize(win, std::max<LONG>(bounds.Width(), 1), std::max<LONG>(bounds.Height(), 1));
}

void GtkBackend::RestyleNative(HWND hwnd, const NativeWindowInfo& info) {
  if (Native* n = Find(hwnd)) ApplyStyle(*n, info);
}

void GtkBackend::SetNativeTitle(HWND hwnd, const std::string& title) {
  if (Native* n = Find(hwnd)) gtk_window_set_title(GTK_WINDOW(n->widget), title.c_str());
}

// Every top-level window without an icon of its own shows the default list, those made
// before included.
void GtkBackend::SetProgramIcon(const std::vector<const gdi::Surface*>& sizes) {
  GList* list = nullptr;
  for (const gdi::Surface* s : sizes)
    if (s && !s->Empty()) list = g_list_append(list, PixbufOf(*s));
  gtk_window_set_default_icon_list(list);
  g_list_free_full(list, g_object_unref);
}

void GtkBackend::SetTopmost(HWND hwnd, bool topmost) {
  if (Native* n = Find(hwnd)) gtk_window_set_keep_above(GTK_WINDOW(n->widget), topmost);
}

void GtkBackend::RaiseNative(HWND hwnd) {
  Native* n = Find(hwnd);
  if (n && gtk_widget_get_realized(n->widget)) gdk_window_raise(gtk_widget_get_window(n->widget));
}

// Without a window manager nothing would iconify the window: it would stay on the screen
// while the layer takes it for minimised, deaf to every click. It is unmapped instead, and
// mapped again where it stood when it is restored (a second start of the program does that).
void GtkBackend::MinimizeNative(HWND hwnd, bool minimized) {
  Native* n = Find(hwnd);
  if (!n) return;
  if (minimized && !WindowManagerRuns()) {
    if (own_move_.hwnd == hwnd) own_move_ = OwnMove{};
    n->hidden_minimized = true;
    gtk_widget_hide(n->widget);
  } else if (minimized) {
    gtk_window_iconify(GTK_WINDOW(n->widget));
  } else if (n->hidden_minimized) {
    n->hidden_minimized = false;
    gtk_widget_show(n->widget);
    gtk_window_move(GTK_WINDOW(n->widget), n->requested.left, n->requested.top);
  } else {
    gtk_window_deiconify(GTK_WINDOW(n->widget));
  }
}

void GtkBackend::FocusNative(HWND hwnd) {
  Native* n = Find(hwnd);
  if (!n) return;
  SetImClient(n);
  if (gtk_widget_get_mapped(n->widget))
    gdk_window_focus(gtk_widget_get_window(n->widget), EventTime(*n));
  else
    n->focus_on_map = true;
}

uintptr_t GtkBackend::NativeWindowId(HWND hwnd) {
  Native* n = Find(hwnd);
  if (!n) return 0;
  gtk_widget_realize(n->widget);
  GdkWindow* w = gtk_widget_get_window(n->widget);
  return w ? static_cast<uintptr_t>(gdk_x11_window_get_xid(w)) : 0;
}

void GtkBackend::ApplyStyle(Native& n, const NativeWindowInfo& info) {
  n.info = info;
  GtkWindow* win = GTK_WINDOW(n.widget);
  bool owned_or_tool = info.owner || info.tool;
  gtk_window_set_skip_taskbar_hint(win, owned_or_tool);
  gtk_window_set_skip_pager_hint(win, owned_or_tool);
  if (!gtk_widget_get_mapped(n.widget)) gtk_window_set_type_hint(win, TypeHintFor(info));
  gtk_window_set_accept_focus(win, !info.no_activate);
  gtk_window_set_keep_above(win, info.topmost);
  ApplyShape(n);
}

void GtkBackend::DropWidget(Native& n) {
  g_signal_handlers_disconnect_by_data(n.widget, &n);
  g_signal_handlers_disconnect_by_data(n.widget, this);
  gtk_widget_destroy(n.widget);
}

// The time of the event being handled, else the server's time now: a window manager
// refuses a focus request without a time, as one that may steal the focus.
guint32 GtkBackend::EventTime(Native& n) {
  guint32 t = gtk_get_current_event_time();
  GdkWindow* w = gtk_widget_get_window(n.widget);
  return t != GDK_CURRENT_TIME || !w ? t : gdk_x11_get_server_time(w);
}

gboolean GtkBackend::OnConfigure(GtkWidget*, GdkEventConfigure* e, Native* n) {
  RECT r{e->x, e->y, e->x + e->width, e->y + e->height};
  if (n->move_pending) {
    if (r == n->requested) n->move_pending = false;
    return FALSE;
  }
  Guarded([&] { input::NativeBounds(n->hwnd, r); });
  return FALSE;
}

gboolean GtkBackend::OnWindowState(GtkWidget*, GdkEventWindowState* e, Native* n) {
  if (e->changed_mask & GDK_WINDOW_STATE_ICONIFIED)
    Guarded(
        [&] { input::NativeMinimized(n->hwnd, e->new_window_state & GDK_WINDOW_STATE_ICONIFIED); });
  return FALSE;
}

gboolean GtkBackend::OnDelete(GtkWidget*, GdkEvent*, Native* n) {
  Guarded([&] { input::NativeCloseRequest(n->hwnd); });
  return TRUE;
}

gboolean GtkBackend::OnMap(GtkWidget* w, GdkEvent*, Native* n) {
  gtk_window_move(GTK_WINDOW(w), n->requested.left, n->requested.top);
  n->backend->TryGrab(*n);
  if (n->focus_on_map) {
    n->focus_on_map = false;
    gdk_window_focus(gtk_widget_get_window(w), EventTime(*n));
    n->backend->SetImClient(n);
  }
  return FALSE;
}

}  // namespace vt::win::gtk
