// "SysListView32" in report view: a header of columns (none with LVS_NOCOLUMNHEADER) over
// rows of cells, one row selected at a time, a vertical scroll bar when the rows do not fit
// and, with WS_HSCROLL, a horizontal one when the columns do not. With LVS_OWNERDRAWFIXED the
// parent draws each row through WM_DRAWITEM. The parent hears LVN_ITEMCHANGED, NM_CLICK and
// NM_DBLCLK (NMITEMACTIVATE).
// The class is shared by the files of the list view only.
#pragma once

#include <vector>

#include "platform/win/controls/control_base.h"
#include "platform/win/controls/scroll_bar.h"

namespace vt::win::controls {

// Left and right inset of the text in a header or row cell; the painting code subtracts it on both
// sides.
constexpr int kCellPadding = 6;
constexpr int kMinRowHeight = 16;
constexpr int kWheelRows = 3;
constexpr int kKeyScroll = 30;  // pixels that Left and Right scroll sideways

// `fmt` holds LVCFMT_LEFT or LVCFMT_RIGHT, since InsertColumn masks off the other bits. `width` is
// in pixels and is not negative, so summing widths from the left gives column edges in order.
struct Column {
  base::String text;
  int fmt = LVCFMT_LEFT;
  int width = 0;
};

// A cell belongs to the column with the same index, but the two counts may differ: a row keeps the
// size it got on insertion until SetItemText grows it. Readers therefore check the cell count as
// well as the column count. `state` holds LVIS_* bits and moves with the row when others are
// inserted above it.
struct Row {
  std::vector<base::String> cells;
  UINT state = 0;
  LPARAM param = 0;
};

class ListView {
 public:
  LRESULT Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    // Stored before anything else because the helpers below take the style, client area and parent
    // from `hwnd_`.
    hwnd_ = hwnd;
    LRESULT result = 0;
    if (HandleNonClient(msg, &result)) return result;
    if (font_.Handle(hwnd, msg, wparam, lparam, &result)) {
      // Row and header heights come from the font, so a new font changes how many rows fit and
      // whether bars are needed.
      Relayout();
      return result;
    }
    // The first handler that returns true ends the dispatch with its own result; the switch below
    // sees only what both declined.
    if (HandleInput(msg, wparam, lparam, &result) || HandleItems(msg, wparam, lparam, &result))
      return result;
    switch (msg) {
      case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
      case WM_ERASEBKGND:
        // Paint fills the whole client area itself, so erasing first would only add flicker.
        return 1;
      case WM_PAINT:
        Paint();
        return 0;
      case WM_SIZE:
        Relayout();
        return 0;
      case WM_SETFOCUS:
      case WM_KILLFOCUS:
        // The colour of a selected row depends on the focus, see PaintRow.
        Redraw(hwnd);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wparam, lparam);
  }

 private:
  int Count() const { return static_cast<int>(rows_.size()); }
  int Border() const { return (StyleOf(hwnd_) & WS_BORDER) ? 1 : 0; }
  int TextHeight() { return gdi::DefaultTextEngine()->Metrics(font_.font()).height; }
  // Three pixels of air around the text, with a floor: a text height of 12 gives max(16, 15) = 16,
  // a height of 15 gives 18.
  int RowHeight() { return std::max(kMinRowHeight, TextHeight() + 3); }
  int HeaderHeight() { return (StyleOf(hwnd_) & LVS_NOCOLUMNHEADER) ? 0 : TextHeight() + 8; }
  int ColumnsWidth() const {
    int width = 0;
    for (const Column& col : columns_) width += col.width;
    return width;
  }
  int TextWidth(base::StringView s) { return gdi::DefaultTextEngine()->Width(font_.font(), s); }

  // The rows' area, below the header, left of and above the scroll bars.
  RECT RowsArea() {
    const RECT c = ClientRect(hwnd_);
    const int b = Border();
    RECT r{c.left + b, c.top + b + HeaderHeight(), c.right - b, c.bottom - b};
    // The bars' areas are set by Relayout, so this result is current only after it has run for the
    // present size, font and columns.
    if (vbar_.Shown()) r.right = vbar_.area().left;
    if (hbar_.Shown()) r.bottom = hbar_.area().top;
    return r;
  }

