// What a list box holds and how its rows lie, without a window: the rows and columns, the
// list operations, the references into the rows that the mouse handling keeps, the content
// height and the layout of rows, cells and column titles.
//
// Built for millions of rows: the content height is kept between changes, and while every row
// is visible at the fixed row height the first row in view is found by division; rows above
// the view count as laid out above it and are not touched.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "ui/direct/list_box_items.h"
#include "ui/direct/row_pools.h"

namespace vt::direct {

using TVellLbMeasureItemEvent =
    std::function<void(TVellLboxItem* AItem, int itemindex, int& itemHeight)>;
// Negative, zero or positive, as a list sort's comparison.
using TVellLbCompare = std::function<int(TVellLboxItem* a, TVellLboxItem* b)>;
// Gives a row added by its data alone its caption, cells and image when it is first read.
using TVellLbMakeItem = std::function<void(TVellLboxItem* item)>;

// References into the rows; Clear and DeleteSelected drop them all.
struct ListBoxItemRefs {
  TVellLboxItem* focused = nullptr;
  TVellLboxItem* hot = nullptr;
  TVellLboxItem* pressed = nullptr;
  TVellLboxItem* hot_check = nullptr;
  TVellLboxItem* pressed_check = nullptr;
  TVellLboxItem* anchor = nullptr;
  TVellLboxItem* range_end = nullptr;
  TVelllboxSubitem* hot_sub_button = nullptr;
  TVelllboxSubitem* pressed_sub_button = nullptr;
  bool over_menu_part = false;
};

// Where rows go in one layout pass, in list-box coordinates.
struct RowArea {
  int top = 0;     // the first row's top: the vertical offset, plus the header height
  int left = 0;    // the rows' left edge: the horizontal offset + 2
  int right = 0;   // the rows' right edge
  int height = 0;  // the list box's height: rows starting below it are not laid out
};

// Indices of the rows laid out by the last pass that reach into the list box (bottom above
// 0); empty when last < first.
struct RowRange {
  int first = 0;
  int last = -1;
};

class ListBoxModel {
 public:
  ListBoxModel();
  ~ListBoxModel();
  ListBoxModel(const ListBoxModel&) = delete;
  ListBoxModel& operator=(const ListBoxModel&) = delete;

  // Asked to redraw the list box; not while updating.
  std::function<void()> OnInvalidate;
  void Invalidate();
  void BeginUpdate() { updating_ = true; }
  void EndUpdate();  // not a counter: one call ends any number of BeginUpdate
  bool Updating() const { return updating_; }

  // Rows.
  TVellLboxItem* AddItem();  // no redraw
  // Rows that hold only their data until something reads them (GetItem): then the row is made,
  // its Data set and OnMakeItem fills it. Until then a row is visible and enabled, keeps only
  // whether it is selected, and costs 16 bytes. No redraw.
  void AddDataItems(std::span<void* const> data);
  // Room for `count` rows in all, so that rows still to come are added without moving the list.
  // Grows by at least half again, so that a caller asking slice by slice stays linear.
  void ReserveRows(size_t count);
  void SetOnMakeItem(TVellLbMakeItem handler) { make_item_ = std::move(handler); }
  TextPool& Texts() { return texts_; }
  TVellLboxItem* GetItem(int index) const;  // makes the row when it is not made yet
  // The row when it is made; null for a row not read yet or an index outside the list.
  TVellLboxItem* PeekItem(int index) const;
  // The data of a row, made or not.
  void* RowData(int index) const;
  // The row's index; -1 when it is not in the list.
  int IndexOf(const TVellLboxItem* item) const;
  int GetCount() const { return static_cast<int>(rows_.size()); }
  TVellLboxItem* FirstSelected() const;
  int SelectedCount() const;
  void Clear();  // frees every row and drops every reference; no redraw
  void DeleteSelected();
  void SortItems(const TVellLbCompare& compare);  // makes every row
  // Puts row order[k] at k, making no row. False, and nothing changes, when `order` is not a
  // permutation of the rows' indices.
  bool Reorder(std::span<const int> order);
  void DeselectAll();
  // A row's selection, made or not: selecting a row does not make it.
  bool RowSelected(int index) const;
  void SetRowSelected(int index, bool selected);
  ListBoxItemRefs& Refs() { return refs_; }
  const ListBoxItemRefs& Refs() const { return refs_; }

  // Columns.
  TVellLbHeadItem* AddHeadItem(std::unique_ptr<TVellLbHeadItem> column);
  TVellLbHeadItem* GetHeadItem(int index) const;
  int HeadCount() const { return static_cast<int>(columns_.size()); }
  void ClearHeadItems();

  // Heights.
  int ItemHeight() const { return item_height_; }
  bool SetItemHeight(int value);  // 0 or less is ignored
  void SetOnMeasureItem(TVellLbMeasureItemEvent handler);
  int RowHeight(TVellLboxItem* item, int index) const;
  // The summed height of the visible rows, kept until a row is added, freed, shown or hidden,
  // or a height rule changes.
  int ContentHeight() const;
  void RowVisibilityChanged(bool visible);

  // Layout.
  RowRange LayOutRows(const RowArea& area);
  const RowRange& LaidOut() const { return laid_out_; }
  // The first visible, enabled row laid out by the last pass that holds the point.
  TVellLboxItem* ItemAt(gdi::Point p) const;
  // Every column's rectangles reset, then the titles laid out from `header`'s left plus the
  // horizontal offset. Returns the x after the last column laid out.
  int LayOutHeader(const Rect& header, int h_offset, int split_width, gdi::Point check_size);
  // The cells' rectangles under this pass's column titles; a cell whose column has no title
  // rectangle gets none.
  void LayOutCells(TVellLboxItem* item) const;

 private:
  // A row: its data, and the row object once it is made; before that, kSelectedMark when the
  // row is selected.
  struct Row {
    void* data;
    TVellLboxItem* item;
  };
  static inline TVellLboxItem* const kSelectedMark = reinterpret_cast<TVellLboxItem*>(1);
  static TVellLboxItem* Made(const Row& row) { return row.item == kSelectedMark ? nullptr : row.item; }

  TVellLboxItem* MakeItem(Row& row);
  void FreeItem(TVellLboxItem* item);
  bool Uniform() const { return !measure_ && hidden_count_ == 0; }
  void DropItemRefs();
  void ContentChanged();

  SlotPool item_slots_{sizeof(TVellLboxItem)};
  TextPool texts_;
  std::vector<Row, LargeArrayAllocator<Row>> rows_;
  TVellLbMakeItem make_item_;
  std::vector<std::unique_ptr<TVellLbHeadItem>> columns_;
  ListBoxItemRefs refs_;
  TVellLbMeasureItemEvent measure_;
  int item_height_ = 22;
  int hidden_count_ = 0;
  mutable int content_height_ = 0;
  mutable bool content_height_known_ = false;
  RowRange laid_out_;
  bool updating_ = false;
};

}  // namespace vt::direct
