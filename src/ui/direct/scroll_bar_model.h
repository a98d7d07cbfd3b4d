// The numbers behind a skinned scroll bar: its range and position with their clamping, the
// layout of buttons, track and thumb, the position under a pixel, the steps of buttons, pages
// and the wheel, and the repeat timing of a held button. No window and no image is needed, so
// owners and tests can reason about a bar without drawing it.
#pragma once

#include "platform/gdi/geometry.h"

namespace vt::direct {

using gdi::Rect;

enum class TVellScrollkind { skHor = 0, skVer = 1 };

// Min, Max, PageSize and Position with the bar's clamping rules. Each setter returns whether
// something changed, so the bar knows when to announce it.
class ScrollRange {
 public:
  int Min() const { return min_; }
  int Max() const { return max_; }
  int PageSize() const { return page_size_; }
  int Position() const { return position_; }
  int SmallChange() const { return small_change_; }
  int LargeChange() const { return large_change_; }

  bool SetMin(int value);
  bool SetMax(int value);
  // Negative sizes are ignored; the size is kept within Max - Min + 1. Position is not clamped.
  bool SetPageSize(int value);
  bool SetPosition(int value);
  void SetSmallChange(int value) { small_change_ = value; }
  void SetLargeChange(int value) { large_change_ = value; }

  // The last position a page can start at: Max - PageSize + 1, or Max without pages.
  int LastPosition() const;
  // LastPosition - Min: how many positions the thumb travels over.
  int Travel() const { return LastPosition() - min_; }
  int Clamp(int value) const;

 private:
  void LimitPageSize();

  int min_ = 0;
  int max_ = 100;
  int page_size_ = 0;
  int position_ = 0;
  int small_change_ = 1;
  int large_change_ = 1;
};

// What the layout needs to know of the skin: the size of the first frame of each button strip
// (0 x 0 when there is none) and the bar's switches.
struct ScrollSkinMetrics {
  int lt_width = 0, lt_height = 0;
  int rb_width = 0, rb_height = 0;
  bool show_button = true;
  bool join_button = false;
  int button_offset = 0;
};

// Rectangles in the bar's own coordinates; (-1, -1, -1, -1) for a part that does not exist.
struct ScrollGeometry {
  Rect lt_button{-1, -1, -1, -1};
  Rect rb_button{-1, -1, -1, -1};
  Rect track{-1, -1, -1, -1};
  Rect thumb{-1, -1, -1, -1};
  Rect page_back{-1, -1, -1, -1};
  Rect page_forward{-1, -1, -1, -1};
  int thumb_length = 0;  // 0: no thumb (it would not fit in the track)

  int TrackStart(TVellScrollkind kind) const;
  int TrackEnd(TVellScrollkind kind) const;
  int TrackLength(TVellScrollkind kind) const { return TrackEnd(kind) - TrackStart(kind); }
};

ScrollGeometry LayOutScrollBar(TVellScrollkind kind, int width, int height,
                               const ScrollSkinMetrics& skin, const ScrollRange& range);

// The position whose thumb starts at `pixel` along the bar, within Min..LastPosition.
int PositionFromPixel(const ScrollGeometry& geometry, TVellScrollkind kind,
                      const ScrollRange& range, int pixel);

// The coordinate along the bar: y for vertical bars, x for horizontal ones.
inline int Along(TVellScrollkind kind, gdi::Point p) {
  return kind == TVellScrollkind::skVer ? p.y : p.x;
}

enum class ScrollStep { LineBack, LineForward, PageBack, PageForward };
// The position one step on from the current one, within Min..LastPosition.
int SteppedPosition(const ScrollRange& range, ScrollStep step);
// One wheel notch while the bar has the focus: a negative delta moves toward the end.
int WheelPosition(const ScrollRange& range, int wheel_delta);

// Hold timing from the keyboard repeat settings, read each time: the wait before the second
// step and the wait between later steps, in milliseconds.
unsigned RepeatDelayMs();
unsigned RepeatIntervalMs();

// Nearest integer, halves to even.
int RoundHalfEven(double value);

}  // namespace vt::direct
