/*
 * Keeps the rows and columns of a list box, makes row objects on demand and works out where
 * everything lies. A row entry holds a data pointer and an item pointer; the latter is null or
 * kSelectedMark until GetItem makes the row, and Made tells these cases apart. Changes to rows
 * only mark the content height as unknown, and ContentHeight adds it up when next asked.
 * LayOutRows and LayOutHeader set the rectangles that ItemAt and LayOutCells then read, so they
 * must run first.
 */
#include "ui/direct/list_box_model.h"

#include <algorithm>
#include <new>
#include <utility>

namespace vt::direct {

ListBoxModel::ListBoxModel() = default;

ListBoxModel::~ListBoxModel() {
  Clear();
  ClearHeadItems();
}

void ListBoxModel::Invalidate() {
  if (!updating_ && OnInvalidate) OnInvalidate();
}

void ListBoxModel::EndUpdate() {
  // A flag, not a counter: with nested pairs the first EndUpdate already turns redraws on again.
  updating_ = false;
  Invalidate();
}

TVellLboxItem* ListBoxModel::AddItem() {
  auto* item = new (item_slots_.Allocate()) TVellLboxItem(this);
  rows_.push_back({nullptr, item});
  ContentChanged();
  return item;
}

void ListBoxModel::AddDataItems(std::span<void* const> data) {
  // Appended in place: the vector's own growth keeps a search's many slices linear.
  for (void* d : data) rows_.push_back({d, nullptr});
  ContentChanged();
}

void ListBoxModel::ReserveRows(size_t count) {
  // Grows by at least half, so repeated calls with slowly rising counts do not copy the rows each
  // time: at capacity 1000, a count of 1001 reserves 1500.
  if (count > rows_.capacity()) rows_.reserve(std::max(count, rows_.capacity() * 3 / 2));
}

TVellLboxItem* ListBoxModel::MakeItem(Row& row) {
  auto* item = new (item_slots_.Allocate()) TVellLboxItem(this);
  // The mark has to be read before the next line overwrites it, or a row selected while unmade
  // would lose its selection.
  item->Selected = row.item == kSelectedMark;
  // Stored before the handler runs, so a handler that reads this same row gets this item and not a
  // second one.
  row.item = item;
  item->SetData(row.data);
  if (make_item_) {
    // Filling a row changes nothing that shows: it is how the row always looked.
    bool updating = std::exchange(updating_, true);
    make_item_(item);
    // Puts back the earlier value instead of false, so a row made between BeginUpdate and
    // EndUpdate does not end the batch.
    updating_ = updating;
  }
  return item;
}

TVellLboxItem* ListBoxModel::GetItem(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  Row& row = const_cast<ListBoxModel*>(this)->rows_[index];
  return Made(row) ? row.item : const_cast<ListBoxModel*>(this)->MakeItem(row);
}

TVellLboxItem* ListBoxModel::PeekItem(int index) const {
  return index >= 0 && index < GetCount() ? Made(rows_[index]) : nullptr;
}

void* ListBoxModel::RowData(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  const Row& row = rows_[index];
  return Made(row) ? row.item->Data() : row.data;
}

int ListBoxModel::IndexOf(const TVellLboxItem* item) const {
  if (!item) return -1;
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].item == item) return static_cast<int>(i);
  return -1;
}

TVellLboxItem* ListBoxModel::FirstSelected() const {
  for (int i = 0; i < GetCount(); ++i)
    if (RowSelected(i)) return GetItem(i);
  return nullptr;
}

int ListBoxModel::SelectedCount() const {
  int count = 0;
  for (int i = 0; i < GetCount(); ++i) count += RowSelected(i) ? 1 : 0;
  return count;
}

bool ListBoxModel::RowSelected(int index) const {
  if (index < 0 || index >= GetCount()) return false;
  const Row& row = rows_[index];
  // The mark is compared first because it is no real row and must not be dereferenced.
  return row.item == kSelectedMark || (row.item && row.item->Selected);
}

void ListBoxModel::SetRowSelected(int index, bool selected) {
  if (index < 0 || index >= GetCount()) return;
  Row& row = rows_[index];
  if (TVellLboxItem* item = Made(row))
    item->Selected = selected;
  else
    row.item = selected ? kSelectedMark : nullptr;
}

void ListBoxModel::DeselectAll() {
  for (int i = 0; i < GetCount(); ++i) SetRowSelected(i, false);
}

