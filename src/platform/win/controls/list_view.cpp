// "SysListView32" in report view: a header of columns (none with LVS_NOCOLUMNHEADER) over
// rows of cells, one row selected at a time, a vertical scroll bar when the rows do not fit
// and, with WS_HSCROLL, a horizontal one when the columns do not. With LVS_OWNERDRAWFIXED the
// parent draws each row through WM_DRAWITEM. The parent hears LVN_ITEMCHANGED, NM_CLICK and
// NM_DBLCLK (NMITEMACTIVATE).
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/win/controls/control_base.h"
#include "platform/win/controls/scroll_bar.h"

namespace vt::win::controls {

namespace {

constexpr int kCellPadding = 6;
constexpr int kMinRowHeight = 16;
constexpr int kWheelRows = 3;
constexpr int kKeyScroll = 30;  // pixels that Left and Right scroll sideways

struct Column {
  base::String text;
  int fmt = LVCFMT_LEFT;
  int width = 0;
};

struct Row {
  std::vector<base::String> cells;
  UINT state = 0;
  LPARAM param = 0;
};

class ListView {
 public:
  LRESULT Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    hwnd_ = hwnd;
    LRESULT result = 0;
    if (HandleNonClient(msg, &result)) return result;
    if (font_.Handle(hwnd, msg, wparam, lparam, &result)) {
      Relayout();
      return result;
    }
    if (HandleInput(msg, wparam, lparam, &result) || HandleItems(msg, wparam, lparam, &result))
      return result;
    switch (msg) {
      case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
      case WM_ERASEBKGND:
        return 1;
      case WM_PAINT:
        Paint();
        return 0;
      case WM_SIZE:
        Relayout();
        return 0;
      case WM_SETFOCUS:
      case WM_KILLFOCUS:
        Redraw(hwnd);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wparam, lparam);
  }

 private:
  int Count() const { return static_cast<int>(rows_.size()); }
  int Border() const { return (StyleOf(hwnd_) & WS_BORDER) ? 1 : 0; }
  int TextHeight() { return gdi::DefaultTextEngine()->Metrics(font_.font()).height; }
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
    if (vbar_.Shown()) r.right = vbar_.area().left;
    if (hbar_.Shown()) r.bottom = hbar_.area().top;
    return r;
  }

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
    if (need_h && !need_v) {
      need_v = !rows_fit(inner.Height() - bar_h);
      need_h = ColumnsWidth() > inner.Width() - (need_v ? bar_w : 0);
    }
    const int right = inner.right - (need_v ? bar_w : 0);
    const int bottom = inner.bottom - (need_h ? bar_h : 0);
    vbar_.SetArea(need_v ? RECT{right, inner.top, inner.right, bottom} : RECT{});
    hbar_.SetArea(need_h ? RECT{inner.left, bottom, right, inner.bottom} : RECT{});
    vbar_.SetRange(Count(), PerPage());
    hbar_.SetRange(need_h ? ColumnsWidth() : 0, std::max(1, right - inner.left));
    if (!need_h) hbar_.ScrollTo(0);
    Redraw(hwnd_);
  }

  // Rows start left of the area by what the horizontal bar scrolled.
  RECT RowRect(int index) {
    const RECT area = RowsArea();
    const int top = area.top + (index - vbar_.pos()) * RowHeight();
    const int left = area.left - hbar_.pos();
    return RECT{left, top, left + ColumnsWidth(), top + RowHeight()};
  }

  RECT CellRect(int index, int column) {
    RECT r = RowRect(index);
    int x = r.left;
    for (int i = 0; i < column; ++i) x += columns_[i].width;
    return RECT{x, r.top, x + columns_[column].width, r.bottom};
  }

  int RowAt(POINT p) {
    const RECT area = RowsArea();
    if (!area.Contains(p)) return -1;
    const int row = vbar_.pos() + (p.y - area.top) / RowHeight();
    return row < Count() && p.x < RowRect(row).right ? row : -1;
  }

  int ColumnAt(int x) {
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
    row.state = (old & ~mask) | (state & mask);
    if (row.state == old) return;
    Redraw(hwnd_);
    NMITEMACTIVATE change;
    change.iItem = index;
    change.uNewState = row.state;
    change.uOldState = old;
    change.uChanged = LVIF_STATE;
    change.lParam = row.param;
    NotifyParent(hwnd_, change.hdr, LVN_ITEMCHANGED);
  }

  void Select(int index) {
    if (index < 0 || index >= Count()) return;
    SetState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(index);
  }

  void EnsureVisible(int index) {
    if (index < vbar_.pos())
      vbar_.ScrollTo(index);
    else if (index >= vbar_.pos() + PerPage())
      vbar_.ScrollTo(index - PerPage() + 1);
    Redraw(hwnd_);
  }

  bool HandleInput(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result);
  bool HandleItems(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result);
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
  ScrollBar vbar_;
  ScrollBar hbar_{true};
  DWORD extended_style_ = 0;
};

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
  if (vbar_.Press(p) || hbar_.Press(p)) {
    SetCapture(hwnd_);
    Redraw(hwnd_);
    return;
  }
  const int row = RowAt(p);
  if (row >= 0) Select(row);
  if (!IsWindow(hwnd_)) return;
  NMITEMACTIVATE act;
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
      if (hbar_.ScrollTo(hbar_.pos() + (vk == VK_LEFT ? -1 : 1) * kKeyScroll)) Redraw(hwnd_);
      return;
    default:
      return;
  }
  Select(std::clamp(to, 0, Count() - 1));
}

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
    width = std::max(width, RowsArea().Width() - others);
  }
  return width;
}

