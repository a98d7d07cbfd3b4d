// The list view's drawing: header, rows (or the owner's rows) and scroll bars.
#include "platform/win/controls/list_view.h"

namespace vt::win::controls {

// Goes from back to front: background and frame, header, bars, then the rows under a clip. The
// rows come last and are confined to RowsArea, so they cannot cover what was drawn around them.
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
  // With both bars shown, neither covers the corner where they meet, so it gets a fill of its own.
  if (vbar_.Shown() && hbar_.Shown())
    c.FillRect(RECT{vbar_.area().left, hbar_.area().top, vbar_.area().right, hbar_.area().bottom},
               SysColor(gdi::COLOR_BTNFACE));
  const RECT area = RowsArea();
  const int saved = c.SaveDC();
  // The last row may be cut off at the bottom and scrolled columns reach past both sides; the clip
  // keeps them off the header, the bars and the frame.
  c.IntersectClipRect(area);
  // PerPage counts whole rows, so one more is drawn for the partly visible row at the bottom. With
  // the top row at 3 and 5 per page, rows 3 to 8 are painted, or fewer if the list ends sooner.
  const int last = std::min(Count(), vbar_.pos() + PerPage() + 1);
  for (int i = vbar_.pos(); i < last; ++i) PaintRow(c, p.dc(), i);
  c.RestoreDC(saved);
}

void ListView::PaintHeader(gdi::Canvas& c) {
  if (!HeaderHeight()) return;
  const RECT area = RowsArea();
  // RowsArea stops at the vertical bar, but the header runs on to the right border, since the bar
  // starts below it.
  const RECT header{area.left, area.top - HeaderHeight(), ClientRect(hwnd_).right - Border(),
                    area.top};
  c.FillRect(header, SysColor(gdi::COLOR_BTNFACE));
  c.FillRect(RECT{header.left, header.bottom - 1, header.right, header.bottom},
             SysColor(gdi::COLOR_BTNSHADOW));
  const int saved = c.SaveDC();
  c.IntersectClipRect(header);
  // Shifted by the same amount as the rows, so titles stay above their columns during sideways
  // scrolling.
  int x = header.left - hbar_.pos();
  for (const Column& col : columns_) {
    RECT cell{x + kCellPadding, header.top, x + col.width - kCellPadding, header.bottom - 1};
    const unsigned align = col.fmt == LVCFMT_RIGHT ? gdi::DT_RIGHT : gdi::DT_LEFT;
    DrawLabel(c, col.text, cell,
              align | gdi::DT_VCENTER | gdi::DT_SINGLELINE | gdi::DT_END_ELLIPSIS |
                  gdi::DT_NOPREFIX,
              SysColor(gdi::COLOR_BTNTEXT));
    x += col.width;
    // The separator takes the column's last pixel, x - 1, after `x` has moved to the next column's
    // edge.
    c.FillRect(RECT{x - 1, header.top + 3, x, header.bottom - 4}, SysColor(gdi::COLOR_BTNSHADOW));
  }
  c.RestoreDC(saved);
}

void ListView::PaintRow(gdi::Canvas& c, HDC dc, int index) {
  const Row& row = rows_[index];
  const bool focused = HasFocus(hwnd_);
  // The owner draws the complete row, including its background and selection; the method returns
  // without adding anything of its own.
  if (StyleOf(hwnd_) & LVS_OWNERDRAWFIXED) {
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_LISTVIEW;
    dis.CtlID = static_cast<UINT>(GetWindowLongPtr(hwnd_, GWLP_ID));
    dis.itemID = static_cast<UINT>(index);
    dis.itemAction = ODA_DRAWENTIRE;
    // The focus flag needs both the row's state and the control's focus, because a row stays
    // marked as focused after the keyboard has moved elsewhere.
    dis.itemState = ((row.state & LVIS_SELECTED) ? ODS_SELECTED : 0) |
                    ((row.state & LVIS_FOCUSED) && focused ? ODS_FOCUS : 0) |
                    (IsWindowEnabled(hwnd_) ? 0 : ODS_DISABLED);
    dis.hwndItem = hwnd_;
    dis.hDC = dc;
    dis.rcItem = RowRect(index);
    dis.itemData = static_cast<uintptr_t>(row.param);
    // The owner draws inside the rows' area only, never over the header or the bar.
    const RECT clip = dc->clip;
    // The clip in the DC is not relative to the control, so the area is shifted by the DC's origin
    // before the two are intersected.
    dc->clip = gdi::Intersect(clip, RowsArea().Offset(dc->origin.x, dc->origin.y));
    if (HWND parent = GetParent(hwnd_))
      SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    // Restored after each row, so that neither the narrowed clip nor a change by the owner carries
    // over to later drawing.
    dc->clip = clip;
    return;
  }
  // Without the focus, a selection is visible only with LVS_SHOWSELALWAYS, and then in the face
  // colour with ordinary text instead of the highlight pair.
  const bool shown = (row.state & LVIS_SELECTED) && (focused || (StyleOf(hwnd_) & LVS_SHOWSELALWAYS));
  if (shown)
    c.FillRect(RowRect(index), SysColor(focused ? gdi::COLOR_HIGHLIGHT : gdi::COLOR_BTNFACE));
  const gdi::ColorRef ink = SysColor(shown && focused ? gdi::COLOR_HIGHLIGHTTEXT : gdi::COLOR_WINDOWTEXT);
  // Bounded by both counts, as a row can have fewer cells than there are columns, or more.
  for (size_t i = 0; i < columns_.size() && i < row.cells.size(); ++i) {
    RECT cell = CellRect(index, static_cast<int>(i));
    cell = RECT{cell.left + kCellPadding, cell.top, cell.right - kCellPadding, cell.bottom};
    const unsigned align = columns_[i].fmt == LVCFMT_RIGHT ? gdi::DT_RIGHT : gdi::DT_LEFT;
    DrawLabel(c, row.cells[i], cell,
              align | gdi::DT_VCENTER | gdi::DT_SINGLELINE | gdi::DT_END_ELLIPSIS | gdi::DT_NOPREFIX,
              ink);
  }
}

}  // namespace vt::win::controls
