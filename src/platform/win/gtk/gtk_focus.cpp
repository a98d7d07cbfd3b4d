// The GTK backend's keys, focus and activation: it gathers the facts of each native event that
// bears on the activation and does what the activation rules decide.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "platform/win/gtk/activation_rules.h"
#include "platform/win/gtk/gtk_backend_class.h"
#include "platform/win/gtk/gtk_keys.h"
#include "platform/win/input_sink.h"
#include "platform/win/window.h"

namespace vt::win::gtk {
namespace {

// CurrentXFocus passes raw X ids to XFocusOf, so the rules' constants must equal Xlib's or the
// build stops.
static_assert(kXFocusNone == None && kXFocusPointerRoot == PointerRoot);

// Where X says the keyboard focus is.
XFocus CurrentXFocus() {
  GdkDisplay* d = gdk_display_get_default();
  Window focus = None;
  int revert = 0;
  Display* x = gdk_x11_display_get_xdisplay(d);
  XGetInputFocus(x, &focus, &revert);
  // None and PointerRoot are special values, not windows, so they are ruled out before the lookup.
  // The lookup finds only windows GDK knows in this process; another program's focus window gives
  // false.
  const bool known =
      focus != None && focus != PointerRoot && gdk_x11_window_lookup_for_display(d, focus);
  return XFocusOf(focus, DefaultRootWindow(x), known);
}

}  // namespace

gboolean GtkBackend::OnKey(GtkWidget*, GdkEventKey* e, Native* n) {
  GtkBackend* self = n->backend;
  bool down = e->type == GDK_KEY_PRESS;
  // Only a press can change the activation, and it does so before input::Key sees the key.
  if (down) {
    FocusFacts facts;
    facts.x_focus = CurrentXFocus();
    facts.window_live = IsWindow(n->hwnd);
    facts.layer_has_active = GetActiveWindow() != nullptr;
    Follow(self->activation_.Decide(FocusEvent::kKeyDown, facts), n->hwnd);
  }
  UINT vk = VirtualKeyFor(e->keyval);
  bool eaten = false;
  // A key without a code, or one whose handler throws, leaves `eaten` false and still reaches the
  // input method.
  if (vk) Guarded([&] { eaten = input::Key(vk, down); });
  if (!eaten) gtk_im_context_filter_keypress(self->im_, e);
  return TRUE;
}

gboolean GtkBackend::OnFocusIn(GtkWidget*, GdkEventFocus*, Native* n) {
  FocusFacts facts;
  facts.window_live = IsWindow(n->hwnd);
  Follow(n->backend->activation_.Decide(FocusEvent::kFocusIn, facts), n->hwnd);
  return FALSE;
}

gboolean GtkBackend::OnFocusOut(GtkWidget*, GdkEventFocus*, GtkBackend* self) {
  // The check waits for idle, so that a focus-in on another of our windows can arrive first. A
  // nonzero id means one is already queued, and further focus-outs share it.
  if (!self->activation_check_) self->activation_check_ = g_idle_add(CheckActivation, self);
  return FALSE;
}

gboolean GtkBackend::CheckActivation(gpointer data) {
  auto* self = static_cast<GtkBackend*>(data);
  // Cleared before Follow runs, so a focus-out raised from there can queue a new check.
  self->activation_check_ = 0;
  FocusFacts facts;
  facts.x_focus = CurrentXFocus();
  facts.native_active = false;
  for (auto& [h, n] : self->windows_)
    if (gtk_window_is_active(GTK_WINDOW(n->widget))) facts.native_active = true;
  Follow(self->activation_.Decide(FocusEvent::kFocusGone, facts), nullptr);
  return G_SOURCE_REMOVE;
}

// Any other decision does nothing. `window` matters only for kActivate.
void GtkBackend::Follow(Activation activation, HWND window) {
  if (activation == Activation::kActivate)
    Guarded([&] { input::AppActivation(true, window); });
  else if (activation == Activation::kDeactivate)
    Guarded([] { input::AppActivation(false, nullptr); });
}

}  // namespace vt::win::gtk
