// The GTK backend's pixels: the pushed image drawn with cairo, the window's visible and input
// shapes, and the visual each window takes, with or without a compositor.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstddef>

#include "platform/gdi/system.h"
#include "platform/win/gtk/gtk_backend_class.h"

namespace vt::win::gtk {
namespace {

// The straight colours of a premultiplied image, opaque: what a screen that cannot blend shows.
gdi::Surface OpaqueCopy(const gdi::Surface& image) {
  gdi::Surface out = image;
  uint32_t* px = out.Data();
  const size_t count = static_cast<size_t>(out.Stride() / 4) * out.Height();
  std::transform(px, px + count, px, gdi::OpaqueStraightPixel);
  return out;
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

}  // namespace

void GtkBackend::Present(HWND hwnd, const gdi::Surface& image, BYTE alpha, bool per_pixel) {
  Native* n = Find(hwnd);
  if (!n) return;
  n->image = image;
  n->opaque_image = gdi::Surface();
  n->alpha = alpha;
  n->per_pixel = per_pixel;
  gtk_widget_queue_draw(n->widget);
}

void GtkBackend::SetShape(HWND hwnd, const std::vector<RECT>* rects) {
  Native* n = Find(hwnd);
  if (!n) return;
  n->shape = rects ? std::optional(*rects) : std::nullopt;
  ApplyShape(*n);
}

void GtkBackend::SetInputShape(HWND hwnd, const std::vector<RECT>* rects,
                               const std::vector<RECT>* solid) {
  Native* n = Find(hwnd);
  if (!n) return;
  n->input_shape = rects ? std::optional(*rects) : std::nullopt;
  n->solid_shape = solid ? std::optional(*solid) : std::nullopt;
  ApplyShape(*n);
}

// The pushed alpha (already cut to the region) or the region shapes the window. Cutting away
// only fully transparent pixels changes nothing that shows, and it is what makes a window
// manager's frame let clicks through there too. Without a compositor the screen cannot blend:
// the soft shadow would show as a dark band, so the window keeps its at least half opaque
// pixels only, and takes the mouse just where it shows. WS_EX_TRANSPARENT takes no clicks.
void GtkBackend::ApplyShape(Native& n) {
  const std::optional<std::vector<RECT>>& pushed = composited_ ? n.input_shape : n.solid_shape;
  const std::optional<std::vector<RECT>>& shape = pushed ? pushed : n.shape;
  cairo_region_t* visible = RegionOf(shape);
  gtk_widget_shape_combine_region(n.widget, visible);
  if (visible) cairo_region_destroy(visible);
  cairo_region_t* input = RegionOf(n.info.transparent ? std::vector<RECT>{} : shape);
  gtk_widget_input_shape_combine_region(n.widget, input);
  if (input) cairo_region_destroy(input);
}

// Without a compositor what the shape keeps shows opaque, in its straight colours.
gboolean GtkBackend::OnDraw(GtkWidget*, cairo_t* cr, Native* n) {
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
GdkVisual* GtkBackend::VisualFor(GtkWidget* w, const NativeWindowInfo& info) const {
  GdkScreen* screen = gtk_widget_get_screen(w);
  GdkVisual* rgba = composited_ || !info.owner ? gdk_screen_get_rgba_visual(screen) : nullptr;
  return rgba ? rgba : gdk_screen_get_system_visual(screen);
}

// The visual is fixed once the native window exists: one that no longer fits the screen is
// made again, shown where it stood if it was shown.
void GtkBackend::MatchVisual(Native& n) {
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
void GtkBackend::OnCompositedChanged(GdkScreen* screen, GtkBackend* self) {
  self->composited_ = gdk_screen_is_composited(screen);
  for (auto& [h, n] : self->windows_) {
    self->MatchVisual(*n);
    self->ApplyShape(*n);
    gtk_widget_queue_draw(n->widget);
  }
}

}  // namespace vt::win::gtk
