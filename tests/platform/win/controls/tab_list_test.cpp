// "SysTabControl32" and "SysListView32": selection and its notifications, owner-drawn rows,
// double clicks, column widths and scrolling a long list.
#include "controls_fixture.h"

namespace vt::win::testing {
namespace {

class TabTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    tab_ = Add(kTabControlClass, u"", WS_TABSTOP, Rect(10, 10, 390, 290), 20);
    for (const char16_t* caption : {u"general", u"call stack", u"modules"}) {
      TCITEMW item;
      item.mask = TCIF_TEXT;
      // pszText is a pointer to writable text, so the caption is copied into a string that lives
      // through the SendMessage call.
      base::String text(caption);
      item.pszText = text.data();
      // The current count serves as the index, so each tab goes in at the end and the order of the
      // captions is the order of the tabs.
      SendMessage(tab_, TCM_INSERTITEMW, SendMessage(tab_, TCM_GETITEMCOUNT, 0, 0),
                  reinterpret_cast<LPARAM>(&item));
    }
    notices_.clear();
  }
  // The middle of a tab, in the tab control's coordinates.
  POINT TabCentre(int index) {
    RECT r;
    SendMessage(tab_, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  HWND tab_ = nullptr;
};

TEST_F(TabTest, ChoosingATabNotifiesAndSettingOneDoesNot) {
  // Nothing was selected explicitly: inserting the tabs has left the first one current.
  EXPECT_EQ(SendMessage(tab_, TCM_GETCURSEL, 0, 0), 0);
  struct Case {
    const char* name;
    std::function<void()> act;
    LRESULT selected;
    std::vector<UINT> codes;
  };
  // The cases run in order on one control, so the selection goes 0, 1, 2, 2, 0, 0, 0. The arrow
  // keys depend on the click before them, as nothing else here gives the tab control the focus.
  const Case cases[] = {
      {"click", [&] { ClickAt(tab_, TabCentre(1).x, TabCentre(1).y); }, 1,
       {TCN_SELCHANGING, TCN_SELCHANGE}},
      {"right arrow", [&] { PressKey(VK_RIGHT); }, 2, {TCN_SELCHANGING, TCN_SELCHANGE}},
      {"right arrow at the end", [&] { PressKey(VK_RIGHT); }, 2, {}},
      {"TCM_SETCURSEL", [&] { SendMessage(tab_, TCM_SETCURSEL, 0, 0); }, 0, {}},
      {"the parent refuses",
       [&] {
         // The fixture returns this value for TCN_SELCHANGING. Nonzero vetoes the change, so the
         // selection stays at 0 and no TCN_SELCHANGE follows. It is put back to 0 at once so that
         // later changes pass.
         refuse_tab_change_ = 1;
         ClickAt(tab_, TabCentre(2).x, TabCentre(2).y);
         refuse_tab_change_ = 0;
       },
       0, {TCN_SELCHANGING}},
      {"a click beside the tabs", [&] { ClickAt(tab_, 300, 5); }, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notices_.clear();
    c.act();
    EXPECT_EQ(SendMessage(tab_, TCM_GETCURSEL, 0, 0), c.selected);
    EXPECT_EQ(Codes(WM_NOTIFY, 20), c.codes);
  }
}

TEST_F(TabTest, ItemsAreReadDeletedAndTheDisplayAreaLiesBelowTheTabs) {
  char16_t buffer[8];
  TCITEMW item;
  item.mask = TCIF_TEXT;
  item.pszText = buffer;
  // The limit counts the terminating null: 5 units hold the four letters of "call" and the null.
  item.cchTextMax = 5;
  ASSERT_TRUE(SendMessage(tab_, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(base::String(buffer), u"call");  // cut to the buffer
  SendMessage(tab_, TCM_SETCURSEL, 2, 0);
  // Deleting a tab before the selected one shifts the index from 2 to 1, while the same tab stays
  // selected.
  SendMessage(tab_, TCM_DELETEITEM, 0, 0);
  EXPECT_EQ(SendMessage(tab_, TCM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessage(tab_, TCM_GETCURSEL, 0, 0), 1);  // still "modules"
  RECT area{0, 0, 380, 280};
  // FALSE turns the control's whole rectangle into the display area, and TRUE below turns that
  // area back, so the round trip must give the starting rectangle.
  SendMessage(tab_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  RECT first;
  SendMessage(tab_, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  EXPECT_GT(area.top, first.bottom);
  SendMessage(tab_, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
  EXPECT_EQ(area, Rect(0, 0, 380, 280));
}

class ListTest : public ControlsTest {
 protected:
  // Report view, 300 x 200: a header of 24 pixels and 176 of rows, 19 high: 9 rows a page.
  HWND List(DWORD style, int rows) {
    HWND list = Add(kListViewClass, u"", WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | style,
                    Rect(10, 10, 310, 210), 30);
    const char16_t* captions[] = {u"address", u"module", u"function"};
    for (int i = 0; i < 3; ++i) {
      LVCOLUMNW col;
      col.mask = LVCF_TEXT | LVCF_WIDTH;
      base::String caption(captions[i]);
      col.pszText = caption.data();
      col.cx = 50;
      SendMessage(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&col));
    }
    // The addresses run "00400" to "00409" and then repeat. Each is 5 characters and each module
    // name 10, which the column width test counts on.
    for (int r = 0; r < rows; ++r) {
      base::String cells[] = {u"0040" + base::String(1, static_cast<char16_t>(u'0' + r % 10)),
                              u"velltarvik", u"main"};
      LVITEMW item;
      item.mask = LVIF_TEXT;
      item.iItem = r;
      item.pszText = cells[0].data();
      // The row goes in with its first cell. The other cells are then set one at a time, with the
      // row in the message's WPARAM and the column in iSubItem.
      SendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
      for (int c = 1; c < 3; ++c) {
        item.iSubItem = c;
        item.pszText = cells[c].data();
        SendMessage(list, LVM_SETITEMTEXTW, r, reinterpret_cast<LPARAM>(&item));
      }
    }
    notices_.clear();
    return list;
  }
  // Starting from -1 searches from the first row on, and -1 comes back when no row is selected.
  LRESULT SelectedRow(HWND list) { return SendMessage(list, LVM_GETNEXTITEM, -1, LVNI_SELECTED); }
};

TEST_F(ListTest, ADoubleClickNamesTheRowAndColumn) {
  HWND list = List(0, 5);
  // Row 2 lies 24 + 2 * 19 pixels down; the second column starts at 50.
  ClickAt(list, 60, 24 + 2 * 19 + 4, true);
  auto notes = Taken(WM_NOTIFY);
  std::vector<UINT> codes;
  // Selecting a row sends LVN_ITEMCHANGED as well; these are left out so that only the clicks and
  // their order are compared.
  for (const Notice& n : notes)
    if (n.code != LVN_ITEMCHANGED) codes.push_back(n.code);
  EXPECT_EQ(codes, (std::vector<UINT>{NM_CLICK, NM_DBLCLK}));
  const Notice& dbl = notes.back();
  EXPECT_EQ(dbl.item, 2);
  EXPECT_EQ(dbl.sub_item, 1);
  EXPECT_EQ(SelectedRow(list), 2);
  // Below the last row nothing is hit.
  notices_.clear();
  // Five rows end at 24 + 5 * 19 = 119, so y = 190 is inside the list but under them.
  ClickAt(list, 60, 190, true);
  ASSERT_FALSE(Taken(WM_NOTIFY).empty());
  EXPECT_EQ(Taken(WM_NOTIFY)[1].item, -1);
}

TEST_F(ListTest, OwnerDrawnRowsAreDrawnWithTheirSelectionAndFocus) {
  HWND list = List(LVS_OWNERDRAWFIXED, 3);
  SetFocus(list);
  LVITEMW state;
  state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessage(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
  // Clearing the notices before the invalidation leaves only the draw requests of the repaint
  // asked for here.
  notices_.clear();
  InvalidateRect(list, nullptr, TRUE);
  UpdateWindow(dialog_);
  ProcessPendingMessages();
  std::map<int, UINT> states;
  // A row may be drawn more than once; the map keeps the last state of each.
  for (const Notice& n : Taken(WM_DRAWITEM)) states[n.item] = n.state;
  EXPECT_EQ(states, (std::map<int, UINT>{{0, 0}, {1, ODS_SELECTED | ODS_FOCUS}, {2, 0}}));
  // Nothing is invalidated by hand this time, so losing the focus must itself repaint row 1. Had
  // it not been redrawn, the map would give 0 for it.
  SetFocus(dialog_);
  notices_.clear();
  UpdateWindow(dialog_);
  ProcessPendingMessages();
  states.clear();
  for (const Notice& n : Taken(WM_DRAWITEM)) states[n.item] = n.state;
  EXPECT_EQ(states[1], ODS_SELECTED);
}

TEST_F(ListTest, ColumnsSizeToTheirContent) {
  HWND list = List(0, 4);
  // 7-pixel characters and 6 pixels of padding on each side.
  SendMessage(list, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE);
  EXPECT_EQ(SendMessage(list, LVM_GETCOLUMNWIDTH, 0, 0), 5 * 7 + 12);
  SendMessage(list, LVM_SETCOLUMNWIDTH, 1, LVSCW_AUTOSIZE_USEHEADER);
  // The content, "velltarvik" with 10 characters, is wider than the header "module", so it decides
  // the width.
  EXPECT_EQ(SendMessage(list, LVM_GETCOLUMNWIDTH, 1, 0), 10 * 7 + 12);
  // The last column with its header fills what is left.
  SendMessage(list, LVM_SETCOLUMNWIDTH, 2, LVSCW_AUTOSIZE_USEHEADER);
  EXPECT_EQ(SendMessage(list, LVM_GETCOLUMNWIDTH, 2, 0), 300 - 47 - 82);
  RECT cell;
  // The column goes in through the top field and the cell's rectangle comes back in the same
  // structure. Column 1 starts after the 47 pixels of column 0, and row 0 lies from 24 to 43, just
  // under the header.
  cell.top = 1;
  SendMessage(list, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&cell));
  EXPECT_EQ(cell, Rect(47, 24, 47 + 82, 43));
}

TEST_F(ListTest, ALongListScrollsWithKeysWheelAndBar) {
  HWND list = List(0, 100);
  EXPECT_EQ(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0), 9);
  SetFocus(list);
  PressKey(VK_END);
  EXPECT_EQ(SelectedRow(list), 99);
  // With 9 rows a page, row 99 is the last one visible when row 91 is at the top.
  EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 91);
  PressKey(VK_PRIOR);
  // Page Up from the bottom row goes to the top row of the same page, 91.
  EXPECT_EQ(SelectedRow(list), 91);
  PressKey(VK_HOME);
  EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 0);
  hb_->MoveMouse(150, 150);
  hb_->Wheel(-120);
  ProcessPendingMessages();
  // One notch down scrolls three rows, and the page press below adds 9 to give 12.
  EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 3);
  // A press on the bar below its thumb moves down a page.
  ClickAt(list, 300 - 5, 195);
  EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 12);
  // Home selected row 0; the wheel and the bar move the view and leave the selection alone.
  EXPECT_EQ(SelectedRow(list), 0);
}

TEST_F(ListTest, WideColumnsScrollSidewaysWithTheHorizontalBar) {
  HWND list = List(WS_HSCROLL | LVS_NOCOLUMNHEADER, 3);
  // The columns come to 1200 pixels in a view of 300, so 900 can scroll away.
  for (int c = 0; c < 3; ++c) SendMessage(list, LVM_SETCOLUMNWIDTH, c, 400);
  auto second_cell = [&] {
    RECT cell;
    cell.top = 1;
    SendMessage(list, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&cell));
    return cell;
  };
  EXPECT_EQ(second_cell(), Rect(400, 0, 800, 19));  // no header: the rows start at the top
  SetFocus(list);
  PressKey(VK_RIGHT);
  // One press of the right arrow scrolls 30 pixels.
  EXPECT_EQ(second_cell().left, 400 - 30);
  // The bar lies along the bottom; a press right of its thumb moves a page (the view's width).
  ClickAt(list, 290, 200 - 5);
  EXPECT_EQ(second_cell().left, 400 - 30 - 300);
  // At most the columns' width less the view's can scroll away.
  for (int i = 0; i < 30; ++i) PressKey(VK_RIGHT);
  // 330 pixels are already scrolled and 30 presses would add 900, but the offset stops at 900,
  // which puts the cell at -500.
  EXPECT_EQ(second_cell().left, 400 - (1200 - 300));
  // Narrow columns need no bar, and the view goes back to the start.
  for (int c = 0; c < 3; ++c) SendMessage(list, LVM_SETCOLUMNWIDTH, c, 50);
  // Three columns of 50 fit in 300, so the offset falls back to 0 and the second cell starts at
  // its own 50.
  EXPECT_EQ(second_cell().left, 50);
  // A mask of 0 sets the whole style, and the answer is the style before the call, here 0.
  EXPECT_EQ(SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_DOUBLEBUFFER), 0);
  EXPECT_EQ(SendMessage(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_DOUBLEBUFFER);
}

}  // namespace
}  // namespace vt::win::testing