bool ListView::HandleItems(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  const int index = static_cast<int>(wparam);
  auto* item = reinterpret_cast<LVITEMW*>(lparam);
  switch (msg) {
    case LVM_INSERTCOLUMNW: {
      const auto* col = reinterpret_cast<const LVCOLUMNW*>(lparam);
      if (!col || index < 0) return *result = -1, true;
      Column c;
      if ((col->mask & LVCF_TEXT) && col->pszText) c.text = col->pszText;
      if (col->mask & LVCF_FMT) c.fmt = col->fmt & LVCFMT_RIGHT;
      if (col->mask & LVCF_WIDTH) c.width = std::max(0, col->cx);
      const int at = std::min(index, static_cast<int>(columns_.size()));
      columns_.insert(columns_.begin() + at, std::move(c));
      Relayout();
      *result = at;
      return true;
    }
    case LVM_GETCOLUMNWIDTH:
      *result = index >= 0 && index < static_cast<int>(columns_.size()) ? columns_[index].width : 0;
      return true;
    case LVM_SETCOLUMNWIDTH:
      if (index < 0 || index >= static_cast<int>(columns_.size())) return *result = FALSE, true;
      columns_[index].width =
          lparam == LVSCW_AUTOSIZE || lparam == LVSCW_AUTOSIZE_USEHEADER
              ? AutoWidth(index, lparam == LVSCW_AUTOSIZE_USEHEADER)
              : std::max(0, static_cast<int>(lparam));
      Relayout();
      *result = TRUE;
      return true;
    case LVM_INSERTITEMW: {
      if (!item || item->iItem < 0) return *result = -1, true;
      Row row;
      row.cells.resize(std::max<size_t>(1, columns_.size()));
      if ((item->mask & LVIF_TEXT) && item->pszText) row.cells[0] = item->pszText;
      if (item->mask & LVIF_PARAM) row.param = item->lParam;
      const int at = std::min(item->iItem, Count());
      rows_.insert(rows_.begin() + at, std::move(row));
      Relayout();
      if (item->mask & LVIF_STATE) SetState(at, item->state, item->stateMask);
      *result = at;
      return true;
    }
    case LVM_SETITEMTEXTW:
      if (!item || index < 0 || index >= Count() || item->iSubItem < 0) return *result = FALSE, true;
      if (static_cast<size_t>(item->iSubItem) >= rows_[index].cells.size())
        rows_[index].cells.resize(item->iSubItem + 1);
      rows_[index].cells[item->iSubItem] = item->pszText ? base::String(item->pszText) : u"";
      Redraw(hwnd_);
      *result = TRUE;
      return true;
    case LVM_GETITEMTEXTW: {
      *result = 0;
      if (!item || index < 0 || index >= Count() || !item->pszText || item->cchTextMax <= 0)
        return true;
      const auto& cells = rows_[index].cells;
      const base::String text =
          item->iSubItem >= 0 && static_cast<size_t>(item->iSubItem) < cells.size()
              ? cells[item->iSubItem]
              : base::String();
      const size_t n = std::min(text.size(), static_cast<size_t>(item->cchTextMax - 1));
      std::copy_n(text.begin(), n, item->pszText);
      item->pszText[n] = 0;
      *result = static_cast<LRESULT>(n);
      return true;
    }
    case LVM_GETITEMCOUNT:
      *result = Count();
      return true;
    case LVM_DELETEALLITEMS:
      rows_.clear();
      vbar_.ScrollTo(0);
      Relayout();
      *result = TRUE;
      return true;
    case LVM_GETNEXTITEM: {
      *result = -1;
      for (int i = std::max(0, index + 1); i < Count(); ++i) {
        const UINT want = static_cast<UINT>(lparam) & (LVIS_SELECTED | LVIS_FOCUSED);
        if ((rows_[i].state & want) == want) return *result = i, true;
      }
      return true;
    }
    case LVM_SETITEMSTATE:
      if (!item) return *result = FALSE, true;
      if (index == -1)
        for (int i = 0; i < Count(); ++i) ChangeState(i, item->state, item->stateMask);
      else
        SetState(index, item->state, item->stateMask);
      *result = TRUE;
      return true;
    case LVM_GETITEMSTATE:
      *result = index >= 0 && index < Count() ? (rows_[index].state & lparam) : 0;
      return true;
    case LVM_GETITEMRECT:
    case LVM_GETSUBITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lparam);
      if (!r || index < 0 || index >= Count()) return *result = FALSE, true;
      const int column = msg == LVM_GETSUBITEMRECT ? r->top : -1;
      if (column >= static_cast<int>(columns_.size())) return *result = FALSE, true;
      *r = column >= 0 ? CellRect(index, column) : RowRect(index);
      *result = TRUE;
      return true;
    }
    case LVM_ENSUREVISIBLE:
      if (index >= 0 && index < Count()) EnsureVisible(index);
      *result = TRUE;
      return true;
    case LVM_SCROLL:
      if (vbar_.ScrollTo(vbar_.pos() + static_cast<int>(lparam) / RowHeight())) Redraw(hwnd_);
      *result = TRUE;
      return true;
    case LVM_GETTOPINDEX:
      *result = vbar_.pos();
      return true;
    case LVM_GETCOUNTPERPAGE:
      *result = PerPage();
      return true;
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

