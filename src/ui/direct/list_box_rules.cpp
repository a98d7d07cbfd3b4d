/*
 * Turns mouse input on the list box into changes of the model, or into plain numbers that the
 * caller applies. A press updates the row flags together with the anchor and range end kept in
 * `model.Refs()`, so the meaning of one Shift press depends on the presses before it. The band,
 * sort, splitter and wheel rules keep nothing here between calls.
 */
#include "ui/direct/list_box_rules.h"

#include <cstdlib>

namespace vt::direct {

void DeselectAll(ListBoxModel& model) {
  model.DeselectAll();
}

namespace {

void SelectRange(ListBoxModel& model, TVellLboxItem* from, TVellLboxItem* to) {
  // The caller has already selected a range of one row. An end the model no longer knows gives a
  // negative index and selects nothing.
  if (from == to) return;
  int a = model.IndexOf(from);
  int b = model.IndexOf(to);
  if (a < 0 || b < 0) return;
  if (a > b) std::swap(a, b);
  for (int i = a; i <= b; ++i) model.GetItem(i)->Selected = true;
}

}  // namespace

void SelectOnPress(ListBoxModel& model, TVellLboxItem* item, bool multi_select, bool shift,
                   bool ctrl) {
  ListBoxItemRefs& refs = model.Refs();
  if (!multi_select) {
    DeselectAll(model);
  } else if (ctrl) {
    // A Ctrl press only ever adds the row.
  } else if (shift && !refs.anchor) {
    // The first Shift press without an anchor drops one, the next selects the span, and a third
    // starts over with a new anchor.
    refs.anchor = item;
  } else if (shift && !refs.range_end) {
    refs.range_end = item;
    item->Selected = true;
    SelectRange(model, refs.anchor, refs.range_end);
  } else if (shift) {
    DeselectAll(model);
    refs.anchor = item;
    refs.range_end = nullptr;
  } else {
    DeselectAll(model);
    refs.anchor = item;
  }
  item->Selected = true;
}

bool RubberBandActive(gdi::Point start, gdi::Point current) {
  // A move of (3, 10) starts the band, one of (9, 9) does not.
  return std::abs(current.x - start.x) >= kRubberBandThreshold ||
         std::abs(current.y - start.y) >= kRubberBandThreshold;
}

void SelectByRubberBand(ListBoxModel& model, gdi::Point start, gdi::Point current,
                        int list_height) {
  // Sorting the corners lets the band be dragged in any direction.
  Rect band{std::min(start.x, current.x), std::min(start.y, current.y),
            std::max(start.x, current.x), std::max(start.y, current.y)};
  const RowRange& range = model.LaidOut();
  for (int i = 0; i < model.GetCount(); ++i) {
    bool laid_out = i >= range.first && i <= range.last;
    // A row not made yet lies outside the view, visible and enabled.
    TVellLboxItem* item = laid_out ? model.GetItem(i) : model.PeekItem(i);
    if (!item && i > range.last) break;
    if (!item) {
      model.SetRowSelected(i, false);
      continue;
    }
    // Hidden and disabled rows keep the selection they had.
    if (!item->Visible() || !item->Enabled) continue;
    if (laid_out && item->ItemRect.top > list_height) break;
    if (!laid_out && i > range.last) break;
    item->Selected = laid_out && !gdi::Intersect(item->ItemRect, band).IsEmpty();
  }
}

void AdvanceSortState(ListBoxModel& model, int index) {
  TVellLbHeadItem* column = model.GetHeadItem(index);
  if (!column || !column->Sortable) return;
  if (column->SortState == 0) {
    // Clearing every column before setting this one leaves a single sorted column.
    for (int i = 0; i < model.HeadCount(); ++i) model.GetHeadItem(i)->SortState = 0;
    column->SortState = 1;
  } else {
    column->SortState = column->SortState == 1 ? 2 : 1;
  }
}

std::optional<int> SortArrowFrame(const TVellLbHeadItem& column) {
  if (!column.Sortable || (column.SortState != 1 && column.SortState != 2)) return std::nullopt;
  // `DescendingFirst` swaps the arrows: state 1 then gives frame 1, and state 2 gives frame 0.
  bool descending = (column.SortState == 2) != column.DescendingFirst;
  return descending ? 1 : 0;
}

std::optional<int> DraggedColumnWidth(int start_width, int start_x, int x) {
  // A 100 wide column grabbed at 200 and dragged to 140 becomes 40 wide; dragged to 120 it would
  // be 20, so the answer is none.
  int width = x + start_width - start_x;
  if (width < kMinimumColumnWidth) return std::nullopt;
  return width;
}

int ListWheelPosition(const ScrollRange& range, int wheel_delta) {
  int position = range.Position();
  // With a maximum of 99 and a page of 20, a downward notch from 79 goes to 80.
  if (wheel_delta < 0)
    return position < range.Max() - range.PageSize() ? position + range.SmallChange()
                                                     : range.Max() - range.PageSize() + 1;
  return range.SmallChange() < position ? position - range.SmallChange() : 0;
}

}  // namespace vt::direct
