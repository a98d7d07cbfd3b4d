// When native events make the program active or inactive under X, and with which window. The
// GTK backend gathers the facts (where X says the keyboard focus is, whether the event's window
// is still a window of the layer, whether the layer has an active window, whether GTK counts
// one of the program's windows as active) and does what these rules decide; they ask nothing
// of X or GTK themselves, so they are tested without an X server.
#pragma once

#include <cstdint>

namespace vt::win::gtk {

// XGetInputFocus's answers that name no window (X's None and PointerRoot).
inline constexpr uint64_t kXFocusNone = 0;
inline constexpr uint64_t kXFocusPointerRoot = 1;

// Where the X keyboard focus is.
enum class XFocus {
  kNone,         // nowhere: X drops the keys
  kPointerRoot,  // X hands the keys to the window under the pointer
  kRoot,         // the same: where the focus went when the window holding it closed
  kOurs,         // a window of this program
  kElsewhere,    // another program's window
};

// `focus` is XGetInputFocus's answer, `root` the screen's root window, `known` whether GDK wraps
// the focus window. GDK wraps the root window too, which is not one of ours.
XFocus XFocusOf(uint64_t focus, uint64_t root, bool known);

// The native events that bear on the activation.
enum class FocusEvent {
  kKeyDown,
  kFocusIn,
  // A window lost the native focus; checked once the events of that moment have run.
  kFocusGone,
  // A button went down in a window of ours, or outside the program while a menu-style popup
  // held the pointer grab.
  kPressInside,
  kPressOutsideDuringGrab,
};

// The backend gathers for each event what its rule reads: for a key, where X's focus is, whether
// the window lives and whether the layer has an active window; for a focus-in, whether the
// window lives; for the check after a focus-out, where X's focus is and whether GTK counts one
// of the program's windows as active; for a press, nothing.
struct FocusFacts {
  XFocus x_focus = XFocus::kOurs;
  bool window_live = true;       // the event's window is still a window of the layer
  bool layer_has_active = true;  // the layer has an active window
  bool native_active = true;     // GTK counts one of the program's windows as active
};

// What the layer hears: nothing, the program became active with the event's window, or it
// lost the activation.
enum class Activation { kNone, kActivate, kDeactivate };

class ActivationRules {
 public:
  Activation Decide(FocusEvent event, const FocusFacts& facts);

 private:
  Activation KeyDown(const FocusFacts& facts) const;
  Activation FocusGone(const FocusFacts& facts);

  // After a press outside the program while a menu-style popup held the grab, the native
  // focus stayed with us: the focus events that follow the grab's end are not a return, and
  // mean nothing until the X focus has really gone elsewhere.
  bool muted_ = false;
};

}  // namespace vt::win::gtk
