/*
 * Turns mouse, wheel and key messages into scrolling, selection and notices to the parent, and
 * measures columns to fit their contents. The scroll bars get a press before the rows do, and
 * while one is dragged, moves go to it. Clicks and keys both change the row through Select, and a
 * click is then reported to the parent. The procedure made at the end holds the control's state
 * for as long as it exists.
 */
#include "platform/win/controls/list_view.h"

#include <algorithm>

namespace vt::win::controls {

bool ListView::HandleInput(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  *result = 0;
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      Click(lparam, msg == WM_LBUTTONDBLCLK);
      return true;
    case WM_MOUSEMOVE: {
      const POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      if ((vbar_.dragging() && vbar_.Drag(p)) || (hbar_.dragging() && hbar_.Drag(p)))
        Redraw(hwnd_);
      return true;
    }
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      vbar_.Release();
      hbar_.Release();
      if (msg == WM_LBUTTONUP && GetCapture() == hwnd_) ReleaseCapture();
      return true;
    case WM_MOUSEWHEEL:
      // Turning the wheel away from the user gives a positive delta, hence the subtraction to
      // reach earlier rows.
      if (vbar_.ScrollTo(vbar_.pos() - GET_WHEEL_DELTA_WPARAM(wparam) / WHEEL_DELTA * kWheelRows))
        Redraw(hwnd_);
      return true;
    case WM_KEYDOWN:
      Key(static_cast<UINT>(wparam));
      return true;
  }
  return false;
}

void ListView::Click(LPARAM lparam, bool twice) {
  const POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  SetFocus(hwnd_);
  // A press on a bar takes the capture for dragging; it neither changes the selection nor tells
  // the parent.
  if (vbar_.Press(p) || hbar_.Press(p)) {
    SetCapture(hwnd_);
    Redraw(hwnd_);
    return;
  }
  const int row = RowAt(p);
  if (row >= 0) Select(row);
  // The window may be gone once Select returns, so this is checked before the parent is notified.
  if (!IsWindow(hwnd_)) return;
  NMITEMACTIVATE act;
  // A click off the rows is reported too, with the negative row, column 0 and a zero parameter.
  act.iItem = row;
  act.iSubItem = row >= 0 ? std::max(0, ColumnAt(p.x)) : 0;
  act.ptAction = p;
  act.lParam = row >= 0 ? rows_[row].param : 0;
  NotifyParent(hwnd_, act.hdr, twice ? NM_DBLCLK : NM_CLICK);
}

void ListView::Key(UINT vk) {
  if (!Count()) return;
  const int at = Selected();
  int to = at;
  switch (vk) {
    case VK_UP:
      to = at - 1;
      break;
    case VK_DOWN:
      to = at + 1;
      break;
    case VK_PRIOR:
      to = at - (PerPage() - 1);
      break;
    case VK_NEXT:
      to = at + (PerPage() - 1);
      break;
    case VK_HOME:
      to = 0;
      break;
    case VK_END:
      to = Count() - 1;
      break;
    case VK_LEFT:
    case VK_RIGHT:
      // Left and Right scroll the view sideways and leave the selection alone.
      if (hbar_.ScrollTo(hbar_.pos() + (vk == VK_LEFT ? -1 : 1) * kKeyScroll)) Redraw(hwnd_);
      return;
    default:
      return;
  }
  // Steps past either end stop at the first or last row: Up on row 0 asks for -1 and gets 0.
  Select(std::clamp(to, 0, Count() - 1));
}

// The widest cell, and the header if asked for, plus padding on both sides. Rows with too few
// cells are passed over.
int ListView::AutoWidth(int column, bool with_header) {
  int width = with_header ? TextWidth(columns_[column].text) : 0;
  for (const Row& row : rows_)
    if (static_cast<size_t>(column) < row.cells.size())
      width = std::max(width, TextWidth(row.cells[column]));
  width += 2 * kCellPadding;
  // The last column with its header takes what is left of the view, as on Windows.
  if (with_header && column + 1 == static_cast<int>(columns_.size())) {
    int others = 0;
    for (int i = 0; i < column; ++i) others += columns_[i].width;
    // With 400 pixels of view and 250 in the columns before it, the last one gets at least 150, or
    // more if its contents need it.
    width = std::max(width, RowsArea().Width() - others);
  }
  return width;
}

WNDPROC MakeListViewProc() {
  auto control = std::make_shared<ListView>();
  return [control](HWND h, UINT m, WPARAM w, LPARAM l) { return control->Proc(h, m, w, l); };
}

}  // namespace vt::win::controls
