#include "platform/win/gtk/gtk_backend.h"

#include <X11/XKBlib.h>
#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "base/debug_output.h"
#include "base/dispatcher.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/system.h"
#include "platform/sys/system_facts.h"
#include "platform/win/backend.h"
#include "platform/win/gtk/gtk_keys.h"
#include "platform/win/gtk/gtk_start.h"
#include "platform/win/input_sink.h"
#include "platform/win/window.h"

namespace vt::win {
namespace {

class GtkBackend;

struct Native {
  GtkBackend* backend = nullptr;
  HWND hwnd = nullptr;
  GtkWidget* widget = nullptr;
  gdi::Surface image;
  BYTE alpha = 255;
  bool per_pixel = false;
  bool focus_on_map = false;
  // Minimised where no window manager could iconify it: the window is unmapped instead.
  bool hidden_minimized = false;
  NativeWindowInfo info;
  // The window region, and where the window takes the mouse when that differs from it; on a
  // screen that cannot blend, the window shows and takes the mouse in `solid_shape` only.
  std::optional<std::vector<RECT>> shape;
  std::optional<std::vector<RECT>> input_shape;
  std::optional<std::vector<RECT>> solid_shape;
  gdi::Surface opaque_image;  // `image` made opaque for such a screen, made when first drawn
  // Bounds we asked for and the window system has not confirmed yet; configure events that
  // differ meanwhile are echoes of older requests.
  bool move_pending = false;
  RECT requested;
};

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

// Window procedures run inside GLib's callbacks, which an exception must not cross: it goes
// where the loop's other exceptions go (the crash reporter, else the application object, else
// the debug output) and the event is dropped.
template <typename F>
void Guarded(F&& f) {
  try {
    f();
  } catch (...) {
    base::HandleLoopException(std::current_exception());
  }
}

// The straight colours of a premultiplied image, opaque: what a screen that cannot blend shows.
gdi::Surface OpaqueCopy(const gdi::Surface& image) {
  gdi::Surface out = image;
  uint32_t* px = out.Data();
  const size_t count = static_cast<size_t>(out.Stride() / 4) * out.Height();
  std::transform(px, px + count, px, gdi::OpaqueStraightPixel);
  return out;
}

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

// A region of window-relative rectangles, or null for none.
cairo_region_t* RegionOf(const std::optional<std::vector<RECT>>& rects) {
  if (!rects) return nullptr;
  cairo_region_t* region = cairo_region_create();
  for (const RECT& r : *rects) {
    if (r.IsEmpty()) continue;
    cairo_rectangle_int_t cr{r.left, r.top, r.Width(), r.Height()};
    cairo_region_union_rectangle(region, &cr);
  }
  return region;
}

GdkWindowTypeHint TypeHintFor(const NativeWindowInfo& info) {
  if (info.tool) return GDK_WINDOW_TYPE_HINT_UTILITY;
  if (info.popup && info.owner)
    return info.no_activate ? GDK_WINDOW_TYPE_HINT_POPUP_MENU : GDK_WINDOW_TYPE_HINT_DIALOG;
  return GDK_WINDOW_TYPE_HINT_NORMAL;
}

int ButtonMask(guint state) {
  return ((state & GDK_BUTTON1_MASK) ? 1 : 0) | ((state & GDK_BUTTON3_MASK) ? 2 : 0) |
         ((state & GDK_BUTTON2_MASK) ? 4 : 0);
}

class GtkBackend : public Backend, public base::WakeUp {
 public:
  GtkBackend() {
    im_ = gtk_im_multicontext_new();
    g_signal_connect(im_, "commit", G_CALLBACK(OnCommit), this);
    g_signal_connect(im_, "preedit-start", G_CALLBACK(OnPreeditStart), this);
    g_signal_connect(im_, "preedit-end", G_CALLBACK(OnPreeditEnd), this);
    base::Dispatcher::Main().SetWakeUp(this);
    PublishDisplay();
    GdkScreen* screen = gdk_screen_get_default();
    composited_ = gdk_screen_is_composited(screen);
    g_signal_connect(screen, "composited-changed", G_CALLBACK(OnCompositedChanged), this);
  }

