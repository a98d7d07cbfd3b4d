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
  ScrollTo(pos_);
}

int ScrollBar::Max() const {
  return std::max(0, total_ - page_);
}

bool ScrollBar::ScrollTo(int pos) {
  pos = std::clamp(pos, 0, Max());
  if (pos == pos_) return false;
  pos_ = pos;
  return true;
}

RECT ScrollBar::Thumb() const {
  const int track = area_.Height();
  if (total_ <= page_ || track <= 0) return RECT{};
  const int size = std::clamp(static_cast<int>(int64_t{track} * page_ / total_),
                              std::min(kMinThumb, track), track);
  const int travel = track - size;
  const int top = Max() ? static_cast<int>(int64_t{travel} * pos_ / Max()) : 0;
  return RECT{area_.left + 2, area_.top + top, area_.right - 2, area_.top + top + size};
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
  if (thumb.IsEmpty()) return true;
  if (p.y < thumb.top) {
    ScrollTo(pos_ - page_);
  } else if (p.y >= thumb.bottom) {
    ScrollTo(pos_ + page_);
  } else {
    dragging_ = true;
    grip_ = p.y - thumb.top;
  }
  return true;
}

bool ScrollBar::Drag(POINT p) {
  if (!dragging_) return false;
  const RECT thumb = Thumb();
  const int travel = area_.Height() - thumb.Height();
  if (travel <= 0) return false;
  const int top = std::clamp(static_cast<int>(p.y - area_.top - grip_), 0, travel);
  return ScrollTo(static_cast<int>((int64_t{top} * Max() + travel / 2) / travel));
}

}  // namespace vt::win::controls
