// The hint window (THintWindow): a small top-level window that shows a hint text near the
// pointer without taking the activation.
#pragma once

#include "classlib/graphic_control.h"

namespace vt::classlib {

class THintWindow : public TCustomControl {
 public:
  explicit THintWindow(TComponent* owner);
  std::string ClassName() const override { return "THintWindow"; }

  // The size the text needs, wrapped at `max_width` (a longer word broken there), with the
  // window's margins.
  TRect CalcHintRect(int max_width, const base::String& text);
  // As much of `text` as a hint `max_width` wide and at most `max_height` high can show: the
  // whole text when it fits, else a head that just passes that height. A very long text (a
  // path of thousands of characters) is never laid out whole for a hint.
  base::String FittingText(int max_width, int max_height, const base::String& text);
  // Shows `text` in `rect` (screen coordinates).
  void ActivateHint(const TRect& rect, const base::String& text);
  void ReleaseHandle();
  bool IsShowing() const;
  void WndProc(TMessage& message) override;

 protected:
  void CreateParams(TCreateParams& params) override;
  void Paint() override;
};

}  // namespace vt::classlib
