// The GTK backend's input method: one context that follows the focused window, its
// composition's place, and the keyboard layout the program reports.
#include <gtk/gtk.h>

#include <string>

#include "platform/win/gtk/gtk_backend_class.h"
#include "platform/win/input_sink.h"
#include "platform/win/window.h"

namespace vt::win::gtk {

void GtkBackend::SetImClient(Native* n) {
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

void GtkBackend::SetImeArea(HWND hwnd, const RECT& screen_rect) {
  Native* n = Find(hwnd);
  if (!n) return;
  RECT wr;
  GetWindowRect(hwnd, &wr);
  GdkRectangle r{screen_rect.left - wr.left, screen_rect.top - wr.top, screen_rect.Width(),
                 screen_rect.Height()};
  gtk_im_context_set_cursor_location(im_, &r);
}

// The input language follows the user's locale, which is what the input method serves.
uintptr_t GtkBackend::KeyboardLayout() {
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

void GtkBackend::OnCommit(GtkIMContext*, const gchar* text, GtkBackend*) {
  Guarded([&] { input::Text(base::FromUtf8(text)); });
}

void GtkBackend::OnPreeditStart(GtkIMContext*, GtkBackend*) {
  Guarded([] { input::CompositionStarted(); });
}

void GtkBackend::OnPreeditEnd(GtkIMContext*, GtkBackend*) {
  Guarded([] { input::CompositionEnded(); });
}

}  // namespace vt::win::gtk