void ListBoxModel::Clear() {
  // Every text goes with the pool at once; only the made rows' own lives are ended one by one.
  for (auto it = rows_.rbegin(); it != rows_.rend(); ++it)
    if (TVellLboxItem* item = Made(*it)) item->~TVellLboxItem();
  rows_.clear();
  rows_.shrink_to_fit();
  // The slots may go only now that the destructors above have run in them.
  item_slots_.Reset();
  texts_.Reset();
  hidden_count_ = 0;
  DropItemRefs();
  ContentChanged();
}

void ListBoxModel::DeleteSelected() {
  if (!rows_.empty() && SelectedCount() == GetCount()) {
    Clear();  // the pools go at once
    Invalidate();
    return;
  }
  // One pass: the kept rows move down over the freed ones, in order.
  size_t kept = 0;
  int hidden_freed = 0;
  for (size_t i = 0; i < rows_.size(); ++i) {
    // A copy, since the entry's place may be overwritten. Reading RowSelected(i) is still right,
    // because kept never passes i: with A, b, C, d and the small letters selected, C moves to
    // place 1 and kept ends at 2.
    const Row row = rows_[i];
    if (!RowSelected(static_cast<int>(i))) {
      rows_[kept++] = row;
      continue;
    }
    // An unmade row owns no slot or text and cannot be hidden, so dropping its entry is enough.
    if (TVellLboxItem* item = Made(row)) {
      hidden_freed += item->Visible() ? 0 : 1;
      FreeItem(item);
    }
  }
  if (kept == rows_.size()) return;
  rows_.resize(kept);
  hidden_count_ -= hidden_freed;
  DropItemRefs();
  ContentChanged();
  Invalidate();
}

void ListBoxModel::FreeItem(TVellLboxItem* item) {
  // Texts go back while the row still exists, and its slot last.
  item->ReleaseTexts(texts_);
  item->~TVellLboxItem();
  item_slots_.Free(item);
}

void ListBoxModel::SortItems(const TVellLbCompare& compare) {
  if (rows_.size() < 2) return;
  // The comparison takes row objects, so all of them must exist before the sort starts.
  for (int i = 0; i < GetCount(); ++i) GetItem(i);
  std::sort(rows_.begin(), rows_.end(),
            [&compare](const Row& a, const Row& b) { return compare(a.item, b.item) < 0; });
  Invalidate();
}

bool ListBoxModel::Reorder(std::span<const int> order) {
  if (order.size() != rows_.size()) return false;
  std::vector<Row, LargeArrayAllocator<Row>> sorted;
  sorted.reserve(rows_.size());
  std::vector<bool> taken(rows_.size());
  for (int from : order) {
    // Equal sizes, valid indexes and no repeats together prove that no row is lost. {0, 0, 1}
    // fails at the second 0, and rows_ is untouched because the swap comes last.
    if (from < 0 || static_cast<size_t>(from) >= rows_.size() || taken[from]) return false;
    taken[from] = true;
    sorted.push_back(rows_[from]);
  }
  rows_.swap(sorted);
  Invalidate();
  return true;
}

void ListBoxModel::DropItemRefs() {
  refs_ = ListBoxItemRefs{};
}

TVellLbHeadItem* ListBoxModel::AddHeadItem(std::unique_ptr<TVellLbHeadItem> column) {
  column->Owner = this;
  columns_.push_back(std::move(column));
  Invalidate();
  return columns_.back().get();
}

TVellLbHeadItem* ListBoxModel::GetHeadItem(int index) const {
  return index >= 0 && index < HeadCount() ? columns_[index].get() : nullptr;
}

void ListBoxModel::ClearHeadItems() {
  while (!columns_.empty()) columns_.pop_back();
}

bool ListBoxModel::SetItemHeight(int value) {
  if (value <= 0 || value == item_height_) return false;
  item_height_ = value;
  ContentChanged();
  return true;
}

void ListBoxModel::SetOnMeasureItem(TVellLbMeasureItemEvent handler) {
  measure_ = std::move(handler);
  ContentChanged();
}

int ListBoxModel::RowHeight(TVellLboxItem* item, int index) const {
  int height = item_height_;
  if (measure_) measure_(item, index, height);
  return height;
}

void ListBoxModel::ContentChanged() {
  content_height_known_ = false;
}

void ListBoxModel::RowVisibilityChanged(bool visible) {
  // Stays exact because SetVisible reports real changes only.
  hidden_count_ += visible ? -1 : 1;
  ContentChanged();
}

