// The pointer half of a skinned scroll bar: which part is hot and pressed, dragging the thumb,
// and the steps that repeat while a button or a page area is held. The bar that owns it gives
// the layout, the range and the two ways out: the scroll event and the "changed" signal.
#pragma once

#include <memory>

#include "classlib/timer.h"
#include "ui/direct/scroll_bar_model.h"

namespace vt::direct {

class ScrollBarHost {
 public:
  virtual ~ScrollBarHost() = default;
  virtual TVellScrollkind Kind() const = 0;
  virtual ScrollGeometry Geometry() const = 0;
  virtual ScrollRange& Range() = 0;
  // OnScroll: a new position is proposed or reached; the handler may change it.
  virtual void Scroll(int& position) = 0;
  // The bar's look changed (a flag, the position).
  virtual void Changed() = 0;
};

enum class ScrollPart { None, LtButton, RbButton, Thumb, PageBack, PageForward };

class ScrollBarInput {
 public:
  explicit ScrollBarInput(ScrollBarHost& host) : host_(host) {}
  ScrollBarInput(const ScrollBarInput&) = delete;
  ScrollBarInput& operator=(const ScrollBarInput&) = delete;

  // Left button only; the bar takes the focus itself.
  void MouseDown();
  void MouseMove(gdi::Point p, bool left_held);
  void MouseUp();
  void MouseLeave();
  // One wheel notch while the bar has the focus.
  void Wheel(int wheel_delta);

  bool Hot(ScrollPart part) const { return hot_[Index(part)]; }
  bool Pressed(ScrollPart part) const { return pressed_[Index(part)]; }
  int GrabOffset() const { return grab_offset_; }
  bool Repeating() const { return timer_ && timer_->Enabled(); }

 private:
  static int Index(ScrollPart part) { return static_cast<int>(part); }
  void StartRepeat(bool first);
  void RepeatTick();
  void Step(ScrollStep step);
  bool UpdatePageHot(ScrollPart part, const Rect& rect);
  void DragThumb(gdi::Point p);
  void TrackHot(gdi::Point p);

  ScrollBarHost& host_;
  bool hot_[6] = {};
  bool pressed_[6] = {};
  int grab_offset_ = -1;
  gdi::Point last_mouse_{-1, -1};
  std::unique_ptr<classlib::TTimer> timer_;
};

}  // namespace vt::direct
