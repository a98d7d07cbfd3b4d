// The exception box's details: one tab per report part, and the selected tab as an owner-drawn
// list or a read-only edit.
#include <algorithm>

#include "crash/ui/box_colors.h"
#include "crash/ui/exception_box.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/text_layout.h"
#include "platform/win/controls/controls.h"
#include "platform/win/win_constants.h"

namespace vt::crash {

using namespace vt::win;

namespace {

constexpr int kTabsId = 110;
constexpr int kViewId = 111;

// Besides a to z only the three umlauts change, whose capitals also lie 32 below: U+00E4 becomes
// U+00C4. One character stays one character.
std::u16string Upper(std::u16string s) {
  for (char16_t& c : s) {
    if ((c >= u'a' && c <= u'z') || c == u'ä' || c == u'ö' || c == u'ü') c = static_cast<char16_t>(c - 32);
  }
  return s;
}

}  // namespace

// SyncTabs must come first: it fills the tab control and selects a tab, and ShowCurrentTab asks
// the control for that selection.
void ExceptionBox::CreateDetails() {
  const gdi::Rect& t = layout_.tabs;
  tabs_ = CreateControl(0, kTabControlClass, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS,
                        t.left, t.top, t.Width(), t.Height(), window_, kTabsId);
  SendMessage(tabs_, WM_SETFONT, reinterpret_cast<WPARAM>(&text_font_), 0);
  SyncTabs();
  ShowCurrentTab();
}

// Only stores the new report and posts a message, so no control is touched within this call.
// Before the window exists nothing is posted, and CreateDetails picks up the stored report later.
void ExceptionBox::UpdateReport(ReportParts report, std::u16string bug_report) {
  request_.report = std::move(report);
  request_.bug_report = std::move(bug_report);
  if (window_) PostMessage(window_, 1801, 1357, 2468);
}

void ExceptionBox::SyncTabs() {
  if (!tabs_) return;
  std::vector<std::u16string> tabs = tab_captions_;
  // Works on a copy of the captions and leaves the control alone when they are unchanged, so an
  // update that only alters texts does not disturb the tabs.
  if (!SyncTabCaptions(tabs, DetailsTabCaptions(request_.report))) return;
  SendMessage(tabs_, TCM_DELETEALLITEMS, 0, 0);
  for (size_t i = 0; i < tabs.size(); ++i) {
    // The item structure takes a pointer to writable text, hence the local copy, which lives until
    // the message has been handled.
    std::u16string text = tabs[i];
    TCITEMW item;
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    SendMessage(tabs_, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
  const int selected = static_cast<int>(SendMessage(tabs_, TCM_GETCURSEL, 0, 0));
  // Refilling may leave no tab selected, and ShowCurrentTab would then show nothing.
  if (selected < 0 && !tabs.empty()) SendMessage(tabs_, TCM_SETCURSEL, 0, 0);
  tab_captions_ = std::move(tabs);
  InvalidateRect(tabs_, nullptr, TRUE);
}

void ExceptionBox::ShowCurrentTab() {
  if (!tabs_) return;
  // While closing, the selection counts as none. DetailsTabText then returns tab -1 with no text,
  // which differs from whatever is shown, so the view is destroyed below and not replaced.
  const int selection = closing_ ? -1 : static_cast<int>(SendMessage(tabs_, TCM_GETCURSEL, 0, 0));
  const TabText next = DetailsTabText(request_.report, selection);
  // Show also records the new content, so from here on the view must really be replaced; asking
  // again with the same content gives false.
  if (!shown_.Show(next)) return;
  // The old list goes before view_content_ changes, because PaintRow looks its rows up there by
  // index.
  if (view_) DestroyWindow(view_);
  view_ = nullptr;
  if (closing_ || selection < 0) return;
  ++rebuilds_;
  view_content_ = FormatDetailsTab(next.tab, next.title, next.text);
  RECT page{0, 0, layout_.tabs.Width(), layout_.tabs.Height()};
  SendMessage(tabs_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
  // The adjusted rectangle is relative to the tab control, but the view is a child of the window,
  // so the tab control's own position is added.
  page = RECT{page.left - 1, page.top + 2, page.right, page.bottom}.Inflate(-3, -3).Offset(layout_.tabs.left, layout_.tabs.top);
  const DWORD common = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL;
  // Text without a list layout is shown unchanged in a read-only edit.
  if (!view_content_.IsList()) {
    view_ = CreateControl(0, kEditClass, next.text, common | ES_MULTILINE | ES_READONLY | ES_WANTRETURN,
                          page.left, page.top, page.Width(), page.Height(), window_, kViewId);
    SendMessage(view_, WM_SETFONT, reinterpret_cast<WPARAM>(&text_font_), 0);
    return;
  }
  DWORD style = common | WS_HSCROLL | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED | LVS_NOSORTHEADER;
  if (!view_content_.column_header) style |= LVS_NOCOLUMNHEADER;
  view_ = CreateControl(0, kListViewClass, u"", style, page.left, page.top, page.Width(), page.Height(), window_, kViewId);
  SendMessage(view_, WM_SETFONT, reinterpret_cast<WPARAM>(view_content_.fixed_font ? &fixed_font_ : &text_font_), 0);
  SendMessage(view_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_DOUBLEBUFFER, LVS_EX_DOUBLEBUFFER);
  const TColumns& columns = view_content_.columns;
  for (size_t c = 0; c < columns.size(); ++c) {
    std::u16string caption = columns[c].caption;
    LVCOLUMNW col;
    col.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
    col.fmt = columns[c].right ? LVCFMT_RIGHT : LVCFMT_LEFT;
    // A provisional width; the real one is set after the rows are in, since there is nothing to
    // measure before.
    col.cx = 60;
    col.pszText = caption.data();
    SendMessage(view_, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&col));
  }
  // List row r is items[r], and PaintRow depends on that order. Cells beyond the last column are
  // dropped.
  for (size_t r = 0; r < view_content_.items.size(); ++r) {
    std::vector<std::u16string> cells;
    const std::u16string& text = view_content_.items[r].text;
    size_t start = 0;
    for (;;) {
      const size_t tab = text.find(u'\t', start);
      cells.push_back(text.substr(start, tab == std::u16string::npos ? std::u16string::npos : tab - start));
      if (tab == std::u16string::npos) break;
      start = tab + 1;
    }
    for (size_t c = 0; c < cells.size() && c < columns.size(); ++c) {
      // PaintRow applies the same change when drawing, so the widths measured from this text fit
      // what is painted.
      std::u16string cell = columns[c].upper ? Upper(cells[c]) : cells[c];
      LVITEMW item;
      item.mask = LVIF_TEXT;
      item.iItem = static_cast<int>(r);
      item.iSubItem = static_cast<int>(c);
      item.pszText = cell.data();
      // The first cell creates the row and the others fill it, so column 0 has to come first. An
      // empty text still splits into one cell, so no row is left out.
      SendMessage(view_, c == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, r, reinterpret_cast<LPARAM>(&item));
    }
  }
  // With a header the caption is measured too, or a column of short cells would cut its caption
  // off.
  for (size_t c = 0; c < columns.size(); ++c)
    SendMessage(view_, LVM_SETCOLUMNWIDTH, c, view_content_.column_header ? LVSCW_AUTOSIZE_USEHEADER : LVSCW_AUTOSIZE);
}

// Draws one list row from view_content_, not from the text held by the control. Caption rows run
// over the full width; other rows are painted cell by cell, then the rest of the row, then a frame
// or a divider.
void ExceptionBox::PaintRow(const DRAWITEMSTRUCT& item) {
  const TItems& items = view_content_.items;
  // Covers the empty list as well, where the item index is -1 and, being unsigned, larger than any
  // size.
  if (item.itemID >= items.size()) return;
  const TItem& row = items[item.itemID];
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  auto canvas = CanvasFor(item.hDC);
  canvas->font() = view_content_.fixed_font ? fixed_font_ : text_font_;
  canvas->brush().style = gdi::BrushStyle::kClear;
  const RECT r = item.rcItem;
  auto darker = [&](gdi::ColorRef c) { return selected ? ShadeColor(c, kButtonShade, false, 32) : c; };
  if (row.text.substr(0, 2) == u">>") {
    gdi::Rect band{r.left, r.top, r.right, r.bottom - 1};
    canvas->FillRect(r, darker(0xFFFFFF));
    // A group caption gets a framed band and bold type; other ">>" lines are just grey text.
    if (row.caption) {
      canvas->brush().style = gdi::BrushStyle::kSolid;
      canvas->brush().color = selected ? 0xA0A0A0 : 0xC0C0C0;
      canvas->FrameRect(band);
      canvas->brush().style = gdi::BrushStyle::kClear;
      canvas->font().weight = gdi::FW_BOLD;
    } else {
      canvas->font().color = 0x606060;
    }
    gdi::Rect text{r.left + 6, r.top, r.right, r.bottom};
    canvas->DrawText(row.text, text, gdi::DT_SINGLELINE | gdi::DT_VCENTER | gdi::DT_END_ELLIPSIS | gdi::DT_NOPREFIX);
    return;
  }
  const TColumns& columns = view_content_.columns;
  std::vector<std::u16string> cells;
  size_t start = 0;
  for (;;) {
    const size_t tab = row.text.find(u'\t', start);
    cells.push_back(row.text.substr(start, tab == std::u16string::npos ? std::u16string::npos : tab - start));
    if (tab == std::u16string::npos) break;
    start = tab + 1;
  }
  int x = r.left;
  for (size_t c = 0; c < columns.size(); ++c) {
    // The width is read at every paint, so the cells follow a column the user has resized.
    const int width = static_cast<int>(SendMessage(view_, LVM_GETCOLUMNWIDTH, c, 0));
    gdi::ColorRef back = row.background;
    // A background of 0 means the column pattern: blue, white, red, white and again from column 4.
    // A single column is white.
    if (!back) back = (c % 2 == 1 || columns.size() == 1) ? 0xFFFFFF : (c % 4 != 0 ? kRedTint : kBlueTint);
    const gdi::Rect cell{x, r.top, x + width, r.bottom};
    canvas->FillRect(cell, darker(back));
    // A row with fewer cells than columns still gets the background of the missing ones.
    if (c < cells.size()) {
      const std::u16string text = columns[c].upper ? Upper(cells[c]) : cells[c];
      gdi::Rect box{cell.left + 3, cell.top, cell.right - 3, cell.bottom};
      unsigned format = gdi::DT_SINGLELINE | gdi::DT_VCENTER | gdi::DT_NOPREFIX |
                        gdi::DT_END_ELLIPSIS;
      if (columns[c].right) format |= gdi::DT_RIGHT;
      canvas->DrawText(text, box, format);
    }
    x += width;
  }
  if (x < r.right) canvas->FillRect(gdi::Rect{x, r.top, r.right, r.bottom}, darker(0xFFFFFF));
  if (selected) {
    canvas->brush().style = gdi::BrushStyle::kSolid;
    canvas->brush().color = 0xB0B0B0;
    canvas->FrameRect(gdi::Rect{r.left, r.top, r.right, r.bottom});
  } else {
    // A following group caption draws its own frame, so the divider above it is left out.
    const bool next_is_caption = item.itemID + 1 < items.size() && items[item.itemID + 1].caption;
    if (!next_is_caption) canvas->FillRect(gdi::Rect{r.left, r.bottom - 1, r.right, r.bottom}, 0xE0E0E0);
  }
}

}  // namespace vt::crash
