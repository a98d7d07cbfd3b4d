// The list box's rules for the mouse that need no window: the selection on a press with
// Shift and Ctrl, the rubber band, the sort-state cycle of a title click, the narrowest
// column a splitter drag may leave, and where one wheel notch moves the vertical bar.
#pragma once

#include <optional>

#include "ui/direct/list_box_model.h"
#include "ui/direct/scroll_bar_model.h"

namespace vt::direct {

// The selection after a left press on `item`.
void SelectOnPress(ListBoxModel& model, TVellLboxItem* item, bool multi_select, bool shift,
                   bool ctrl);
void DeselectAll(ListBoxModel& model);

// Rows at least this far from the press, on one axis, start the rubber band.
inline constexpr int kRubberBandThreshold = 10;
// Whether the band from `start` to `current` has moved far enough to select.
bool RubberBandActive(gdi::Point start, gdi::Point current);
// The visible, enabled rows laid out by the last pass, from the first until one starts below
// `list_height`, are selected exactly when they meet the band; rows above the view are outside
// it. The points are those of the band, already clamped.
void SelectByRubberBand(ListBoxModel& model, gdi::Point start, gdi::Point current, int list_height);

// A title click on column `index`: 0 -> 1 (every other column back to 0), 1 -> 2, else -> 1.
// Columns that are not sortable keep their state.
void AdvanceSortState(ListBoxModel& model, int index);

// The sort arrow a column shows: 0 the ascending arrow, 1 the descending one, none while the
// column is unsorted or does not sort.
std::optional<int> SortArrowFrame(const TVellLbHeadItem& column);

inline constexpr int kMinimumColumnWidth = 30;
// The width a splitter drag gives, or none while it would be below the minimum.
std::optional<int> DraggedColumnWidth(int start_width, int start_x, int x);

// One wheel notch on the list: the vertical bar's next position (not clamped at the end).
int ListWheelPosition(const ScrollRange& range, int wheel_delta);

}  // namespace vt::direct
