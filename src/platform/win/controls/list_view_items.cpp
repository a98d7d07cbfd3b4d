// The list view's columns, rows and their states, as the LVM_* messages reach them.
#include <algorithm>
#include <utility>

#include "platform/win/controls/list_view.h"

namespace vt::win::controls {

// An index past the end appends, and the returned value is the place really taken. Rows are left
// as they are, so a new column shows whatever cell already has its index, or nothing.
LRESULT ListView::InsertColumn(int index, const LVCOLUMNW* col) {
  if (!col || index < 0) return -1;
  Column c;
  if ((col->mask & LVCF_TEXT) && col->pszText) c.text = col->pszText;
  // Keeps just the right-alignment bit; a column asked to be centred is stored as left-aligned.
  if (col->mask & LVCF_FMT) c.fmt = col->fmt & LVCFMT_RIGHT;
  // Without LVCF_WIDTH the column has width 0 and stays invisible until LVM_SETCOLUMNWIDTH. A
  // negative width is raised to 0, because it would move the following columns back over earlier
  // ones.
  if (col->mask & LVCF_WIDTH) c.width = std::max(0, col->cx);
  const int at = std::min(index, static_cast<int>(columns_.size()));
  columns_.insert(columns_.begin() + at, std::move(c));
  Relayout();
  return at;
}

LRESULT ListView::SetColumnWidth(int index, LPARAM width) {
  if (index < 0 || index >= static_cast<int>(columns_.size())) return FALSE;
  // The two LVSCW_* values are negative, so they have to be recognised before the clamp, which
  // would turn them into width 0.
  columns_[index].width = width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER
                              ? AutoWidth(index, width == LVSCW_AUTOSIZE_USEHEADER)
                              : std::max(0, static_cast<int>(width));
  Relayout();
  return TRUE;
}

// A position beyond the end appends the row. The row goes in with state 0 and gets its requested
// state at the end, so the change takes the normal route with its notification.
LRESULT ListView::InsertItem(const LVITEMW* item) {
  if (!item || item->iItem < 0) return -1;
  Row row;
  // At least one cell, so that writing the text to `cells[0]` below is valid even before the first
  // column exists.
  row.cells.resize(std::max<size_t>(1, columns_.size()));
  if ((item->mask & LVIF_TEXT) && item->pszText) row.cells[0] = item->pszText;
  if (item->mask & LVIF_PARAM) row.param = item->lParam;
  const int at = std::min(item->iItem, Count());
  rows_.insert(rows_.begin() + at, std::move(row));
  Relayout();
  // Goes through SetState rather than into `row.state`, so that inserting a selected row deselects
  // the previous one. The row must already be in `rows_`, since SetState works by index.
  if (item->mask & LVIF_STATE) SetState(at, item->state, item->stateMask);
  return at;
}

// The row comes from `index` and the cell from `iSubItem`; the mask and `iItem` are not read. A
// null text empties the cell.
LRESULT ListView::SetItemText(int index, const LVITEMW* item) {
  if (!item || index < 0 || index >= Count() || item->iSubItem < 0) return FALSE;
  auto& cells = rows_[index].cells;
  // Text may be set for a cell beyond the row's present size; the cells in between become empty.
  // Text without a matching column is kept but not painted.
  if (static_cast<size_t>(item->iSubItem) >= cells.size()) cells.resize(item->iSubItem + 1);
  cells[item->iSubItem] = item->pszText ? base::String(item->pszText) : base::String();
  Redraw(hwnd_);
  return TRUE;
}

// The cell's text, cut to the caller's buffer; its length.
LRESULT ListView::GetItemText(int index, LVITEMW* item) const {
  // A null buffer or a size of 0 leaves no room even for the terminator, so nothing is written.
  if (!item || index < 0 || index >= Count() || !item->pszText || item->cchTextMax <= 0) return 0;
  const auto& cells = rows_[index].cells;
  const bool exists = item->iSubItem >= 0 && static_cast<size_t>(item->iSubItem) < cells.size();
  const base::String text = exists ? cells[item->iSubItem] : base::String();
  // One place is kept for the terminator: with a buffer of 5, a text of 10 characters is cut to 4
  // and the zero goes to index 4. A cell that does not exist reads as an empty text with length 0.
  const size_t n = std::min(text.size(), static_cast<size_t>(item->cchTextMax - 1));
  std::copy_n(text.begin(), n, item->pszText);
  item->pszText[n] = 0;
  return static_cast<LRESULT>(n);
}

LRESULT ListView::NextItem(int start, LPARAM flags) const {
  // The LVNI_* flags for selected and focused have the same values as the LVIS_* bits, so they
  // compare directly with a row's state. Other flags are dropped; with none left, the next row of
  // any state matches.
  const UINT want = static_cast<UINT>(flags) & (LVIS_SELECTED | LVIS_FOCUSED);
  // The search begins after `start`, so -1 covers the whole list, and passing each result back in
  // walks through the matches.
  for (int i = std::max(0, start + 1); i < Count(); ++i)
    if ((rows_[i].state & want) == want) return i;
  return -1;
}

// LVM_GETITEMRECT (the row) or LVM_GETSUBITEMRECT (the cell of the column in r->top).
LRESULT ListView::ItemRect(bool sub_item, int index, RECT* r) {
  if (!r || index < 0 || index >= Count()) return FALSE;
  // `r` is input as well as output: the column must be read from `top` before the rectangle is
  // overwritten. A negative column falls back to the whole row.
  const int column = sub_item ? r->top : -1;
  if (column >= static_cast<int>(columns_.size())) return FALSE;
  *r = column >= 0 ? CellRect(index, column) : RowRect(index);
  return TRUE;
}

// Index -1 addresses all rows, and ChangeState notifies just for those that really change: state 0
// with mask LVIS_SELECTED sends one notification if one row was selected. A single index goes
// through SetState, which checks the range.
LRESULT ListView::SetItemState(int index, const LVITEMW* item) {
  if (!item) return FALSE;
  if (index == -1)
    for (int i = 0; i < Count(); ++i) ChangeState(i, item->state, item->stateMask);
  else
    SetState(index, item->state, item->stateMask);
  return TRUE;
}

// Returns true with `*result` filled for a message it knows; false leaves `*result` alone and lets
// Proc go on. The cast to int turns a `wparam` of -1 back into -1, which NextItem and SetItemState
// rely on.
bool ListView::HandleItems(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  const int index = static_cast<int>(wparam);
  auto* item = reinterpret_cast<LVITEMW*>(lparam);
  switch (msg) {
    case LVM_INSERTCOLUMNW:
      *result = InsertColumn(index, reinterpret_cast<const LVCOLUMNW*>(lparam));
      return true;
    case LVM_GETCOLUMNWIDTH:
      *result = index >= 0 && index < static_cast<int>(columns_.size()) ? columns_[index].width : 0;
      return true;
    case LVM_SETCOLUMNWIDTH:
      *result = SetColumnWidth(index, lparam);
      return true;
    case LVM_INSERTITEMW:
      *result = InsertItem(item);
      return true;
    case LVM_SETITEMTEXTW:
      *result = SetItemText(index, item);
      return true;
    case LVM_GETITEMTEXTW:
      *result = GetItemText(index, item);
      return true;
    case LVM_GETITEMCOUNT:
      *result = Count();
      return true;
    case LVM_DELETEALLITEMS:
      // The rows go without an LVN_ITEMCHANGED, even if one was selected. Columns stay, and
      // Relayout then removes the vertical bar because zero rows fit.
      rows_.clear();
      vbar_.ScrollTo(0);
      Relayout();
      *result = TRUE;
      return true;
    case LVM_GETNEXTITEM:
      *result = NextItem(index, lparam);
      return true;
    case LVM_SETITEMSTATE:
      *result = SetItemState(index, item);
      return true;
    // Here `lparam` is the mask of the state bits asked for; an invalid row answers 0.
    case LVM_GETITEMSTATE:
      *result = index >= 0 && index < Count() ? (rows_[index].state & lparam) : 0;
      return true;
    case LVM_GETITEMRECT:
    case LVM_GETSUBITEMRECT:
      *result = ItemRect(msg == LVM_GETSUBITEMRECT, index, reinterpret_cast<RECT*>(lparam));
      return true;
    case LVM_ENSUREVISIBLE:
      // The range is checked here because EnsureVisible itself does not do it.
      if (index >= 0 && index < Count()) EnsureVisible(index);
      *result = TRUE;
      return true;
    case LVM_SCROLL:
      // The distance comes in pixels but the bar moves in rows, rounded towards zero: with rows of
      // 18, 40 pixels scroll 2 rows and 10 pixels none. The horizontal distance in `wparam` is not
      // used.
      if (vbar_.ScrollTo(vbar_.pos() + static_cast<int>(lparam) / RowHeight())) Redraw(hwnd_);
      *result = TRUE;
      return true;
    case LVM_GETTOPINDEX:
      *result = vbar_.pos();
      return true;
    case LVM_GETCOUNTPERPAGE:
      *result = PerPage();
      return true;
    // Only bits in the mask change, and a mask of 0 stands for all of them. Old style 0x21 with
    // mask 0x20 and new value 0 becomes 0x01, and 0x21 is returned.
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      // Kept for the caller to read back; the drawing is double-buffered anyway.
      const DWORD mask = wparam ? static_cast<DWORD>(wparam) : ~DWORD{0};
      *result = std::exchange(extended_style_,
                              (extended_style_ & ~mask) | (static_cast<DWORD>(lparam) & mask));
      return true;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      *result = extended_style_;
      return true;
  }
  return false;
}

}  // namespace vt::win::controls
