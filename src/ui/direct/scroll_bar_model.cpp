/*
 * Turns a range and the skin's measures into pixel rectangles, and pixels, steps and wheel notches
 * back into positions. The layout runs in a fixed order, track, thumb length, thumb start, page
 * areas, because each stage uses the one before. The functions outside ScrollRange take the range
 * as const, so storing a result through SetPosition is left to the caller. The setters keep Min <=
 * Max and the page within the span, and the later clamps rely on that.
 */
#include "ui/direct/scroll_bar_model.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/system.h"

namespace vt::direct {

bool ScrollRange::SetMin(int value) {
  if (value == min_) return false;
  min_ = std::min(value, max_);
  // Clamp reads min_, so the new bound is stored first. With 0..100, page 50 and position 0,
  // SetMin(90) moves the position to 90, then cuts the page to 11.
  if (position_ < min_) SetPosition(min_);
  LimitPageSize();
  return true;
}

bool ScrollRange::SetMax(int value) {
  if (value == max_) return false;
  max_ = std::max(value, min_);
  // Only a position beyond Max is moved. One between LastPosition and Max stays, and ThumbStart
  // handles it.
  if (max_ < position_) SetPosition(max_);
  LimitPageSize();
  return true;
}

bool ScrollRange::SetPageSize(int value) {
  if (value == page_size_ || value < 0) return false;
  page_size_ = value;
  LimitPageSize();
  return true;
}

bool ScrollRange::SetPosition(int value) {
  if (value == position_) return false;
  position_ = Clamp(value);
  return true;
}

int ScrollRange::LastPosition() const {
  // With Max 100 and a page of 10 this is 91, as 91..100 fills the last page.
  return page_size_ >= 1 ? max_ - page_size_ + 1 : max_;
}

int ScrollRange::Clamp(int value) const {
  // Min is applied last so that it wins while LastPosition is still below it, as happens inside
  // SetMin before the page is limited.
  return std::max(min_, std::min(value, LastPosition()));
}

void ScrollRange::LimitPageSize() {
  // Max - Min + 1 in 64 bits: a range spanning every int must not wrap.
  long long span = static_cast<long long>(max_) - min_ + 1;
  if (page_size_ > span) page_size_ = static_cast<int>(span);
}

int ScrollGeometry::TrackStart(TVellScrollkind kind) const {
  return kind == TVellScrollkind::skVer ? track.top : track.left;
}

int ScrollGeometry::TrackEnd(TVellScrollkind kind) const {
  return kind == TVellScrollkind::skVer ? track.bottom : track.right;
}

int RoundHalfEven(double value) {
  // nearbyint follows the current rounding mode; under the default one 2.5 gives 2 and 3.5 gives
  // 4.
  return static_cast<int>(std::nearbyint(value));
}

namespace {

Rect TrackRect(TVellScrollkind kind, int width, int height, const ScrollSkinMetrics& skin) {
  Rect track{0, 0, width, height};
  bool has_lt = skin.lt_width > 0 && skin.lt_height > 0;
  // Without a first button the track takes the whole bar, even if the other button has a picture.
  if (!skin.show_button || !has_lt) return track;
  if (kind == TVellScrollkind::skVer) {
    // The offset lets the track run under the buttons: height 17 and offset 2 take 15 pixels from
    // each end.
    int reach = skin.lt_height - skin.button_offset;
    track.top += reach;
    track.bottom -= reach;
    if (skin.join_button) track.bottom -= 2 * skin.lt_height;
  } else {
    int reach = skin.lt_width - skin.button_offset;
    track.left += reach;
    track.right -= reach;
  }
  return track;
}

int ThumbLength(const ScrollRange& range, int track_length) {
  int minimum_thumb = gdi::GetSystemMetrics(gdi::SM_CYVTHUMB);
  int length = minimum_thumb;
  if (range.PageSize() > 0) {
    double span = static_cast<double>(range.Max()) - range.Min() + 1;
    // The thumb's share of the track is the page's share of the range, with a floor of one and a
    // half system thumbs. For a track of 200, range 0..100 and system thumb 17, page 50 gives 99,
    // while page 10 gives 20 and is raised to 25.
    length =
        std::max(RoundHalfEven(track_length * (range.PageSize() / span)), 3 * minimum_thumb / 2);
  }
  return length >= track_length ? 0 : length;
}

int ThumbStart(const ScrollRange& range, int start, int end, int length) {
  long long pages = static_cast<long long>(range.Max()) - range.Min() - range.PageSize() + 1;
  int travel = range.Travel();
  if (pages <= 0 || travel <= 0) return start;
  // SetPageSize leaves the position alone, so it can lie past LastPosition; the thumb then sits
  // flush with the end instead of running out of the track.
  if (range.Position() > range.LastPosition()) return end - length;
  double share = (static_cast<double>(range.Position()) - range.Min()) / travel;
  // The start moves over the track less the thumb: halfway through the travel, a 20 pixel thumb in
  // a track 0..200 starts at 90.
  return start + RoundHalfEven(share * (end - start - length));
}

// A rectangle across the track from `from` to `to` along it.
Rect AlongTrack(TVellScrollkind kind, const Rect& track, int from, int to) {
  if (kind == TVellScrollkind::skVer) return {track.left, from, track.right, to};
  return {from, track.top, to, track.bottom};
}

}  // namespace

ScrollGeometry LayOutScrollBar(TVellScrollkind kind, int width, int height,
                               const ScrollSkinMetrics& skin, const ScrollRange& range) {
  ScrollGeometry g;
  bool vertical = kind == TVellScrollkind::skVer;
  if (skin.lt_width > 0 && skin.lt_height > 0) {
    g.lt_button = {0, 0, skin.lt_width, skin.lt_height};
    if (vertical && skin.join_button) {
      // Joined buttons stack at the bottom: with height 100 and both buttons 17 high, this one
      // spans 66..83 and the other 83..100.
      g.lt_button.top = height - 2 * skin.lt_height;
      g.lt_button.bottom = g.lt_button.top + skin.lt_height;
    }
  }
  if (skin.rb_width > 0 && skin.rb_height > 0) {
    g.rb_button = vertical ? Rect{0, height - skin.rb_height, skin.rb_width, height}
                           : Rect{width - skin.rb_width, 0, width, skin.rb_height};
  }
  g.track = TrackRect(kind, width, height, skin);
  int start = g.TrackStart(kind);
  int end = g.TrackEnd(kind);
  g.thumb_length = ThumbLength(range, end - start);
  int thumb_start = ThumbStart(range, start, end, g.thumb_length);
  g.thumb = AlongTrack(kind, g.track, thumb_start, thumb_start + g.thumb_length);
  // The page areas meet the thumb's edges exactly. With a thumb length of 0 they meet each other
  // at thumb_start and still cover the track.
  g.page_back = AlongTrack(kind, g.track, start, thumb_start);
  g.page_forward = AlongTrack(kind, g.track, thumb_start + g.thumb_length, end);
  return g;
}

int PositionFromPixel(const ScrollGeometry& geometry, TVellScrollkind kind,
                      const ScrollRange& range, int pixel) {
  int free_length = geometry.TrackLength(kind) - geometry.thumb_length;
  int travel = range.Travel();
  if (free_length == 0 || travel <= 0) return 0;
  // Inverse of ThumbStart. With the track starting at 17, 200 long, and a 20 pixel thumb, pixel
  // 107 gives a share of 0.5, so 50 in 0..100 without pages. Pixels outside the track give shares
  // outside 0..1, which Clamp pulls back.
  double share = static_cast<double>(pixel - geometry.TrackStart(kind)) / free_length;
  return range.Clamp(RoundHalfEven(travel * share + range.Min()));
}

int SteppedPosition(const ScrollRange& range, ScrollStep step) {
  // Without a page size LargeChange serves as the page. The sums are 64-bit so that a step near
  // the int limits cannot wrap before the clamp.
  long long page = range.PageSize() < 1 ? range.LargeChange() : range.PageSize();
  long long value = range.Position();
  switch (step) {
    case ScrollStep::LineBack:
      value -= range.SmallChange();
      break;
    case ScrollStep::LineForward:
      value += range.SmallChange();
      break;
    case ScrollStep::PageBack:
      value -= page;
      break;
    case ScrollStep::PageForward:
      value += page;
      break;
  }
  // In 0..100 with page 10, a page forward from 85 reaches 95 and is cut to 91.
  value = std::clamp<long long>(value, range.Min(), range.LastPosition());
  return static_cast<int>(value);
}

int WheelPosition(const ScrollRange& range, int wheel_delta) {
  long long value = range.Position();
  // Only the sign of the delta counts, so a larger delta still moves by one SmallChange.
  if (wheel_delta < 0) {
    bool below_end = value < static_cast<long long>(range.Max()) - range.PageSize();
    value = below_end ? value + range.SmallChange() : range.LastPosition();
  } else {
    value -= range.SmallChange();
  }
  return static_cast<int>(std::clamp<long long>(value, range.Min(), range.LastPosition()));
}

unsigned RepeatDelayMs() {
  // A delay setting of 1 gives 400 ms.
  return (gdi::GetKeyboardRepeat().delay + 1) * 200u;
}

unsigned RepeatIntervalMs() {
  // The setting is turned into steps per second, then into a wait: speed 0 gives 435 ms, speed 31
  // gives 14 ms. Adding 1 keeps the divisor above zero.
  return RoundHalfEven(1000.0 / ((gdi::GetKeyboardRepeat().speed + 1) * 2.3));
}

}  // namespace vt::direct
