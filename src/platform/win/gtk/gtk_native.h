// What the GTK backend keeps of each top-level window, and how its GLib callbacks call into the
// window layer.
#pragma once

#include <gtk/gtk.h>

#include <exception>
#include <optional>
#include <vector>

#include "base/dispatcher.h"
#include "platform/gdi/surface.h"
#include "platform/win/backend.h"

namespace vt::win::gtk {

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

}  // namespace vt::win::gtk