void ListView::Paint() {
  PaintScope p(hwnd_, font_.font());
  if (!p.ok()) return;
  gdi::Canvas& c = p.canvas();
  const RECT client = ClientRect(hwnd_);
  c.FillRect(client, SysColor(gdi::COLOR_WINDOW));
  if (Border()) DrawFlatFrame(c, client, SysColor(gdi::COLOR_BTNSHADOW));
  PaintHeader(c);
  vbar_.Paint(c);
  hbar_.Paint(c);
  if (vbar_.Shown() && hbar_.Shown())
    c.FillRect(RECT{vbar_.area().left, hbar_.area().top, vbar_.area().right, hbar_.area().bottom},
               SysColor(gdi::COLOR_BTNFACE));
  const RECT area = RowsArea();
  const int saved = c.SaveDC();
  c.IntersectClipRect(area);
  const int last = std::min(Count(), vbar_.pos() + PerPage() + 1);
  for (int i = vbar_.pos(); i < last; ++i) PaintRow(c, p.dc(), i);
  c.RestoreDC(saved);
}

void ListView::PaintHeader(gdi::Canvas& c) {
  if (!HeaderHeight()) return;
  const RECT area = RowsArea();
  const RECT header{area.left, area.top - HeaderHeight(), ClientRect(hwnd_).right - Border(),
                    area.top};
  c.FillRect(header, SysColor(gdi::COLOR_BTNFACE));
  c.FillRect(RECT{header.left, header.bottom - 1, header.right, header.bottom},
             SysColor(gdi::COLOR_BTNSHADOW));
  const int saved = c.SaveDC();
  c.IntersectClipRect(header);
  int x = header.left - hbar_.pos();
  for (const Column& col : columns_) {
    RECT cell{x + kCellPadding, header.top, x + col.width - kCellPadding, header.bottom - 1};
    const unsigned align = col.fmt == LVCFMT_RIGHT ? gdi::DT_RIGHT : gdi::DT_LEFT;
    DrawLabel(c, col.text, cell,
              align | gdi::DT_VCENTER | gdi::DT_SINGLELINE | gdi::DT_END_ELLIPSIS |
                  gdi::DT_NOPREFIX,
              SysColor(gdi::COLOR_BTNTEXT));
    x += col.width;
    c.FillRect(RECT{x - 1, header.top + 3, x, header.bottom - 4}, SysColor(gdi::COLOR_BTNSHADOW));
  }
  c.RestoreDC(saved);
}

