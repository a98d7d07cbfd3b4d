// The work a progress alert shows: weighted areas, each with its text, and the position inside
// the current one; the bar shows the overall share of 1000.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vt::crash {

class ProgressAreas {
 public:
  struct Area {
    uint64_t start = 0;
    uint64_t weight = 0;
    std::u16string text;
  };

  // An empty text repeats the previous area's.
  void AppendArea(std::u16string text, uint64_t weight);
  void RemoveAllAreas();
  // Ignored for the current index, a negative one or one past the count; the count itself
  // makes the last area current with everything done.
  void SelectArea(int index);
  void NextArea() { SelectArea(current_ + 1); }
  void MoveTo(int32_t position) { position_ = position; }

  int AreaIndex() const { return current_; }
  int32_t PositionInArea() const { return position_; }
  const std::vector<Area>& Areas() const { return areas_; }
  // The current area's text; empty without areas.
  std::u16string CurrentText() const;
  // The bar's value: the position itself when the total is 0, else the overall share,
  // truncated at each step.
  int BarValue() const;

 private:
  std::vector<Area> areas_;
  uint64_t total_ = 0;
  int current_ = 0;
  int32_t position_ = 0;
};

}  // namespace vt::crash
