/*
 * Tests the list box's data and geometry without a window: rows, cells and columns, selection,
 * sorting, and the rectangles the control paints and hit-tests with. The model reports changes
 * through OnInvalidate, which the fixture merely counts, so a test can tell one redraw from many.
 * Layout runs from the header to the rows to the cells, each step using rectangles the one before
 * it stored. The second fixture adds rows as bare data pointers, which become row objects when
 * something first needs them.
 */
#include "ui/direct/list_box_model.h"

#include <gtest/gtest.h>

namespace vt::direct {
namespace {

class ListBoxModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_.OnInvalidate = [this] { ++invalidations_; };
  }
  void Fill(int count) {
    for (int i = 0; i < count; ++i) model_.AddItem()->SetCaption(base::IntToStr(i));
  }
  TVellLbHeadItem* Column(int width, bool visible = true) {
    auto column = std::make_unique<TVellLbHeadItem>();
    column->Width = width;
    column->Visible = visible;
    return model_.AddHeadItem(std::move(column));
  }

  ListBoxModel model_;
  int invalidations_ = 0;
};

TEST_F(ListBoxModelTest, GettersAnswerNullOutsideTheirBounds) {
  Fill(3);
  Column(50);
  for (int index : {-1, 3, 1000}) EXPECT_EQ(model_.GetItem(index), nullptr) << index;
  for (int index : {-1, 1}) EXPECT_EQ(model_.GetHeadItem(index), nullptr) << index;
  EXPECT_EQ(model_.GetItem(2)->Caption(), u"2");
  EXPECT_EQ(model_.GetItem(2)->Owner(), &model_);
  // A row without cells answers null for cell 0, so callers have to check before using a cell.
  EXPECT_EQ(model_.GetItem(0)->GetSubItem(0), nullptr);
}

TEST_F(ListBoxModelTest, CellsKeepTheirAddressesAndMarkButtons) {
  TVellLboxItem* item = model_.AddItem();
  std::vector<TVelllboxSubitem*> cells;
  // The pointers are kept while more cells are added and must stay good, since callers hold on to
  // what AddSubItem returned. Making cell 5 a button is enough to set HasSubButton for the row.
  for (int i = 0; i < 6; ++i) cells.push_back(item->AddSubItem(i == 5));
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(item->GetSubItem(i), cells[i]);
    EXPECT_EQ(cells[i]->OwnerItem, item);
  }
  EXPECT_EQ(item->GetSubItem(6), nullptr);
  EXPECT_TRUE(item->HasSubButton);
  cells[4]->SetText(u"more");
  EXPECT_EQ(item->GetSubItem(4)->Text(), u"more");
}

TEST_F(ListBoxModelTest, TextsOfEveryLengthSurviveChangesAndDeletes) {
  const base::String long_text(1000, u'L');
  const base::String texts[] = {u"", u"a", u"abcd", base::String(300, u'x'), long_text};
  for (const auto& text : texts) {
    TVellLboxItem* item = model_.AddItem();
    item->SetCaption(u"old caption");
    item->SetCaption(text);
    item->SetExtraText(text);
    item->AddSubItem()->SetText(text);
    // Marks the texts of length 1 and 1000, so that both a short and a long row are deleted from
    // between others that stay.
    item->Selected = text.size() == 1 || text.size() == 1000;
  }
  model_.DeleteSelected();  // "a" and the 1000 Ls go
  ASSERT_EQ(model_.GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    // The rows left hold texts 0, 2 and 3, the empty one and those of 4 and 300 characters.
    const base::String& text = texts[i == 0 ? 0 : i == 1 ? 2 : 3];
    EXPECT_EQ(model_.GetItem(i)->Caption(), text);
    EXPECT_EQ(model_.GetItem(i)->ExtraText(), text);
    EXPECT_EQ(model_.GetItem(i)->GetSubItem(0)->Text(), text);
  }
  model_.AddItem()->SetCaption(long_text);  // reuses what the deleted rows gave back
  EXPECT_EQ(model_.GetItem(3)->Caption(), long_text);
}

