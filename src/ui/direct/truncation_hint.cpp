/*
 * Swaps a control's hint for its full text and back; saved_ tells which of the two is showing.
 */
#include "ui/direct/truncation_hint.h"

namespace vt::direct {

void TruncationHint::Follow(classlib::TControl& control, bool truncated, const base::String& text) {
  if (truncated) {
    // Saving again on a later cut would overwrite the control's hint with our text.
    if (!saved_) {
      saved_ = true;
      hint_ = control.Hint();
      show_hint_ = control.ShowHint();
    }
    control.SetHint(text);
    control.SetShowHint(true);
  } else if (saved_) {
    control.SetHint(hint_);
    control.SetShowHint(show_hint_);
    saved_ = false;
    hint_.clear();
  }
}

}  // namespace vt::direct
