// The scroll bars that the edit and the list view draw inside themselves: a flat track and a
// thumb. A press before or after the thumb moves a page; the thumb can be dragged.
#pragma once

#include "platform/gdi/canvas.h"
#include "platform/win/window.h"

namespace vt::win::controls {

class ScrollBar {
 public:
  explicit ScrollBar(bool horizontal = false) : horizontal_(horizontal) {}
  // The bar's place in the control (empty: no bar) and what it scrolls, in any unit.
  void SetArea(const RECT& area) { area_ = area; }
  const RECT& area() const { return area_; }
  bool Shown() const { return !area_.IsEmpty(); }
  void SetRange(int total, int page);
  int pos() const { return pos_; }
  int page() const { return page_; }
  int Max() const;
  // Moves to `pos` kept in range; true when it changed.
  bool ScrollTo(int pos);

  void Paint(gdi::Canvas& c) const;
  // True when the press was on the bar (it is then the bar's); the position may change.
  bool Press(POINT p);
  // While a thumb drag runs: follows the pointer; true when the position changed.
  bool Drag(POINT p);
  void Release() { dragging_ = false; }
  bool dragging() const { return dragging_; }

 private:
  RECT Thumb() const;
  int Along(POINT p) const { return horizontal_ ? p.x - area_.left : p.y - area_.top; }
  int Track() const { return horizontal_ ? area_.Width() : area_.Height(); }

  bool horizontal_;
  RECT area_;
  int total_ = 0;
  int page_ = 0;
  int pos_ = 0;
  bool dragging_ = false;
  int grip_ = 0;  // where in the thumb the drag took hold
};

}  // namespace vt::win::controls