TEST_F(ListBoxModelTest, TenThousandAddsInOneUpdateRedrawOnce) {
  model_.BeginUpdate();
  for (int i = 0; i < 10000; ++i) {
    TVellLboxItem* item = model_.AddItem();
    item->SetCaption(u"name");
    item->AddSubItem()->SetText(u"cell");
  }
  // Row, caption and cell changes are all held back inside the update; EndUpdate then reports them
  // as one.
  EXPECT_EQ(invalidations_, 0);
  model_.EndUpdate();
  EXPECT_EQ(invalidations_, 1);
  EXPECT_EQ(model_.ContentHeight(), 10000 * 22);
}

TEST_F(ListBoxModelTest, ClearAndDeleteSelectedDropEveryReferenceIntoTheRows) {
  for (bool clear : {true, false}) {
    SCOPED_TRACE(clear ? "Clear" : "DeleteSelected");
    Fill(5);
    TVellLboxItem* item = model_.GetItem(2);
    TVelllboxSubitem* button = item->AddSubItem(true);
    item->Selected = true;
    // Seven references point at row 2 and two at its button cell. Whichever way the row goes, one
    // left behind would point at a deleted object, so all nine are checked for null.
    model_.Refs() = ListBoxItemRefs{item, item, item, item, item, item, item, button, button, true};
    if (clear)
      model_.Clear();
    else
      model_.DeleteSelected();
    const ListBoxItemRefs& r = model_.Refs();
    for (auto* ref :
         {r.focused, r.hot, r.pressed, r.hot_check, r.pressed_check, r.anchor, r.range_end})
      EXPECT_EQ(ref, nullptr);
    EXPECT_EQ(r.hot_sub_button, nullptr);
    EXPECT_EQ(r.pressed_sub_button, nullptr);
    EXPECT_EQ(model_.GetCount(), clear ? 0 : 4);
    // DeleteSelected leaves four rows, which must not carry over into another round.
    model_.Clear();
  }
}

