/*
 * Keeps a scroll position within its range and converts between that position and a thumb on the
 * track. The owner sets the area and range, paints the bar, and passes presses and pointer moves
 * to it; a press on the thumb starts a drag that lasts until the owner releases it. Changes of
 * position go through one clamping method, and the thumb is computed afresh from the range, so the
 * two cannot drift apart. Redrawing after a change is left to the owner.
 */
#include "platform/win/controls/scroll_bar.h"

#include <algorithm>

#include "platform/gdi/system.h"

namespace vt::win::controls {

namespace {
constexpr int kMinThumb = 12;
}

void ScrollBar::SetRange(int total, int page) {
  total_ = std::max(total, 0);
  page_ = std::max(page, 1);
  // Clamps the old position to the new range, so a list that shrinks does not stay scrolled past
  // its end.
  ScrollTo(pos_);
}

int ScrollBar::Max() const {
  // The last position still shows a full page: 20 rows with a page of 5 stop at 15.
  return std::max(0, total_ - page_);
}

bool ScrollBar::ScrollTo(int pos) {
  pos = std::clamp(pos, 0, Max());
  if (pos == pos_) return false;
  pos_ = pos;
  return true;
}

RECT ScrollBar::Thumb() const {
  const int track = Track();
  if (total_ <= page_ || track <= 0) return RECT{};
  // The thumb's share of the track is the page's share of the total: track 200, page 5 of 20 gives
  // 50. Taking min(kMinThumb, track) keeps the lower bound of the clamp from exceeding the upper
  // on a very short track.
  const int size = std::clamp(static_cast<int>(int64_t{track} * page_ / total_),
                              std::min(kMinThumb, track), track);
  const int travel = track - size;
  // Position 3 of 15 with 150 pixels of travel starts the thumb at 30.
  const int start = Max() ? static_cast<int>(int64_t{travel} * pos_ / Max()) : 0;
  if (horizontal_)
    return RECT{area_.left + start, area_.top + 2, area_.left + start + size, area_.bottom - 2};
  return RECT{area_.left + 2, area_.top + start, area_.right - 2, area_.top + start + size};
}

void ScrollBar::Paint(gdi::Canvas& c) const {
  if (!Shown()) return;
  c.FillRect(area_, gdi::GetSysColor(gdi::COLOR_SCROLLBAR));
  const RECT thumb = Thumb();
  if (!thumb.IsEmpty())
    c.FillRect(thumb, gdi::GetSysColor(dragging_ ? gdi::COLOR_3DDKSHADOW : gdi::COLOR_BTNSHADOW));
}

bool ScrollBar::Press(POINT p) {
  if (!Shown() || !area_.Contains(p)) return false;
  const RECT thumb = Thumb();
  // Still reported as taken, so that the owner does not treat the press as one on its content.
  if (thumb.IsEmpty()) return true;
  const int at = Along(p);
  const int thumb_start = Along(POINT{thumb.left, thumb.top});
  const int thumb_end = Along(POINT{thumb.right, thumb.bottom});
  if (at < thumb_start) {
    ScrollTo(pos_ - page_);
  } else if (at >= thumb_end) {
    ScrollTo(pos_ + page_);
  } else {
    dragging_ = true;
    // Remembering the offset inside the thumb keeps it from jumping so that its start meets the
    // pointer.
    grip_ = at - thumb_start;
  }
  return true;
}

bool ScrollBar::Drag(POINT p) {
  if (!dragging_) return false;
  const RECT thumb = Thumb();
  const int travel = Track() - (horizontal_ ? thumb.Width() : thumb.Height());
  if (travel <= 0) return false;
  const int start = std::clamp(Along(p) - grip_, 0, travel);
  // Inverse of the start computed in Thumb, rounded to the nearest position by adding half the
  // travel. With travel 150 and 15 positions, start 34 gives 585 / 150 = 3 and start 35 gives 600
  // / 150 = 4.
  return ScrollTo(static_cast<int>((int64_t{start} * Max() + travel / 2) / travel));
}

}  // namespace vt::win::controls