int ListBoxModel::ContentHeight() const {
  if (content_height_known_) return content_height_;
  long long sum = 0;
  if (Uniform()) {
    // Summed in 64 bits and capped below: 200,000,000 rows of 22 pixels make 4,400,000,000, more
    // than an int holds.
    sum = static_cast<long long>(GetCount()) * item_height_;
  } else {
    for (int i = 0; i < GetCount(); ++i) {
      TVellLboxItem* item = measure_ ? GetItem(i) : PeekItem(i);
      if (!item || item->Visible()) sum += item ? RowHeight(item, i) : item_height_;
    }
  }
  content_height_ = static_cast<int>(std::min<long long>(sum, INT32_MAX));
  content_height_known_ = true;
  return content_height_;
}

RowRange ListBoxModel::LayOutRows(const RowArea& area) {
  laid_out_ = RowRange{};
  int first = 0;
  long long y = area.top;
  if (Uniform() && area.top < 0) {
    // Row i ends at top + (i + 1) * height; the first to end below 0 is the first in view.
    first = std::min(GetCount(), -area.top / item_height_);
    // With top -50 and height 20, rows 0 and 1 are skipped and row 2 starts at -10 and ends at 10,
    // the first to reach into view.
    y = area.top + static_cast<long long>(first) * item_height_;
  }
  // Row 0 is a valid first row, so -1 stands for none found yet.
  laid_out_.first = -1;
  for (int i = first; i < GetCount(); ++i) {
    // A row not made yet is visible and as tall as any; above the view it stays unmade.
    TVellLboxItem* item = measure_ ? GetItem(i) : PeekItem(i);
    if (item && !item->Visible()) continue;
    long long bottom = y + (item ? RowHeight(item, i) : item_height_);
    if (!item && bottom > 0) item = GetItem(i);
    if (item)
      item->ItemRect = {area.left, static_cast<int>(y), area.right, static_cast<int>(bottom)};
    if (bottom > 0 && laid_out_.first < 0) laid_out_.first = i;
    // The row that starts at or below the bottom edge is still laid out and closes the range: at
    // height 100 with rows of 20 from 0, the last is row 5.
    if (y >= area.height) {
      laid_out_.last = i;
      break;
    }
    laid_out_.last = i;
    y = bottom;
  }
  if (laid_out_.first < 0) laid_out_ = RowRange{};
  return laid_out_;
}

TVellLboxItem* ListBoxModel::ItemAt(gdi::Point p) const {
  for (int i = laid_out_.first; i <= laid_out_.last; ++i) {
    TVellLboxItem* item = GetItem(i);
    // Hidden rows inside the range were skipped by the layout and may hold an old rectangle, hence
    // the test for Visible.
    if (item->Visible() && item->Enabled && item->ItemRect.Contains(p)) return item;
  }
  return nullptr;
}

int ListBoxModel::LayOutHeader(const Rect& header, int h_offset, int split_width,
                               gdi::Point check_size) {
  // All are reset first because the loop below can stop early, and LayOutCells takes kNoRect as a
  // column out of view.
  for (auto& column : columns_) column->HeadRect = column->SplitRect = column->CheckRect = kNoRect;
  int x = header.left + h_offset;
  int height = header.Height();
  for (auto& column : columns_) {
    if (!column->Visible) continue;
    Rect& head = column->HeadRect;
    head = {x, header.top, std::min(x + column->Width, header.right), header.bottom};
    // From left 0 with width 100 and splitter 3, the next column starts at 103. A negative
    // h_offset shifts all columns left.
    x += column->Width + split_width;
    if (column->ShowCheckBox && check_size.x > 0) {
      int top = header.top + (height - check_size.y) / 2;
      column->CheckRect = {head.left + 2, top, head.left + 2 + check_size.x, top + check_size.y};
    }
    if (head.right >= header.right) break;  // no splitter, and no later column
    column->SplitRect = {head.right, header.top, head.right + split_width, header.bottom};
  }
  return x;
}

void ListBoxModel::LayOutCells(TVellLboxItem* item) const {
  // Without a second column no cell has a place, and the rectangles stay as they were.
  if (HeadCount() < 2) return;
  for (int i = 0; i < item->SubItemCount(); ++i) {
    TVelllboxSubitem* cell = item->GetSubItem(i);
    TVellLbHeadItem* column = GetHeadItem(i + 1);
    if (!column || !column->Visible || column->HeadRect == kNoRect) {
      cell->CellRect = kNoRect;
      continue;
    }
    const Rect& row = item->ItemRect;
    // Left and right come from the column and top and bottom from the row, so both layouts must be
    // current.
    cell->CellRect = {column->HeadRect.left, row.top, std::min(column->HeadRect.right, row.right),
                      row.bottom};
  }
}

}  // namespace vt::direct
