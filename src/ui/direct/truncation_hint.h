// The hint of a control whose text may be cut short: while the text does not fit, the hint
// shows the whole text; once it fits again, the hint the control had before comes back.
#pragma once

#include "base/text.h"
#include "classlib/control.h"

namespace vt::direct {

class TruncationHint {
 public:
  // Saves the control's hint once, on the first cut, and restores exactly that hint when the
  // text fits again. A saved hint that was empty is restored too.
  void Follow(classlib::TControl& control, bool truncated, const base::String& text);
  bool Saved() const { return saved_; }

 private:
  bool saved_ = false;
  base::String hint_;
  bool show_hint_ = false;
};

}  // namespace vt::direct
