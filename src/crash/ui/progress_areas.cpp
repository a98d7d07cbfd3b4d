/*
 * Turns a position inside one weighted area into a share of the whole, using the sum of the
 * earlier weights that each area stores as its start.
 */
#include "crash/ui/progress_areas.h"

namespace vt::crash {

void ProgressAreas::AppendArea(std::u16string text, uint64_t weight) {
  if (text.empty() && !areas_.empty()) text = areas_.back().text;
  areas_.push_back({total_, weight, std::move(text)});
  total_ += weight;
}

void ProgressAreas::RemoveAllAreas() {
  areas_.clear();
  total_ = 0;
  current_ = 0;
}

void ProgressAreas::SelectArea(int index) {
  const int count = static_cast<int>(areas_.size());
  if (index == current_ || index < 0 || index > count) return;
  if (index == count) {
    if (count == 0) return;
    // NextArea on the last area lands here: with two areas, index 2 keeps area 1 current at
    // position 1000.
    current_ = count - 1;
    position_ = 1000;
  } else {
    current_ = index;
    position_ = 0;
  }
}

std::u16string ProgressAreas::CurrentText() const {
  return current_ < static_cast<int>(areas_.size()) ? areas_[current_].text : std::u16string();
}

int ProgressAreas::BarValue() const {
  if (total_ == 0 || current_ >= static_cast<int>(areas_.size())) return position_;
  const Area& a = areas_[current_];
  const uint64_t position = position_ < 0 ? 0 : static_cast<uint64_t>(position_);
  // With weights 30 and 70, area 1 at position 500 gives 70 * 500 / 1000 + 30 = 65, then 65 * 1000
  // / 100 = 650.
  return static_cast<int>(((a.weight * position / 1000) + a.start) * 1000 / total_);
}

}  // namespace vt::crash
