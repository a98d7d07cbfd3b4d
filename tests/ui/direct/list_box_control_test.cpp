/*
 * Drives a whole list box on a shown form with mouse moves, presses and wheel notches, then checks
 * its events, selection, scroll offset and painted pixels. A test sets up columns and options
 * first, calls Start to load the list and show the form, and then adds rows. Points given to
 * MoveIn and ClickIn are relative to the list box, which has a one-pixel border. Strip colours
 * tell the pixels apart: green names the strip and red is 10 plus the frame number.
 */
#include "list_box_fixture.h"

namespace vt::direct::test {
namespace {

TEST_F(ListBoxTest, TheBarAppearsWithTheContentAsMaxAndTheListAsPage) {
  list_->SetHaveHeader(true);
  Column(100);
  Start();
  EXPECT_EQ(list_->VerticalBar(), nullptr);  // no rows: nothing to scroll
  Fill(100);
  TVellDirectScrollBar* bar = list_->VerticalBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->Visible());
  EXPECT_EQ(bar->Max(), 100 * 22);
  EXPECT_EQ(bar->PageSize(), 150 - 2 - 23);  // less the border and the header's bottom
  EXPECT_EQ(bar->Left(), 200 - bar->Width() - 1);
  EXPECT_EQ(bar->Top(), 1 + 23);
  // With the rows gone VerticalBar() answers null again, so the bar has to be asked for anew after
  // the content changes rather than kept.
  list_->Clear();
  EXPECT_EQ(list_->VerticalBar(), nullptr);
}

TEST_F(ListBoxTest, AMidRangeScrollMovesTheRowsAtOnce) {
  Start();
  Fill(100);
  TVellDirectScrollBar* bar = list_->VerticalBar();
  ASSERT_NE(bar, nullptr);
  int pushes = Pushes();
  int position = 50;
  bar->OnScroll(bar, position);  // what a drag announces before the bar moves
  EXPECT_EQ(list_->VerticalOffset(), -50);
  EXPECT_GT(Pushes(), pushes);
  // Counted again so that the repaint from SetPosition is judged apart from the one OnScroll
  // caused.
  pushes = Pushes();
  bar->SetPosition(50);  // the bar's own change repaints too, far from either end
  EXPECT_GT(Pushes(), pushes);
}

TEST_F(ListBoxTest, AWheelNotchMovesTheListByOneRowHeight) {
  Start();
  Fill(100);
  MoveIn(50, 50);
  hb_->Wheel(-120);
  Settle();
  // The offset is the bar's position with the sign turned: one notch down gives position 22 and
  // offset -22.
  EXPECT_EQ(list_->VerticalOffset(), -22);
  EXPECT_EQ(list_->VerticalBar()->Position(), 22);
  hb_->Wheel(120);
  Settle();
  EXPECT_EQ(list_->VerticalOffset(), 0);
}

// The press selects its row at once, but the click goes to the row under the pointer at release,
// which also takes the focus. The pressed reference must be dropped, or a later release could be
// matched with a stale row.
TEST_F(ListBoxTest, PressOnOneRowAndReleaseOnAnotherClicksTheSecond) {
  Start();
  Fill(5);
  MoveIn(50, RowY(0));
  hb_->Press();
  EXPECT_TRUE(list_->GetItem(0)->Selected);
  MoveIn(50, RowY(2));
  hb_->Release();
  ASSERT_EQ(clicks_.size(), 1u);
  EXPECT_EQ(clicks_[0], list_->GetItem(2));
  EXPECT_EQ(list_->Rows().Refs().focused, list_->GetItem(2));
  EXPECT_EQ(list_->Rows().Refs().pressed, nullptr);
}

TEST_F(ListBoxTest, APressOnEmptySpaceDeselectsAllAndClicksNothing) {
  Start();
  Fill(2);
  ClickIn(50, RowY(1));
  clicks_.clear();
  // Two rows of 22 end well above y = 120. The click event still fires once here, with null for
  // the row.
  ClickIn(50, 120);
  EXPECT_EQ(list_->SelectedCount(), 0);
  ASSERT_EQ(clicks_.size(), 1u);
  EXPECT_EQ(clicks_[0], nullptr);
}

// A check box toggles when press and release both fall on it. Here the release lands on row 2, so
// row 0 stays unchecked, and the pending press has to be forgotten: the next click on row 1 must
// reach OnItemClick and its box must still toggle.
TEST_F(ListBoxTest, ACheckBoxReleasedElsewhereDoesNotSwallowLaterClicks) {
  list_->ShowCheckBox = true;
  Start();
  Fill(3);
  const Rect check = list_->GetItem(0)->CheckRect;
  ASSERT_NE(check, kNoRect);
  MoveIn(check.left + 2, check.top + 2);
  hb_->Press();
  MoveIn(150, RowY(2));
  hb_->Release();
  EXPECT_FALSE(list_->GetItem(0)->Checked);
  clicks_.clear();
  ClickIn(150, RowY(1));
  ASSERT_EQ(clicks_.size(), 1u);
  EXPECT_EQ(clicks_[0], list_->GetItem(1));
  const Rect check1 = list_->GetItem(1)->CheckRect;
  ClickIn(check1.left + 2, check1.top + 2);
  EXPECT_TRUE(list_->GetItem(1)->Checked);
}

TEST_F(ListBoxTest, ATitleClickFiresWithTheOldSortStateThenCyclesIt) {
  list_->SetHaveHeader(true);
  TVellLbHeadItem* name = Column(80, true);
  TVellLbHeadItem* size = Column(80, true);
  std::vector<int> seen;
  list_->OnHeadClickEvent = [&](classlib::TObject*, TVellLbHeadItem* column, int) {
    seen.push_back(column->SortState);
  };
  Start();
  // The handler sees the state before the change, so three clicks report 0, 1, 2 and leave 1:
  // after the first click a column goes back and forth between 1 and 2. Only a click on another
  // title returns it to 0.
  for (int i = 0; i < 3; ++i) ClickIn(20, 10);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(name->SortState, 1);
  ClickIn(100, 10);
  EXPECT_EQ(size->SortState, 1);
  EXPECT_EQ(name->SortState, 0);
}

TEST_F(ListBoxTest, ResizingWiderWidensTheFirstVisibleAutoSizeColumn) {
  list_->SetHaveHeader(true);
  Column(60)->Visible = false;
  Column(60)->AutoSize = true;
  Column(60)->AutoSize = true;
  Start();
  // The list grows from 200 to 250. All 50 pixels go to column 1, which becomes 60 + 50 = 110; the
  // hidden column 0 is passed over and column 2 gets nothing.
  list_->SetBounds(kLeft, kTop, 250, 150);
  EXPECT_EQ(list_->GetHeadItem(1)->Width, 110);
  EXPECT_EQ(list_->GetHeadItem(2)->Width, 60);
}

TEST_F(ListBoxTest, RightButtonSelectsOnlyWithAtMostOneRowSelected) {
  list_->SupportRightSelect = true;
  list_->MultiSelect = true;
  struct Case {
    std::vector<int> selected;
    // Each digit is one row, and the right click is on row 1. With no row or one row selected, the
    // selection moves to row 1; with rows 0 and 3 selected it stays, so a menu can act on the
    // whole group.
    std::string after;
  } cases[] = {{{}, "01000"}, {{3}, "01000"}, {{0, 3}, "10010"}};
  Start();
  Fill(5);
  for (const auto& c : cases) {
    for (int i = 0; i < 5; ++i) list_->GetItem(i)->Selected = false;
    for (int i : c.selected) list_->GetItem(i)->Selected = true;
    ClickIn(50, RowY(1), 1);
    std::string after;
    for (int i = 0; i < 5; ++i) after += list_->GetItem(i)->Selected ? '1' : '0';
    EXPECT_EQ(after, c.after);
  }
}

TEST_F(ListBoxTest, ASelectedRowIsPaintedWithTheSelectedFrame) {
  Start();
  Fill(3);
  list_->GetItem(1)->Selected = true;
  // Selected is assigned directly on the row, so the test asks for the repaint itself.
  list_->Invalidate();
  const Rect row = list_->GetItem(1)->ItemRect;
  EXPECT_EQ(At(*list_->PaintBitmap(), 150, row.top + 1).g, 100);
  EXPECT_EQ(At(*list_->PaintBitmap(), 150, row.top + 1).r, 11);  // frame 1 of the strip
  // The same pixel in form coordinates, which shows that the list's bitmap also reached the form.
  EXPECT_EQ(Back(kLeft + 150, kTop + row.top + 1).g, 100);
}

TEST_F(ListBoxTest, AmpersandsShowInRowsAndArePrefixesInCells) {
  list_->SetHaveHeader(true);
  Column(100);
  Column(90);
  Start();
  TVellLboxItem* item = list_->AddItem();
  item->SetCaption(u"&a");
  item->AddSubItem()->SetText(u"&a");
  list_->Invalidate();
  const Rect text = item->TextRect;
  const int y = text.top + 5;
  // Glyphs of the fixed engine are solid boxes 7 pixels apart: a second one follows only in
  // the row.
  EXPECT_EQ(At(*list_->PaintBitmap(), text.left + 8 + 2, y).r, 0);
  const Rect cell = item->GetSubItem(0)->CellRect;
  EXPECT_EQ(At(*list_->PaintBitmap(), cell.left + 2 + 2, y).r, 0);
  EXPECT_EQ(At(*list_->PaintBitmap(), cell.left + 2 + 8 + 2, y).r, 255);
}

TEST_F(ListBoxTest, ACutCaptionShowsAsTheHintUntilTheMouseMovesOn) {
  list_->SetHint(u"own");
  Start();
  Fill(2);
  // Forty characters of 7 pixels need 280, more than the 200-pixel list.
  const base::String long_caption(40, u'x');
  list_->GetItem(0)->SetCaption(long_caption);
  MoveIn(50, RowY(0));
  EXPECT_EQ(list_->Hint(), long_caption);
  EXPECT_TRUE(list_->ShowHint());
  MoveIn(50, RowY(1));  // "1" fits
  EXPECT_EQ(list_->Hint(), u"own");
}

TEST_F(ListBoxTest, RowIconsComeFromTheImageListAndTheCaptionKeepsItsPlace) {
  auto* icons = new classlib::TImageList(host_, 10, 10);
  icons->Add(*Strip(1, 10, 10, 200));
  icons->Add(*Strip(1, 10, 10, 210));
  list_->Imagelist = icons;
  Start();
  Fill(2);
  list_->GetItem(1)->SetImageIndex(1);
  list_->GetItem(0)->SetImageIndex(5);  // past the list: no icon
  list_->Invalidate();
  const Rect row1 = list_->GetItem(1)->ItemRect;
  // The 10 x 10 icon starts 2 pixels into the row and is centred in its height of 22, so this
  // point lies inside it. Row 0 shows white at the same point, yet its caption still starts at 12.
  EXPECT_EQ(At(*list_->PaintBitmap(), row1.left + 2 + 3, row1.top + 11).g, 210);
  const Rect row0 = list_->GetItem(0)->ItemRect;
  EXPECT_EQ(At(*list_->PaintBitmap(), row0.left + 2 + 3, row0.top + 11).g, 255);
  EXPECT_EQ(list_->GetItem(0)->TextRect.left, list_->GetItem(1)->TextRect.left);
  EXPECT_EQ(list_->GetItem(1)->TextRect.left, row1.left + 10 + 2);
}

TEST_F(ListBoxTest, ARubberBandSelectsTheRowsItCrossesAndClicksNothing) {
  list_->MultiSelect = true;
  list_->SetImgSelBox(Strip(1, 4, 4, 30).get());
  Start();
  Fill(5);
  // With MultiSelect off, this gesture clicks row 2. Here it draws a band that selects rows 0 to
  // 2, and the last click event carries null.
  MoveIn(50, RowY(0));
  hb_->Press();
  MoveIn(60, RowY(2));
  hb_->Release();
  std::string selected;
  for (int i = 0; i < 5; ++i) selected += list_->GetItem(i)->Selected ? '1' : '0';
  EXPECT_EQ(selected, "11100");
  ASSERT_FALSE(clicks_.empty());
  EXPECT_EQ(clicks_.back(), nullptr);
}

TEST_F(ListBoxTest, ASplitterDragStopsAtTheNarrowestColumn) {
  list_->SetHaveHeader(true);
  TVellLbHeadItem* column = Column(100);
  Column(60);
  Start();
  const Rect split = column->SplitRect;
  MoveIn(split.left + 1, 10);
  EXPECT_EQ(list_->Cursor(), classlib::crSizeWE);
  hb_->Press();
  // The pointer took hold one pixel inside the splitter, and the width follows the distance moved:
  // 100 - 50 = 50. A move that would leave 29 is ignored rather than held at a limit, so the width
  // stays at the last one taken.
  MoveIn(split.left + 1 - 50, 10);
  EXPECT_EQ(column->Width, 50);
  MoveIn(split.left + 1 - 71, 10);  // 29 pixels: not taken
  EXPECT_EQ(column->Width, 50);
  hb_->Release();
}

TEST_F(ListBoxTest, SubButtonsClickTheirButtonOrTheirMenuPart) {
  list_->SetHaveHeader(true);
  list_->SubBtnType = TVellSubButtonType::VsbMenuBtn;
  list_->MenuBtnSplitX = 14;
  list_->SetThridBtnImage(Strip(3, 20, 10, 120).get());
  Column(100);
  Column(90);
  std::vector<std::string> events;
  list_->OnThirdButtonClick = [&](TVellLboxItem*, TVelllboxSubitem*) {
    events.push_back("button");
  };
  list_->OnThirdMenuButtonClick = [&](int x, int y, TVellLboxItem*) {
    events.push_back("menu@" + std::to_string(x) + "," + std::to_string(y));
  };
  Start();
  TVellLboxItem* item = list_->AddItem();
  item->AddSubItem(true);
  list_->Invalidate();
  const Rect cell = item->GetSubItem(0)->CellRect;
  // One pixel of border, 100 of the first column and 3 of its splitter.
  ASSERT_EQ(cell.left, 104);
  // The menu part starts MenuBtnSplitX pixels into the cell.
  ClickIn(cell.left + 5, cell.top + 5);
  ClickIn(cell.left + 40, cell.top + 5);
  // The menu event reports screen coordinates, so the positions of the form and of the list are
  // added. The x is the start of the menu part, not the point clicked.
  const int screen_x = host_->Left() + kLeft + cell.left + 14;
  const int screen_y = host_->Top() + kTop + cell.top + 10;
  EXPECT_EQ(events, (std::vector<std::string>{"button", "menu@" + std::to_string(screen_x) + "," +
                                                            std::to_string(screen_y)}));
  // The button is drawn centred in its cell: the menu part of the hot frame under the mouse.
  EXPECT_EQ(At(*list_->PaintBitmap(), 139 + 16, cell.top + 6).r, 11);
}

TEST_F(ListBoxTest, ALastColumnWithoutASplitterKeepsItsTitle) {
  list_->SetHaveHeader(true);
  list_->SetImgHeader(Strip(4, 8, 22, 140).get());
  Column(100);
  // The column starts at 104 and would end at 224, so it is cut at 199, inside the border.
  Column(120)->Caption = u"T";  // reaches the header's right edge: no splitter
  Start();
  const Rect head = list_->GetHeadItem(1)->HeadRect;
  ASSERT_EQ(head.right, 199);
  // The fixed engine's glyph is a solid box one pixel inside its cell, 8 pixels into the title.
  const Px glyph = At(*list_->PaintBitmap(), head.left + 8 + 2, 1 + 11);
  // The header strip has green 140, so 0 can come from the title's glyph but not from the
  // background.
  EXPECT_EQ(glyph.g, 0);
}

TEST_F(ListBoxTest, ADoubleClickOnARowFiresForTheHotRow) {
  Start();
  Fill(3);
  std::vector<TVellLboxItem*> double_clicks;
  list_->OnItemDbClick = [&](classlib::TObject*, TVellLboxItem* item) {
    double_clicks.push_back(item);
  };
  ClickIn(50, RowY(1));
  ClickIn(50, RowY(1));
  ASSERT_EQ(double_clicks.size(), 1u);
  EXPECT_EQ(double_clicks[0], list_->GetItem(1));
}

TEST_F(ListBoxTest, ADisabledListIsPaintedGrey) {
  Start();
  Fill(3);
  list_->GetItem(1)->Selected = true;
  list_->SetEnabled(false);
  list_->Invalidate();
  // Before greying, this pixel of the selected frame is (11, 100, 0), so equal channels show that
  // the colour was taken out.
  const Px px = At(*list_->PaintBitmap(), 150, list_->GetItem(1)->ItemRect.top + 1);
  EXPECT_EQ(px.r, px.g);
  EXPECT_EQ(px.g, px.b);
  EXPECT_EQ(px.a, 255);
}

}  // namespace
}  // namespace vt::direct::test