  ~GtkBackend() override {
    base::Dispatcher::Main().SetWakeUp(nullptr);
    g_signal_handlers_disconnect_by_data(gdk_screen_get_default(), this);
    if (timer_source_) g_source_remove(timer_source_);
    if (activation_check_) g_source_remove(activation_check_);
    for (auto& [h, n] : windows_) DropWidget(*n);
    windows_.clear();
    for (auto& [id, c] : cursors_) g_object_unref(c);
    g_object_unref(im_);
    // Let GTK finish what the destroyed widgets left behind.
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  }

  // WakeUp: any thread.
  void Wake() override { g_main_context_wakeup(nullptr); }

  uint64_t NowMs() override { return static_cast<uint64_t>(g_get_monotonic_time() / 1000); }

  RECT ScreenRect() override {
    GdkRectangle r{0, 0, 0, 0};
    if (GdkMonitor* m = PrimaryMonitor()) gdk_monitor_get_geometry(m, &r);
    return RECT{r.x, r.y, r.x + r.width, r.y + r.height};
  }

  RECT WorkArea() override {
    GdkRectangle r{0, 0, 0, 0};
    if (GdkMonitor* m = PrimaryMonitor()) gdk_monitor_get_workarea(m, &r);
    return RECT{r.x, r.y, r.x + r.width, r.y + r.height};
  }

  SIZE LargestWorkArea() override {
    SIZE largest{0, 0};
    GdkDisplay* d = gdk_display_get_default();
    for (int i = 0, n = d ? gdk_display_get_n_monitors(d) : 0; i < n; ++i) {
      GdkRectangle r{0, 0, 0, 0};
      gdk_monitor_get_workarea(gdk_display_get_monitor(d, i), &r);
      if (int64_t{r.width} * r.height > int64_t{largest.cx} * largest.cy)
        largest = SIZE{r.width, r.height};
    }
    if (largest.cx > 0 && largest.cy > 0) return largest;
    RECT w = WorkArea();
    return SIZE{w.Width(), w.Height()};
  }