TEST_F(ListBoxModelTest, DeleteSelectedKeepsTheOrderOfTheRest) {
  Fill(6);
  for (int i : {0, 2, 3}) model_.GetItem(i)->Selected = true;
  // Row 1 is hidden but not selected, so it survives the delete. It still counts among the 3 rows
  // and adds nothing to the height, which is 2 * 22.
  model_.GetItem(1)->SetVisible(false);
  // Reset after the set-up, so that the count below belongs to DeleteSelected alone.
  invalidations_ = 0;
  model_.DeleteSelected();
  ASSERT_EQ(model_.GetCount(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(model_.GetItem(i)->Caption(), base::IntToStr(i == 0 ? 1 : i + 3));
  EXPECT_EQ(invalidations_, 1);
  EXPECT_EQ(model_.ContentHeight(), 2 * 22);
  model_.DeleteSelected();  // nothing selected: nothing to redraw
  EXPECT_EQ(invalidations_, 1);
}

TEST_F(ListBoxModelTest, SortItemsSortsAndRedrawsOnlyWithTwoOrMoreRows) {
  // A three-way comparison: negative, zero or positive, as compare() returns it.
  auto by_caption = [](TVellLboxItem* a, TVellLboxItem* b) {
    return a->Caption().compare(b->Caption());
  };
  Fill(1);
  invalidations_ = 0;
  model_.SortItems(by_caption);
  EXPECT_EQ(invalidations_, 0);
  model_.Clear();
  for (auto text : {u"c", u"a", u"b"}) model_.AddItem()->SetCaption(text);
  invalidations_ = 0;
  model_.SortItems(by_caption);
  EXPECT_EQ(invalidations_, 1);
  EXPECT_EQ(model_.GetItem(0)->Caption(), u"a");
  EXPECT_EQ(model_.GetItem(2)->Caption(), u"c");
}

TEST_F(ListBoxModelTest, ContentHeightFollowsVisibilityHeightAndMeasuring) {
  Fill(4);
  EXPECT_EQ(model_.ContentHeight(), 88);
  model_.GetItem(1)->SetVisible(false);
  EXPECT_EQ(model_.ContentHeight(), 66);
  // A height of 0 is refused and reported with false.
  EXPECT_FALSE(model_.SetItemHeight(0));
  model_.SetItemHeight(10);
  EXPECT_EQ(model_.ContentHeight(), 30);
  // The handler gets the general height of 10 and adds the row's index. Hidden rows keep their
  // index but are left out of the sum, so rows 0, 2 and 3 give 10 + 12 + 13, and the new row 4
  // gives 14.
  model_.SetOnMeasureItem([](TVellLboxItem*, int index, int& height) { height += index; });
  EXPECT_EQ(model_.ContentHeight(), 10 + 12 + 13);
  model_.AddItem();
  EXPECT_EQ(model_.ContentHeight(), 10 + 12 + 13 + 14);
}

// Rows laid out by division agree with rows laid out by walking from the first.
TEST_F(ListBoxModelTest, RowRectanglesFollowTheHeaderAndTheOffsets) {
  Fill(100);
  // The first row starts at v_offset + 22. With -50 that is -28, so row 0 ends at -6 and is
  // skipped, and row 1 starts at -6. Rows behind the header still count as in the range. Its last
  // row is the first one starting at or below 150, here row 9 at 170, unless the list ends sooner,
  // as it does for -2178.
  struct Case {
    int v_offset, first, last, first_top;
  } cases[] = {{0, 0, 6, 22},  {-22, 0, 7, 0},  {-23, 0, 7, -1},
               {-44, 1, 8, 0}, {-50, 1, 9, -6}, {-2178, 98, 99, 0}};
  for (bool measured : {false, true}) {
    // The handler leaves the height alone, so rows stay 22 high and both rounds must give the same
    // table.
    model_.SetOnMeasureItem(measured ? TVellLbMeasureItemEvent([](auto*, int, int&) {}) : nullptr);
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << measured << " " << c.v_offset);
      // A 150-pixel list box with a 22-pixel header, scrolled by the offset.
      RowRange range = model_.LayOutRows(RowArea{c.v_offset + 22, -5 + 2, 198, 150});
      EXPECT_EQ(range.first, c.first);
      EXPECT_EQ(range.last, c.last);
      const Rect& r = model_.GetItem(c.first)->ItemRect;
      EXPECT_EQ(r, (Rect{-3, c.first_top, 198, c.first_top + 22}));
      Rect last = model_.GetItem(c.last)->ItemRect;
      EXPECT_EQ(model_.ItemAt({10, last.top + 1}), model_.GetItem(c.last));
    }
  }
}

TEST_F(ListBoxModelTest, HiddenAndDisabledRowsAreSkipped) {
  Fill(3);
  model_.GetItem(0)->SetVisible(false);
  model_.GetItem(2)->Enabled = false;
  model_.LayOutRows(RowArea{0, 2, 198, 150});
  EXPECT_EQ(model_.GetItem(1)->ItemRect.top, 0);
  EXPECT_EQ(model_.ItemAt({10, 5}), model_.GetItem(1));
  // Row 0 is hidden and takes no space, so y = 30 falls in row 2, which spans 22 to 44. Being
  // disabled, it is not returned.
  EXPECT_EQ(model_.ItemAt({10, 30}), nullptr);
}