  // Counts whole rows only: an area 100 high with rows of 18 holds 5. The minimum of 1 keeps
  // paging and EnsureVisible working in a control too low for a single row.
  int PerPage() { return std::max(1, RowsArea().Height() / RowHeight()); }

  // Which bars are needed: each one narrows the room the other measures.
  void Relayout() {
    const RECT c = ClientRect(hwnd_);
    const int b = Border();
    const int bar_w = gdi::GetSystemMetrics(gdi::SM_CXVSCROLL);
    const int bar_h = gdi::GetSystemMetrics(gdi::SM_CYHSCROLL);
    const RECT inner{c.left + b, c.top + b + HeaderHeight(), c.right - b, c.bottom - b};
    const bool may_h = StyleOf(hwnd_) & WS_HSCROLL;
    auto rows_fit = [&](int height) { return Count() <= std::max(1, height / RowHeight()); };
    bool need_v = !rows_fit(inner.Height());
    bool need_h = may_h && ColumnsWidth() > inner.Width() - (need_v ? bar_w : 0);
    // A horizontal bar takes height, which can push out the last row. With a 200 x 100 area, rows
    // of 18, bars of 17 and columns 210 wide, 5 rows fit at first; the horizontal bar leaves 83
    // pixels, room for 4, so a fifth row now calls for the vertical bar too.
    if (need_h && !need_v) {
      need_v = !rows_fit(inner.Height() - bar_h);
      need_h = ColumnsWidth() > inner.Width() - (need_v ? bar_w : 0);
    }
    const int right = inner.right - (need_v ? bar_w : 0);
    const int bottom = inner.bottom - (need_h ? bar_h : 0);
    // Both areas must be set before the ranges below, because PerPage measures RowsArea, which
    // reads them. An empty rectangle is what makes a bar count as not shown.
    vbar_.SetArea(need_v ? RECT{right, inner.top, inner.right, bottom} : RECT{});
    hbar_.SetArea(need_h ? RECT{inner.left, bottom, right, inner.bottom} : RECT{});
    vbar_.SetRange(Count(), PerPage());
    // The range is in pixels here. A total of 0 leaves nothing to scroll, so the position falls
    // back to 0 when the bar goes away.
    hbar_.SetRange(need_h ? ColumnsWidth() : 0, std::max(1, right - inner.left));
    if (!need_h) hbar_.ScrollTo(0);
    Redraw(hwnd_);
  }

  // Rows start left of the area by what the horizontal bar scrolled.
  RECT RowRect(int index) {
    const RECT area = RowsArea();
    // The index is not checked, and rows scrolled out get a rectangle outside the area. With the
    // top row at 3 and rows of 18, row 5 starts 36 pixels below the area's top and row 2 starts 18
    // above it.
    const int top = area.top + (index - vbar_.pos()) * RowHeight();
    const int left = area.left - hbar_.pos();
    return RECT{left, top, left + ColumnsWidth(), top + RowHeight()};
  }

  // `column` must be a valid index; the callers check it. The left edge is the row's left plus the
  // widths of the columns before it.
  RECT CellRect(int index, int column) {
    RECT r = RowRect(index);
    int x = r.left;
    for (int i = 0; i < column; ++i) x += columns_[i].width;
    return RECT{x, r.top, x + columns_[column].width, r.bottom};
  }

  int RowAt(POINT p) {
    const RECT area = RowsArea();
    if (!area.Contains(p)) return -1;
    // A row cut off at the bottom can be hit too. With rows of 18 and the top row at 3, a point 40
    // pixels down gives 3 + 40 / 18 = 5. Space below the last row or right of the last column
    // gives -1.
    const int row = vbar_.pos() + (p.y - area.top) / RowHeight();
    return row < Count() && p.x < RowRect(row).right ? row : -1;
  }

