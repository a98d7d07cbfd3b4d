#include "platform/win/gtk/activation_rules.h"

namespace vt::win::gtk {

XFocus XFocusOf(uint64_t focus, uint64_t root, bool known) {
  if (focus == kXFocusNone) return XFocus::kNone;
  if (focus == kXFocusPointerRoot) return XFocus::kPointerRoot;
  if (focus == root) return XFocus::kRoot;
  return known ? XFocus::kOurs : XFocus::kElsewhere;
}

Activation ActivationRules::Decide(FocusEvent event, const FocusFacts& facts) {
  switch (event) {
    case FocusEvent::kKeyDown:
      return KeyDown(facts);
    case FocusEvent::kFocusIn:
      // Within the application the layer decides which window is active; the window
      // system's focus only tells that the application came back.
      return facts.window_live && !muted_ ? Activation::kActivate : Activation::kNone;
    case FocusEvent::kFocusGone:
      return FocusGone(facts);
    case FocusEvent::kPressInside:
      muted_ = false;
      return Activation::kNone;
    case FocusEvent::kPressOutsideDuringGrab:
      // To the program another application took the activation.
      muted_ = true;
      return Activation::kDeactivate;
  }
  return Activation::kNone;
}

// A key that X hands to a window while the program has no active window, or while the X focus
// is not on a window of ours (the window that held it closed and no window manager gave it on,
// so keys go to the window under the pointer): that window has the keyboard, and takes the
// activation as a focus-in would have given it.
Activation ActivationRules::KeyDown(const FocusFacts& facts) const {
  if (muted_ || !facts.window_live) return Activation::kNone;
  const bool keyboard_here = !facts.layer_has_active || facts.x_focus != XFocus::kOurs;
  return keyboard_here ? Activation::kActivate : Activation::kNone;
}

Activation ActivationRules::FocusGone(const FocusFacts& facts) {
  if (muted_ && facts.x_focus != XFocus::kOurs) muted_ = false;
  return facts.native_active ? Activation::kNone : Activation::kDeactivate;
}

}  // namespace vt::win::gtk