  void CreateNative(HWND hwnd, const NativeWindowInfo& info) override {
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
    gtk_widget_add_events(
        w, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
               GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK |
               GDK_KEY_RELEASE_MASK | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK |
               GDK_FOCUS_CHANGE_MASK | GDK_STRUCTURE_MASK);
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

  void DestroyNative(HWND hwnd) override {
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return;
    if (grab_window_ == hwnd) GrabPointer(nullptr);
    if (im_window_ == hwnd) SetImClient(nullptr);
    DropWidget(*it->second);
    windows_.erase(it);
  }

  void ShowNative(HWND hwnd, bool visible, bool activate) override {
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

  void MoveNative(HWND hwnd, const RECT& bounds) override {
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

  void RestyleNative(HWND hwnd, const NativeWindowInfo& info) override {
    if (Native* n = Find(hwnd)) ApplyStyle(*n, info);
  }

  void SetNativeTitle(HWND hwnd, const std::string& title) override {
    if (Native* n = Find(hwnd)) gtk_window_set_title(GTK_WINDOW(n->widget), title.c_str());
  }

  // Every top-level window without an icon of its own shows the default list, those made
  // before included.
  void SetProgramIcon(const std::vector<const gdi::Surface*>& sizes) override {
    GList* list = nullptr;
    for (const gdi::Surface* s : sizes)
      if (s && !s->Empty()) list = g_list_append(list, PixbufOf(*s));
    gtk_window_set_default_icon_list(list);
    g_list_free_full(list, g_object_unref);
  }

  void SetTopmost(HWND hwnd, bool topmost) override {
    if (Native* n = Find(hwnd)) gtk_window_set_keep_above(GTK_WINDOW(n->widget), topmost);
  }

  void RaiseNative(HWND hwnd) override {
    Native* n = Find(hwnd);
    if (n && gtk_widget_get_realized(n->widget)) gdk_window_raise(gtk_widget_get_window(n->widget));
  }

  // Without a window manager nothing would iconify the window: it would stay on the screen
  // while the layer takes it for minimised, deaf to every click. It is unmapped instead, and
  // mapped again where it stood when it is restored (a second start of the program does that).
  void MinimizeNative(HWND hwnd, bool minimized) override {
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

  void FocusNative(HWND hwnd) override {
    Native* n = Find(hwnd);
    if (!n) return;
    SetImClient(n);
    if (gtk_widget_get_mapped(n->widget))
      gdk_window_focus(gtk_widget_get_window(n->widget), EventTime(*n));
    else
      n->focus_on_map = true;
  }

  void Present(HWND hwnd, const gdi::Surface& image, BYTE alpha, bool per_pixel) override {
    Native* n = Find(hwnd);
    if (!n) return;
    n->image = image;
    n->opaque_image = gdi::Surface();
    n->alpha = alpha;
    n->per_pixel = per_pixel;
    gtk_widget_queue_draw(n->widget);
  }

  void SetShape(HWND hwnd, const std::vector<RECT>* rects) override {
    Native* n = Find(hwnd);
    if (!n) return;
    n->shape = rects ? std::optional(*rects) : std::nullopt;
    ApplyShape(*n);
  }

  void SetInputShape(HWND hwnd, const std::vector<RECT>* rects,
                     const std::vector<RECT>* solid) override {
    Native* n = Find(hwnd);
    if (!n) return;
    n->input_shape = rects ? std::optional(*rects) : std::nullopt;
    n->solid_shape = solid ? std::optional(*solid) : std::nullopt;
    ApplyShape(*n);
  }

  void GrabPointer(HWND hwnd) override {
    grab_window_ = hwnd;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    if (grabbed_) {
      gdk_seat_ungrab(seat);
      grabbed_ = false;
    }
    if (Native* n = Find(hwnd)) TryGrab(*n);
  }

  POINT PointerPosition() override {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    gint x = 0, y = 0;
    if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
    return POINT{x, y};
  }

  void ShowCursor(HWND under_pointer, UINT cursor_id) override {
    Native* n = Find(under_pointer);
    if (!n || !gtk_widget_get_realized(n->widget)) return;
    GdkCursor*& c = cursors_[cursor_id];
    if (!c) c = gdk_cursor_new_from_name(gtk_widget_get_display(n->widget), CursorName(cursor_id));
    gdk_window_set_cursor(gtk_widget_get_window(n->widget), c);
  }

  void BeginMoveDrag(HWND hwnd, POINT screen) override {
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

  void BeginSizeDrag(HWND hwnd, int wmsz_edge, POINT screen, SIZE min_track,
                     SIZE max_track) override {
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
    gtk_window_set_geometry_hints(
        GTK_WINDOW(n->widget), nullptr, &limits,
        static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
    gtk_window_begin_resize_drag(GTK_WINDOW(n->widget), EdgeFor(wmsz_edge), 1, screen.x, screen.y,
                                 gtk_get_current_event_time());
  }

  void Pump(bool wait, std::optional<uint64_t> next_timer_ms) override {
    if (timer_source_) {
      g_source_remove(timer_source_);
      timer_source_ = 0;
    }
    if (wait) {
      if (next_timer_ms) {
        uint64_t now = NowMs();
        guint delay = *next_timer_ms > now ? static_cast<guint>(*next_timer_ms - now) : 0;
        timer_source_ = g_timeout_add(delay, OnTimerDue, this);
      }
      gtk_main_iteration_do(TRUE);
    }
    // A bounded batch, so that posted work and timers are not starved by a flood of events.
    for (int i = 0; i < 64 && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
  }

  void SetClipboard(const std::vector<ClipboardItem>& items) override {
    auto* data = new std::vector<ClipboardItem>(items);
    std::vector<GtkTargetEntry> targets;
    std::vector<std::string> names;
    for (const ClipboardItem& item : items) {
      if (item.mime == "text/plain;charset=utf-8") {
        for (const char* t : {"UTF8_STRING", "text/plain;charset=utf-8", "TEXT", "STRING",
                              "text/plain", "COMPOUND_TEXT"})
          names.push_back(t);
      } else {
        names.push_back(item.mime);
      }
    }
    for (const std::string& name : names)
      targets.push_back(GtkTargetEntry{const_cast<char*>(name.c_str()), 0, 0});
    GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!gtk_clipboard_set_with_data(cb, targets.data(), static_cast<guint>(targets.size()),
                                     OnClipboardGet, OnClipboardClear, data)) {
      delete data;
      return;
    }
    gtk_clipboard_set_can_store(cb, nullptr, 0);
  }

  std::optional<std::string> ClipboardText() override {
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    if (!text) return std::nullopt;
    std::string out(text);
    g_free(text);
    return out;
  }

  std::optional<std::string> ClipboardData(const std::string& mime) override {
    GtkSelectionData* data = gtk_clipboard_wait_for_contents(
        gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), gdk_atom_intern(mime.c_str(), FALSE));
    if (!data) return std::nullopt;
    gint length = 0;
    const guchar* bytes = gtk_selection_data_get_data_with_length(data, &length);
    std::optional<std::string> out;
    if (bytes && length >= 0) out = std::string(reinterpret_cast<const char*>(bytes), length);
    gtk_selection_data_free(data);
    return out;
  }

  void SetImeArea(HWND hwnd, const RECT& screen_rect) override {
    Native* n = Find(hwnd);
    if (!n) return;
    RECT wr;
    GetWindowRect(hwnd, &wr);
    GdkRectangle r{screen_rect.left - wr.left, screen_rect.top - wr.top, screen_rect.Width(),
                   screen_rect.Height()};
    gtk_im_context_set_cursor_location(im_, &r);
  }

  // The input language follows the user's locale, which is what the input method serves.
  uintptr_t KeyboardLayout() override {
    const gchar* const* names = g_get_language_names();
    std::string lang = names && names[0] ? names[0] : "";
    struct Lang {
      const char* prefix;
      uintptr_t id;
    } const langs[] = {{"ko", 0x0412}, {"ja", 0x0411}, {"zh_TW", 0x0404}, {"zh", 0x0804}};
    for (const Lang& l : langs)
      if (lang.rfind(l.prefix, 0) == 0) return (l.id << 16) | l.id;
    return 0x04090409;
  }

  uintptr_t NativeWindowId(HWND hwnd) override {
    Native* n = Find(hwnd);
    if (!n) return 0;
    gtk_widget_realize(n->widget);
    GdkWindow* w = gtk_widget_get_window(n->widget);
    return w ? static_cast<uintptr_t>(gdk_x11_window_get_xid(w)) : 0;
  }

 private:
  Native* Find(HWND hwnd) {
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? nullptr : it->second.get();
  }

  // What drawing code reads through GetSystemMetrics and SystemParametersInfo.
  void PublishDisplay() {
    RECT s = ScreenRect(), w = WorkArea();
    gdi::SetDisplayInfo(gdi::DisplayInfo{s, w});
    unsigned delay = 0, interval = 0;
    Display* x = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    PublishDisplayMode(x, s);
    if (XkbGetAutoRepeatRate(x, XkbUseCoreKbd, &delay, &interval) && interval > 0)
      gdi::SetKeyboardRepeat(
          gdi::KeyboardRepeatFromTiming(static_cast<int>(delay), 1000.0 / interval));
  }

  // A crash report names the display mode. It is built on the reporter's own thread, which may
  // not ask the toolkit, so the text is made here and handed over.
  static void PublishDisplayMode(Display* x, const RECT& screen) {
    const int depth = DefaultDepth(x, DefaultScreen(x));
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

  static GdkMonitor* PrimaryMonitor() {
    GdkDisplay* d = gdk_display_get_default();
    if (!d) return nullptr;
    GdkMonitor* m = gdk_display_get_primary_monitor(d);
    return m ? m : gdk_display_get_monitor(d, 0);
  }

  void ApplyStyle(Native& n, const NativeWindowInfo& info) {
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

  // The pushed alpha (already cut to the region) or the region shapes the window. Cutting away
  // only fully transparent pixels changes nothing that shows, and it is what makes a window
  // manager's frame let clicks through there too. Without a compositor the screen cannot blend:
  // the soft shadow would show as a dark band, so the window keeps its at least half opaque
  // pixels only, and takes the mouse just where it shows. WS_EX_TRANSPARENT takes no clicks.
  void ApplyShape(Native& n) {
    const std::optional<std::vector<RECT>>& pushed = composited_ ? n.input_shape : n.solid_shape;
    const std::optional<std::vector<RECT>>& shape = pushed ? pushed : n.shape;
    cairo_region_t* visible = RegionOf(shape);
    gtk_widget_shape_combine_region(n.widget, visible);
    if (visible) cairo_region_destroy(visible);
    cairo_region_t* input = RegionOf(n.info.transparent ? std::vector<RECT>{} : shape);
    gtk_widget_input_shape_combine_region(n.widget, input);
    if (input) cairo_region_destroy(input);
  }

  // The time of the event being handled, else the server's time now: a window manager
  // refuses a focus request without a time, as one that may steal the focus.
  static guint32 EventTime(Native& n) {
    guint32 t = gtk_get_current_event_time();
    GdkWindow* w = gtk_widget_get_window(n.widget);
    return t != GDK_CURRENT_TIME || !w ? t : gdk_x11_get_server_time(w);
  }

  // A grab needs a viewable window: one that is not mapped yet is grabbed once it is.
  void TryGrab(Native& n) {
    if (grabbed_ || n.hwnd != grab_window_ || !gtk_widget_get_mapped(n.widget)) return;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    grabbed_ =
        gdk_seat_grab(seat, gtk_widget_get_window(n.widget), GDK_SEAT_CAPABILITY_ALL_POINTING, TRUE,
                      nullptr, nullptr, nullptr, nullptr) == GDK_GRAB_SUCCESS;
  }

  void DropWidget(Native& n) {
    g_signal_handlers_disconnect_by_data(n.widget, &n);
    g_signal_handlers_disconnect_by_data(n.widget, this);
    gtk_widget_destroy(n.widget);
  }

  void SetImClient(Native* n) {
    if (n && gtk_widget_get_realized(n->widget)) {
      gtk_im_context_set_client_window(im_, gtk_widget_get_window(n->widget));
      im_window_ = n->hwnd;
      gtk_im_context_focus_in(im_);
    } else if (!n) {
      gtk_im_context_focus_out(im_);
      gtk_im_context_set_client_window(im_, nullptr);
      im_window_ = nullptr;
    }
  }

  // Without a compositor what the shape keeps shows opaque, in its straight colours.
  static gboolean OnDraw(GtkWidget*, cairo_t* cr, Native* n) {
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    if (n->image.Empty() || n->alpha == 0) return TRUE;
    const bool blends = n->backend->composited_;
    const bool per_pixel = n->per_pixel && blends;
    if (n->per_pixel && !blends && n->opaque_image.Empty()) n->opaque_image = OpaqueCopy(n->image);
    gdi::Surface& image = n->per_pixel && !blends ? n->opaque_image : n->image;
    cairo_surface_t* s =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(image.Data()),
                                            per_pixel ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                            image.Width(), image.Height(), image.Stride());
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_surface(cr, s, 0, 0);
    if (n->alpha == 255 || !blends)
      cairo_paint(cr);
    else
      cairo_paint_with_alpha(cr, n->alpha / 255.0);
    cairo_surface_destroy(s);
    return TRUE;
  }

  // Owned windows (menus, drop-downs, hints, message boxes) have an alpha channel only where a
  // compositor blends them. Without one the X server composites such windows itself, and where
  // a shaped one reaches past its owner it left black in what the shape cuts away: a menu's
  // shadow showed as a black band over the main window. Windows of their own keep it: the
  // helper's embedded page shows in part only in a window without one.
  GdkVisual* VisualFor(GtkWidget* w, const NativeWindowInfo& info) const {
    GdkScreen* screen = gtk_widget_get_screen(w);
    GdkVisual* rgba = composited_ || !info.owner ? gdk_screen_get_rgba_visual(screen) : nullptr;
    return rgba ? rgba : gdk_screen_get_system_visual(screen);
  }

  // The visual is fixed once the native window exists: one that no longer fits the screen is
  // made again, shown where it stood if it was shown.
  void MatchVisual(Native& n) {
    GdkVisual* want = VisualFor(n.widget, n.info);
    if (gtk_widget_get_visual(n.widget) == want) return;
    GtkWindow* win = GTK_WINDOW(n.widget);
    const bool shown = gtk_widget_get_visible(n.widget);
    if (gtk_widget_get_realized(n.widget)) {
      gint x = 0, y = 0, width = 0, height = 0;
      gtk_window_get_position(win, &x, &y);
      gtk_window_get_size(win, &width, &height);
      if (grab_window_ == n.hwnd && grabbed_) {
        gdk_seat_ungrab(gdk_display_get_default_seat(gdk_display_get_default()));
        grabbed_ = false;
      }
      if (im_window_ == n.hwnd) SetImClient(nullptr);
      n.focus_on_map = shown && gtk_window_is_active(win);
      gtk_widget_hide(n.widget);
      gtk_widget_unrealize(n.widget);
      n.requested = RECT{x, y, x + width, y + height};
      n.move_pending = true;
    }
    gtk_widget_set_visual(n.widget, want);
    if (!shown) return;
    gtk_window_set_focus_on_map(win, n.focus_on_map);
    gtk_widget_show(n.widget);
    gtk_window_move(win, n.requested.left, n.requested.top);
    gtk_window_resize(win, std::max<LONG>(n.requested.Width(), 1),
                      std::max<LONG>(n.requested.Height(), 1));
  }

  // A compositor started or stopped: the windows' visuals, shapes and pixels follow.
  static void OnCompositedChanged(GdkScreen* screen, GtkBackend* self) {
    self->composited_ = gdk_screen_is_composited(screen);
    for (auto& [h, n] : self->windows_) {
      self->MatchVisual(*n);
      self->ApplyShape(*n);
      gtk_widget_queue_draw(n->widget);
    }
  }

  static POINT Root(double x, double y) {
    return POINT{static_cast<LONG>(x >= 0 ? x + 0.5 : x - 0.5),
                 static_cast<LONG>(y >= 0 ? y + 0.5 : y - 0.5)};
  }

  static bool WindowManagerRuns() {
    const char* name = gdk_x11_screen_get_window_manager_name(gdk_screen_get_default());
    return name && std::string_view(name) != "unknown";
  }

  static bool WindowManagerMoves() {
    return gdk_x11_screen_supports_net_wm_hint(gdk_screen_get_default(),
                                               gdk_atom_intern_static_string("_NET_WM_MOVERESIZE"));
  }

  // A move or size drag of our own, where no window manager runs: the window, or the edges
  // being dragged (kept within the track sizes), follow the pointer.
  static bool OwnMoveMotion(Native* n, POINT at) {
    OwnMove& m = n->backend->own_move_;
    if (m.hwnd != n->hwnd) return false;
    const LONG dx = at.x - m.start.x, dy = at.y - m.start.y;
    if (!m.edge) {
      gtk_window_move(GTK_WINDOW(n->widget), m.bounds.left + dx, m.bounds.top + dy);
      return true;
    }
    RECT r = m.bounds;
    const bool left = m.edge == WMSZ_LEFT || m.edge == WMSZ_TOPLEFT || m.edge == WMSZ_BOTTOMLEFT;
    const bool right =
        m.edge == WMSZ_RIGHT || m.edge == WMSZ_TOPRIGHT || m.edge == WMSZ_BOTTOMRIGHT;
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

  static gboolean OnMotion(GtkWidget*, GdkEventMotion* e, Native* n) {
    if (OwnMoveMotion(n, Root(e->x_root, e->y_root))) return TRUE;
    Guarded([&] { input::SyncButtons(ButtonMask(e->state)); });
    Guarded([&] { input::MouseMove(n->hwnd, Root(e->x_root, e->y_root)); });
    return TRUE;
  }

  static gboolean OnButton(GtkWidget*, GdkEventButton* e, Native* n) {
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
      // Outside the program while a menu-style popup holds the grab: to the program another
      // application took the activation. The native focus stayed with us, so the focus
      // events that follow the grab's end are not a return.
      self->ignore_focus_in_ = true;
      Guarded([] { input::AppActivation(false, nullptr); });
      return TRUE;
    }
    if (press) self->ignore_focus_in_ = false;
    Guarded([&] { input::MouseButton(n->hwnd, at, button, press); });
    return TRUE;
  }

  static gboolean OnScroll(GtkWidget*, GdkEventScroll* e, Native* n) {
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

  static gboolean OnKey(GtkWidget*, GdkEventKey* e, Native* n) {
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

  // The pointer is over this window now: a window that appeared under it, one the pointer came
  // into, or one whose grab began with the pointer on it hears it as a mouse move at once, as on
  // Windows, and need not wait for the pointer to move again. A motion made while a window
  // manager was still mapping the window went to the manager's frame, not to the window, so
  // without this a drop-down that opened under the pointer lit no row.
  static gboolean OnEnter(GtkWidget*, GdkEventCrossing* e, Native* n) {
    if (e->mode != GDK_CROSSING_NORMAL && e->mode != GDK_CROSSING_GRAB &&
        e->mode != GDK_CROSSING_UNGRAB)
      return FALSE;
    if (OwnMoveMotion(n, Root(e->x_root, e->y_root))) return FALSE;
    Guarded([&] { input::MouseMove(n->hwnd, Root(e->x_root, e->y_root)); });
    return FALSE;
  }

  // Our windows hold no native windows of their own, so a crossing into an inferior one is into
  // an embedded page, where the pointer is as far out of reach as outside the window.
  static gboolean OnLeave(GtkWidget*, GdkEventCrossing* e, Native* n) {
    if (e->mode == GDK_CROSSING_NORMAL) Guarded([&] { input::PointerLeft(n->hwnd); });
    return FALSE;
  }

  static gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, Native* n) {
    // Within the application the layer decides which window is active; the window system's
    // focus only tells that the application came back.
    if (!IsWindow(n->hwnd) || n->backend->ignore_focus_in_) return FALSE;
    Guarded([&] { input::AppActivation(true, n->hwnd); });
    return FALSE;
  }

  static gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, GtkBackend* self) {
    if (!self->activation_check_) self->activation_check_ = g_idle_add(CheckActivation, self);
    return FALSE;
  }

  // Whether the X keyboard focus is on a window of this program.
  static bool NativeFocusIsOurs() {
    GdkDisplay* d = gdk_display_get_default();
    Window focus = None;
    int revert = 0;
    XGetInputFocus(gdk_x11_display_get_xdisplay(d), &focus, &revert);
    return focus != None && focus != PointerRoot && gdk_x11_window_lookup_for_display(d, focus);
  }

  static gboolean CheckActivation(gpointer data) {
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

  static gboolean OnConfigure(GtkWidget*, GdkEventConfigure* e, Native* n) {
    RECT r{e->x, e->y, e->x + e->width, e->y + e->height};
    if (n->move_pending) {
      if (r == n->requested) n->move_pending = false;
      return FALSE;
    }
    Guarded([&] { input::NativeBounds(n->hwnd, r); });
    return FALSE;
  }

  static gboolean OnWindowState(GtkWidget*, GdkEventWindowState* e, Native* n) {
    if (e->changed_mask & GDK_WINDOW_STATE_ICONIFIED)
      Guarded([&] {
        input::NativeMinimized(n->hwnd, e->new_window_state & GDK_WINDOW_STATE_ICONIFIED);
      });
    return FALSE;
  }

  static gboolean OnDelete(GtkWidget*, GdkEvent*, Native* n) {
    Guarded([&] { input::NativeCloseRequest(n->hwnd); });
    return TRUE;
  }

  static gboolean OnMap(GtkWidget* w, GdkEvent*, Native* n) {
    gtk_window_move(GTK_WINDOW(w), n->requested.left, n->requested.top);
    n->backend->TryGrab(*n);
    if (n->focus_on_map) {
      n->focus_on_map = false;
      gdk_window_focus(gtk_widget_get_window(w), EventTime(*n));
      n->backend->SetImClient(n);
    }
    return FALSE;
  }

  static gboolean OnTimerDue(gpointer data) {
    static_cast<GtkBackend*>(data)->timer_source_ = 0;
    return G_SOURCE_REMOVE;
  }

  static void OnCommit(GtkIMContext*, const gchar* text, GtkBackend*) {
    Guarded([&] { input::Text(base::FromUtf8(text)); });
  }
  static void OnPreeditStart(GtkIMContext*, GtkBackend*) {
    Guarded([] { input::CompositionStarted(); });
  }
  static void OnPreeditEnd(GtkIMContext*, GtkBackend*) {
    Guarded([] { input::CompositionEnded(); });
  }

  static void OnClipboardGet(GtkClipboard*, GtkSelectionData* sel, guint, gpointer data) {
    auto* items = static_cast<std::vector<ClipboardItem>*>(data);
    gchar* target = gdk_atom_name(gtk_selection_data_get_target(sel));
    std::string name = target ? target : "";
    g_free(target);
    for (const ClipboardItem& item : *items) {
      if (item.mime == name) {
        gtk_selection_data_set(sel, gtk_selection_data_get_target(sel), 8,
                               reinterpret_cast<const guchar*>(item.bytes.data()),
                               static_cast<gint>(item.bytes.size()));
        return;
      }
    }
    for (const ClipboardItem& item : *items) {
      if (item.mime == "text/plain;charset=utf-8") {
        gtk_selection_data_set_text(sel, item.bytes.data(), static_cast<gint>(item.bytes.size()));
        return;
      }
    }
  }

  static void OnClipboardClear(GtkClipboard*, gpointer data) {
    delete static_cast<std::vector<ClipboardItem>*>(data);
  }

  std::map<HWND, std::unique_ptr<Native>> windows_;
  bool composited_ = false;  // the screen blends per-pixel alpha
  std::map<UINT, GdkCursor*> cursors_;
  GtkIMContext* im_ = nullptr;
  HWND im_window_ = nullptr;
  HWND grab_window_ = nullptr;
  struct OwnMove {
    HWND hwnd = nullptr;
    POINT start{};
    RECT bounds{};
    int edge = 0;  // 0 moves, else the WMSZ_ edge being dragged
    SIZE min{1, 1};
    SIZE max{1 << 20, 1 << 20};
  };
  OwnMove own_move_;
  bool grabbed_ = false;
  bool ignore_focus_in_ = false;
  guint timer_source_ = 0;
  guint activation_check_ = 0;
};

}  // namespace

bool InstallGtkBackend(const char* program_name, const char* program_class) {
  // WM_CLASS: the instance is the program's name, the class its own name for desktops.
  if (program_name) g_set_prgname(program_name);
  if (!StartGtk()) return false;
  // After GTK's start, which sets the class from the name.
  if (program_class) gdk_set_program_class(program_class);
  InstallBackend(std::make_unique<GtkBackend>());
  return true;
}

}  // namespace vt::win