  int ColumnAt(int x) {
    // Starts from the scrolled left edge, as RowRect does, so hits agree with what is drawn. A
    // column of width 0 cannot be hit from its own edge onwards; the search passes on to the next
    // one.
    int left = RowsArea().left - hbar_.pos();
    for (size_t i = 0; i < columns_.size(); ++i) {
      if (x < left + columns_[i].width) return static_cast<int>(i);
      left += columns_[i].width;
    }
    return -1;
  }

  int Selected() const {
    for (int i = 0; i < Count(); ++i)
      if (rows_[i].state & LVIS_SELECTED) return i;
    return -1;
  }

  // Other rows lose the bit before the target gets it, so the parent hears the old row's change
  // before the new one's. The target itself is skipped in those loops; otherwise selecting the
  // selected row again would send two needless notifications.
  void SetState(int index, UINT state, UINT mask) {
    if (index < 0 || index >= Count()) return;
    // One selected row, one focused row.
    if (state & mask & LVIS_SELECTED)
      for (int i = 0; i < Count(); ++i)
        if (i != index) ChangeState(i, 0, LVIS_SELECTED);
    if (state & mask & LVIS_FOCUSED)
      for (int i = 0; i < Count(); ++i)
        if (i != index) ChangeState(i, 0, LVIS_FOCUSED);
    ChangeState(index, state, mask);
  }

  void ChangeState(int index, UINT state, UINT mask) {
    Row& row = rows_[index];
    const UINT old = row.state;
    // Bits outside `mask` survive: a focused row (1) given state 2 with mask 2 ends up as 3,
    // focused and selected.
    row.state = (old & ~mask) | (state & mask);
    // Without this exit, setting a state again would redraw and notify the parent of a change that
    // did not happen.
    if (row.state == old) return;
    Redraw(hwnd_);
    NMITEMACTIVATE change;
    change.iItem = index;
    change.uNewState = row.state;
    change.uOldState = old;
    change.uChanged = LVIF_STATE;
    change.lParam = row.param;
    // Sent last, with everything copied out of `row` first: the parent's handler may send messages
    // that insert or delete rows, which would leave the reference dangling.
    NotifyParent(hwnd_, change.hdr, LVN_ITEMCHANGED);
  }

  void Select(int index) {
    if (index < 0 || index >= Count()) return;
    SetState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(index);
  }

  // Scrolls as little as possible: a row above the view becomes the top row, one below becomes the
  // last whole row. With the top row at 3 and 5 rows per page, row 9 scrolls to 9 - 5 + 1 = 5,
  // showing 5 to 9.
  void EnsureVisible(int index) {
    if (index < vbar_.pos())
      vbar_.ScrollTo(index);
    else if (index >= vbar_.pos() + PerPage())
      vbar_.ScrollTo(index - PerPage() + 1);
    Redraw(hwnd_);
  }

  bool HandleInput(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result);
  // The LVM_* messages of columns, rows and their states.
  bool HandleItems(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result);
  LRESULT InsertColumn(int index, const LVCOLUMNW* col);
  LRESULT SetColumnWidth(int index, LPARAM width);
  LRESULT InsertItem(const LVITEMW* item);
  LRESULT SetItemText(int index, const LVITEMW* item);
  LRESULT GetItemText(int index, LVITEMW* item) const;
  LRESULT NextItem(int start, LPARAM flags) const;
  LRESULT ItemRect(bool sub_item, int index, RECT* r);
  LRESULT SetItemState(int index, const LVITEMW* item);
  void Click(LPARAM lparam, bool twice);
  void Key(UINT vk);
  int AutoWidth(int column, bool with_header);
  void Paint();
  void PaintHeader(gdi::Canvas& c);
  void PaintRow(gdi::Canvas& c, HDC dc, int index);

  HWND hwnd_ = nullptr;
  ControlFont font_;
  std::vector<Column> columns_;
  std::vector<Row> rows_;
  // The two bars count in different units: `vbar_` in rows, `hbar_` in pixels. Positions from one
  // must not be mixed with the other's.
  ScrollBar vbar_;
  ScrollBar hbar_{true};
  DWORD extended_style_ = 0;
};

}  // namespace vt::win::controls