TEST_F(ListBoxModelTest, CellsOfColumnsTheHeaderWalkDidNotReachGetNoRectangle) {
  Column(100);
  Column(80, false);
  Column(120);
  Column(60);
  TVellLboxItem* item = model_.AddItem();
  for (int i = 0; i < 3; ++i) item->AddSubItem()->SetText(u"x");
  // Cell i belongs to column i + 1, because column 0 shows the row's own caption. This cell's
  // column is never reached, and its old rectangle has to be wiped, or a click could still hit it.
  item->GetSubItem(2)->CellRect = {1, 2, 3, 4};  // stale, from an earlier paint
  // The third visible column reaches the header's right edge: the walk stops there.
  model_.LayOutHeader(Rect{1, 1, 199, 23}, 0, 3, {0, 0});
  model_.LayOutRows(RowArea{22, 2, 198, 150});
  // Must come after the other two: a cell takes its left edge from the column's rectangle and its
  // top and bottom from the row's.
  model_.LayOutCells(item);
  EXPECT_EQ(model_.GetHeadItem(0)->SplitRect, (Rect{101, 1, 104, 23}));
  EXPECT_EQ(model_.GetHeadItem(2)->HeadRect, (Rect{104, 1, 199, 23}));
  EXPECT_EQ(model_.GetHeadItem(2)->SplitRect, kNoRect);
  EXPECT_EQ(model_.GetHeadItem(3)->HeadRect, kNoRect);
  EXPECT_EQ(item->GetSubItem(0)->CellRect, kNoRect);  // its column is hidden
  EXPECT_EQ(item->GetSubItem(1)->CellRect, (Rect{104, 22, 198, 44}));
  EXPECT_EQ(item->GetSubItem(2)->CellRect, kNoRect);
}

// Rows added by their data alone: made, once, by the first reader that needs the row.
class DataRowsTest : public ListBoxModelTest {
 protected:
  // The model gets pointers into values_, so a test sets its values before a row is first read.
  // data_ is not emptied here: a second call in one test would add the earlier rows again. At most
  // 100 rows fit.
  void AddDataRows(int count) {
    for (int i = 0; i < count; ++i) data_.push_back(&values_[i]);
    model_.AddDataItems(data_);
  }
  void SetUp() override {
    ListBoxModelTest::SetUp();
    // Runs when a row object is made, not when its data is added. Data() is already set by then,
    // and the changes made here do not reach OnInvalidate.
    model_.SetOnMakeItem([this](TVellLboxItem* item) {
      ++made_;
      int value = *static_cast<int*>(item->Data());
      item->SetCaption(base::IntToStr(value));
      item->AddSubItem()->SetText(u"cell " + base::IntToStr(value));
    });
  }
  int Made() const {
    int n = 0;
    // PeekItem answers null for a row not yet made; GetItem would make it and spoil the count.
    for (int i = 0; i < model_.GetCount(); ++i) n += model_.PeekItem(i) ? 1 : 0;
    return n;
  }

  int values_[100] = {};
  std::vector<void*> data_;
  int made_ = 0;
};

TEST_F(DataRowsTest, ARowIsMadeOnceWhenFirstReadAndFilledFromItsData) {
  for (int i = 0; i < 100; ++i) values_[i] = i * 10;
  AddDataRows(100);
  EXPECT_EQ(model_.GetCount(), 100);
  // AddDataItems does not ask for a redraw, even outside an update.
  EXPECT_EQ(invalidations_, 0);
  EXPECT_EQ(Made(), 0);
  EXPECT_EQ(model_.RowData(7), &values_[7]);
  EXPECT_EQ(model_.RowData(100), nullptr);
  // Counting the rows, reading their data and summing their heights need no row objects;
  // GetItem(7) below is the first call that makes one.
  EXPECT_EQ(model_.ContentHeight(), 100 * 22);
  TVellLboxItem* item = model_.GetItem(7);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Caption(), u"70");
  EXPECT_EQ(item->GetSubItem(0)->Text(), u"cell 70");
  EXPECT_EQ(item->Data(), &values_[7]);
  EXPECT_EQ(model_.GetItem(7), item);
  EXPECT_EQ(model_.PeekItem(7), item);
  EXPECT_EQ(model_.IndexOf(item), 7);
  EXPECT_EQ(made_, 1);
  EXPECT_EQ(invalidations_, 0);  // filling a row is not a change anybody sees
}