void ListView::PaintRow(gdi::Canvas& c, HDC dc, int index) {
  const Row& row = rows_[index];
  const bool focused = HasFocus(hwnd_);
  if (StyleOf(hwnd_) & LVS_OWNERDRAWFIXED) {
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_LISTVIEW;
    dis.CtlID = static_cast<UINT>(GetWindowLongPtr(hwnd_, GWLP_ID));
    dis.itemID = static_cast<UINT>(index);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = ((row.state & LVIS_SELECTED) ? ODS_SELECTED : 0) |
                    ((row.state & LVIS_FOCUSED) && focused ? ODS_FOCUS : 0) |
                    (IsWindowEnabled(hwnd_) ? 0 : ODS_DISABLED);
    dis.hwndItem = hwnd_;
    dis.hDC = dc;
    dis.rcItem = RowRect(index);
    dis.itemData = static_cast<uintptr_t>(row.param);
    // The owner draws inside the rows' area only, never over the header or the bar.
    const RECT clip = dc->clip;
    dc->clip = gdi::Intersect(clip, RowsArea().Offset(dc->origin.x, dc->origin.y));
    if (HWND parent = GetParent(hwnd_))
      SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    dc->clip = clip;
    return;
  }
  const bool shown = (row.state & LVIS_SELECTED) && (focused || (StyleOf(hwnd_) & LVS_SHOWSELALWAYS));
  if (shown)
    c.FillRect(RowRect(index), SysColor(focused ? gdi::COLOR_HIGHLIGHT : gdi::COLOR_BTNFACE));
  const gdi::ColorRef ink = SysColor(shown && focused ? gdi::COLOR_HIGHLIGHTTEXT : gdi::COLOR_WINDOWTEXT);
  for (size_t i = 0; i < columns_.size() && i < row.cells.size(); ++i) {
    RECT cell = CellRect(index, static_cast<int>(i));
    cell = RECT{cell.left + kCellPadding, cell.top, cell.right - kCellPadding, cell.bottom};
    const unsigned align = columns_[i].fmt == LVCFMT_RIGHT ? gdi::DT_RIGHT : gdi::DT_LEFT;
    DrawLabel(c, row.cells[i], cell,
              align | gdi::DT_VCENTER | gdi::DT_SINGLELINE | gdi::DT_END_ELLIPSIS | gdi::DT_NOPREFIX,
              ink);
  }
}

}  // namespace

WNDPROC MakeListViewProc() {
  auto control = std::make_shared<ListView>();
  return [control](HWND h, UINT m, WPARAM w, LPARAM l) { return control->Proc(h, m, w, l); };
}

}  // namespace vt::win::controls
