#include "platform/win/gtk/gtk_backend.h"

#include <gtk/gtk.h>

#include "base/dispatcher.h"
#include "platform/win/gtk/gtk_backend_class.h"
#include "platform/win/gtk/gtk_display.h"
#include "platform/win/gtk/gtk_start.h"
#include "platform/win/window.h"

namespace vt::win {
namespace gtk {

GtkBackend::GtkBackend() {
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

GtkBackend::~GtkBackend() {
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

void GtkBackend::Wake() {
  g_main_context_wakeup(nullptr);
}

uint64_t GtkBackend::NowMs() {
  return static_cast<uint64_t>(g_get_monotonic_time() / 1000);
}

void GtkBackend::Pump(bool wait, std::optional<uint64_t> next_timer_ms) {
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

gboolean GtkBackend::OnTimerDue(gpointer data) {
  static_cast<GtkBackend*>(data)->timer_source_ = 0;
  return G_SOURCE_REMOVE;
}

Native* GtkBackend::Find(HWND hwnd) {
  auto it = windows_.find(hwnd);
  return it == windows_.end() ? nullptr : it->second.get();
}

}  // namespace gtk

bool InstallGtkBackend(const char* program_name, const char* program_class) {
  // WM_CLASS: the instance is the program's name, the class its own name for desktops.
  if (program_name) g_set_prgname(program_name);
  if (!StartGtk()) return false;
  // After GTK's start, which sets the class from the name.
  if (program_class) gdk_set_program_class(program_class);
  InstallBackend(std::make_unique<gtk::GtkBackend>());
  return true;
}

}  // namespace vt::win