TEST_F(DataRowsTest, LayingOutMakesOnlyTheRowsInView) {
  model_.ReserveRows(1000);
  AddDataRows(100);
  // 150 pixels below a 22-pixel header, scrolled down by 50 rows.
  RowRange range = model_.LayOutRows(RowArea{-50 * 22 + 22, 2, 198, 150});
  EXPECT_EQ(range.first, 49);
  EXPECT_EQ(range.last, 56);
  EXPECT_EQ(Made(), 8);
  EXPECT_EQ(model_.ItemAt({10, 30}), model_.GetItem(50));
}

TEST_F(DataRowsTest, SelectingReadingAndDeletingTheSelectionMakeNoRow) {
  AddDataRows(100);
  // Row 3 is selected on its object, and the rows below through the model by index. Both ways must
  // show up in RowSelected and SelectedCount, though row 9 has no object yet.
  model_.GetItem(3)->Selected = true;
  model_.SetRowSelected(9, true);
  model_.SetRowSelected(50, true);
  model_.SetRowSelected(50, false);
  model_.SetRowSelected(100, true);  // outside: ignored
  EXPECT_EQ(Made(), 1);
  EXPECT_TRUE(model_.RowSelected(3));
  EXPECT_TRUE(model_.RowSelected(9));
  EXPECT_FALSE(model_.RowSelected(50));
  EXPECT_EQ(model_.SelectedCount(), 2);
  EXPECT_EQ(model_.FirstSelected(), model_.GetItem(3));
  EXPECT_TRUE(model_.GetItem(9)->Selected);  // a selected row is made selected
  model_.SetRowSelected(9, false);
  EXPECT_FALSE(model_.GetItem(9)->Selected);
  model_.SetRowSelected(20, true);
  // Has to clear row 3, which has an object, as well as row 20, which has none.
  model_.DeselectAll();
  EXPECT_EQ(model_.SelectedCount(), 0);
  for (int i : {9, 20, 21}) model_.SetRowSelected(i, true);
  model_.DeleteSelected();
  EXPECT_EQ(model_.GetCount(), 97);
  EXPECT_EQ(model_.RowData(9), &values_[10]);
  // With rows 9, 20 and 21 gone, three rows before old row 22 are missing, so it moves to 19. Old
  // row 10 lost one before it and moves to 9.
  EXPECT_EQ(model_.RowData(19), &values_[22]);
  EXPECT_EQ(model_.SelectedCount(), 0);
  EXPECT_EQ(Made(), 1);  // row 3; row 9 went with the selection
  for (int i = 0; i < model_.GetCount(); ++i) model_.SetRowSelected(i, true);
  model_.DeleteSelected();
  EXPECT_EQ(model_.GetCount(), 0);
}

TEST_F(DataRowsTest, ReorderTakesOnlyAPermutationAndMovesMadeRowsWithTheirData) {
  AddDataRows(4);
  TVellLboxItem* made = model_.GetItem(1);
  // In turn: too short, an index given twice, one past the end and a negative one. Each is refused
  // as a whole, so the data stays in its old order.
  const std::vector<std::vector<int>> refused = {{0, 1, 2}, {0, 1, 2, 2}, {0, 1, 2, 4}, {-1, 0, 1, 2}};
  for (const auto& order : refused) EXPECT_FALSE(model_.Reorder(order));
  EXPECT_EQ(model_.RowData(0), &values_[0]);
  // Entry i names the old row that moves to place i, so old row 3 comes first. Row 1 keeps its
  // place and its object, and nothing is made a second time.
  EXPECT_TRUE(model_.Reorder(std::vector<int>{3, 1, 0, 2}));
  EXPECT_EQ(model_.RowData(0), &values_[3]);
  EXPECT_EQ(model_.RowData(2), &values_[0]);
  EXPECT_EQ(model_.PeekItem(1), made);
  EXPECT_EQ(model_.RowData(3), &values_[2]);
  EXPECT_EQ(made_, 1);
}

}  // namespace
}  // namespace vt::direct
