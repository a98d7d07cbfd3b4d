/*
 * Turns mouse events into steps, thumb drags and hot or pressed looks, working through the host's
 * geometry and range. Moves without the button mark the part under the pointer, and a press acts
 * on those marks. A press on the thumb starts a drag; elsewhere it steps at once and then repeats
 * by timer until the release.
 */
#include "ui/direct/scroll_bar_input.h"

namespace vt::direct {

namespace {

// The first hot part in this order takes the press, so where rectangles overlap a button wins over
// the thumb.
constexpr ScrollPart kPressOrder[] = {ScrollPart::LtButton, ScrollPart::RbButton, ScrollPart::Thumb,
                                      ScrollPart::PageBack, ScrollPart::PageForward};

}  // namespace

void ScrollBarInput::MouseDown() {
  ScrollPart pressed = ScrollPart::None;
  for (ScrollPart part : kPressOrder) {
    if (!Hot(part)) continue;
    pressed = part;
    break;
  }
  if (pressed == ScrollPart::None) return;
  pressed_[Index(pressed)] = true;
  if (pressed == ScrollPart::Thumb) {
    ScrollGeometry g = host_.Geometry();
    // Keeps the grabbed spot under the pointer: a press at 57 on a thumb starting at 50 stores 7,
    // and a drag to 80 then puts the thumb at 73.
    grab_offset_ =
        Along(host_.Kind(), last_mouse_) - Along(host_.Kind(), {g.thumb.left, g.thumb.top});
    return;
  }
  host_.Changed();
  StartRepeat(true);
}

void ScrollBarInput::MouseMove(gdi::Point p, bool left_held) {
  last_mouse_ = p;
  // Hot marks stay frozen while the button is held, so a drag across other parts does not light
  // them up.
  if (left_held) {
    if (Pressed(ScrollPart::Thumb)) DragThumb(p);
    return;
  }
  TrackHot(p);
}

void ScrollBarInput::DragThumb(gdi::Point p) {
  TVellScrollkind kind = host_.Kind();
  ScrollGeometry g = host_.Geometry();
  int v = Along(kind, p) - grab_offset_;
  v = std::max(g.TrackStart(kind), std::min(v, g.TrackEnd(kind)));
  int position = PositionFromPixel(g, kind, host_.Range(), v);
  int proposed = position;
  host_.Scroll(proposed);  // a change made by the handler is not used while dragging
  if (host_.Range().SetPosition(position)) host_.Changed();
}

void ScrollBarInput::TrackHot(gdi::Point p) {
  ScrollGeometry g = host_.Geometry();
  const std::pair<ScrollPart, Rect> parts[] = {{ScrollPart::Thumb, g.thumb},
                                               {ScrollPart::LtButton, g.lt_button},
                                               {ScrollPart::RbButton, g.rb_button},
                                               {ScrollPart::PageBack, g.page_back},
                                               {ScrollPart::PageForward, g.page_forward}};
  bool changed = false;
  for (const auto& [part, rect] : parts) {
    bool hot = rect.Contains(p);
    // Uses |= so that every part's mark is updated, even after a change was found.
    changed |= hot != hot_[Index(part)];
    hot_[Index(part)] = hot;
  }
  if (changed) host_.Changed();
}

void ScrollBarInput::MouseUp() {
  bool cleared = false;
  for (bool& pressed : pressed_) {
    cleared |= pressed;
    pressed = false;
  }
  // The timer does not exist until a button or page area is first pressed.
  if (timer_) timer_->SetEnabled(false);
  // Every release announces the position, even an unchanged one.
  int position = host_.Range().Position();
  // Unlike during a drag, a position changed by the handler is taken over here.
  host_.Scroll(position);
  bool moved = host_.Range().SetPosition(position);
  grab_offset_ = -1;
  if (cleared || moved) host_.Changed();
}

void ScrollBarInput::MouseLeave() {
  bool any = false;
  for (bool& hot : hot_) {
    any |= hot;
    hot = false;
  }
  if (any) host_.Changed();
}

void ScrollBarInput::Wheel(int wheel_delta) {
  ScrollRange& range = host_.Range();
  int value = WheelPosition(range, wheel_delta);
  if (value == range.Position()) return;
  // The position is set before the handler runs, so the handler's change to `value` is not used.
  range.SetPosition(value);
  host_.Changed();
  host_.Scroll(value);
}

void ScrollBarInput::StartRepeat(bool first) {
  if (!timer_) {
    timer_ = std::make_unique<classlib::TTimer>(nullptr);
    timer_->SetEnabled(false);
    timer_->SetOnTimer([this](classlib::TObject*) { RepeatTick(); });
  }
  if (first) {
    RepeatTick();
    // Must follow RepeatTick, which sets the short interval; the longer first delay would
    // otherwise be lost.
    timer_->SetInterval(RepeatDelayMs());
  } else {
    timer_->SetInterval(RepeatIntervalMs());
  }
  timer_->SetEnabled(true);
}

void ScrollBarInput::RepeatTick() {
  try {
    timer_->SetInterval(RepeatIntervalMs());
    if (Pressed(ScrollPart::LtButton) && Hot(ScrollPart::LtButton))
      return Step(ScrollStep::LineBack);
    if (Pressed(ScrollPart::RbButton) && Hot(ScrollPart::RbButton))
      return Step(ScrollStep::LineForward);
    ScrollGeometry g = host_.Geometry();
    // Each page step moves the thumb and shrinks the page area. Testing the last pointer position
    // again stops the paging once the thumb reaches it.
    bool changed = UpdatePageHot(ScrollPart::PageBack, g.page_back);
    if (Pressed(ScrollPart::PageBack) && Hot(ScrollPart::PageBack)) {
      Step(ScrollStep::PageBack);
    } else {
      changed |= UpdatePageHot(ScrollPart::PageForward, g.page_forward);
      if (Pressed(ScrollPart::PageForward) && Hot(ScrollPart::PageForward))
        Step(ScrollStep::PageForward);
    }
    if (changed) host_.Changed();
  } catch (...) {
    // Stops the timer so that a failing handler is not called again at every interval.
    timer_->SetEnabled(false);
    throw;
  }
}

bool ScrollBarInput::UpdatePageHot(ScrollPart part, const Rect& rect) {
  bool hot = rect.Contains(last_mouse_);
  bool changed = hot != hot_[Index(part)];
  hot_[Index(part)] = hot;
  return changed;
}

void ScrollBarInput::Step(ScrollStep step) {
  int value = SteppedPosition(host_.Range(), step);
  // The handler sees the new value before it is stored and may replace it.
  host_.Scroll(value);
  if (host_.Range().SetPosition(value)) host_.Changed();
}

}  // namespace vt::direct
