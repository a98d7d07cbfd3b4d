/*
 * Checks the list box's rules for selecting rows, sorting by header clicks, dragging a splitter,
 * banding and turning the wheel as plain function calls, with no window made here. The fixture
 * holds a fresh model of rows A to H, and the selection is read back as row letters. The press and
 * sort tables keep one model for the whole test, so a step's result depends on the steps before
 * it.
 */
#include "ui/direct/list_box_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace vt::direct {
namespace {

class ListBoxRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (char16_t c = u'A'; c <= u'H'; ++c) model_.AddItem()->SetCaption(base::String(1, c));
  }
  TVellLboxItem* Row(char c) { return model_.GetItem(c - 'A'); }
  // Letters come from the row's index, so they stand in model order whatever the order of the
  // presses.
  std::string Selected() {
    std::string s;
    for (int i = 0; i < model_.GetCount(); ++i)
      if (model_.GetItem(i)->Selected) s += static_cast<char>('A' + i);
    return s;
  }

  ListBoxModel model_;
};

// Presses as "<row><keys>": keys '+' Shift, '^' Ctrl.
TEST_F(ListBoxRulesTest, SelectionSequences) {
  // A finished range is not stretched again: after A and Shift C, Shift E leaves E alone, and
  // Shift G then runs from E. Ctrl on a selected row keeps it selected, as the second D^ shows.
  struct Case {
    bool multi;
    std::vector<std::string> presses;
    std::string selected;
  } cases[] = {
      {false, {"A", "C+"}, "C"},
      {true, {"A", "C+"}, "ABC"},
      {true, {"A", "C+", "E+"}, "E"},
      {true, {"A", "C+", "E+", "G+"}, "EFG"},
      {true, {"A", "C+", "X", "Y+"}, "B"},  // X and Y: rows H and B
      {true, {"B", "D^", "D^"}, "BD"},
      {true, {"D+", "F^"}, "DF"},  // Shift with no anchor keeps the others
      {true, {"C", "A+"}, "ABC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.multi << " " << ::testing::PrintToString(c.presses));
    DeselectAll(model_);
    // Shift takes its anchor from these refs, so one left by an earlier case could change what the
    // lone Shift press on D selects.
    model_.Refs() = ListBoxItemRefs{};
    for (std::string press : c.presses) {
      char row = press[0] == 'X' ? 'H' : press[0] == 'Y' ? 'B' : press[0];
      bool shift = press.find('+') != std::string::npos;
      bool ctrl = press.find('^') != std::string::npos;
      SelectOnPress(model_, Row(row), c.multi, shift, ctrl);
    }
    EXPECT_EQ(Selected(), c.selected);
  }
}

TEST_F(ListBoxRulesTest, SortStateCycle) {
  for (int i = 0; i < 3; ++i) {
    auto column = std::make_unique<TVellLbHeadItem>();
    column->Sortable = i != 2;
    model_.AddHeadItem(std::move(column));
  }
  // A column goes 1, 2, 1 and not back to 0, a click on another sortable column clears it, and the
  // unsortable column 2 changes nothing.
  struct Case {
    int click;
    std::string states;
  } cases[] = {{0, "100"}, {0, "200"}, {0, "100"}, {1, "010"}, {1, "020"}, {2, "020"}, {0, "100"}};
  for (const auto& c : cases) {
    AdvanceSortState(model_, c.click);
    std::string states;
    for (int i = 0; i < 3; ++i) states += static_cast<char>('0' + model_.GetHeadItem(i)->SortState);
    EXPECT_EQ(states, c.states) << c.click;
  }
}

TEST(ListBoxArrowTest, TheArrowFollowsTheStateAndTheColumnsFirstWay) {
  struct Case {
    bool sortable;
    uint8_t state;
    bool descending_first;
    std::optional<int> frame;
  };
  const Case cases[] = {
      {true, 0, false, std::nullopt},
      {false, 1, false, std::nullopt},
      {true, 1, false, 0},
      {true, 2, false, 1},
      {true, 1, true, 1},
      {true, 2, true, 0},
      {true, 3, false, std::nullopt},
  };
  for (const Case& c : cases) {
    TVellLbHeadItem column;
    column.Sortable = c.sortable;
    column.SortState = c.state;
    column.DescendingFirst = c.descending_first;
    EXPECT_EQ(SortArrowFrame(column), c.frame)
        << int(c.state) << " " << c.sortable << " " << c.descending_first;
  }
}

TEST(ListBoxDragTest, ASplitterCannotMakeAColumnNarrowerThanThirty) {
  // The first two arguments are equal, so the result is the third: 30 just passes, while 29 gives
  // no width rather than one clamped to 30.
  EXPECT_EQ(DraggedColumnWidth(100, 100, 30), 30);
  EXPECT_EQ(DraggedColumnWidth(100, 100, 29), std::nullopt);
  EXPECT_EQ(DraggedColumnWidth(100, 100, 150), 150);
}

TEST_F(ListBoxRulesTest, TheRubberBandSelectsWhatItMeetsOnceItHasMovedTenPixels) {
  // Nine pixels on both axes are too few although the diagonal is over 12; ten on either axis, in
  // either direction, are enough.
  EXPECT_FALSE(RubberBandActive({50, 50}, {59, 41}));
  EXPECT_TRUE(RubberBandActive({50, 50}, {50, 60}));
  EXPECT_TRUE(RubberBandActive({50, 50}, {40, 50}));
  model_.GetItem(0)->Selected = true;  // above the view after scrolling: outside the band
  model_.GetItem(4)->Enabled = false;
  model_.LayOutRows(RowArea{-22, 2, 198, 100});  // B at 0..22, C at 22..44, ...
  // The band's y from 30 to 95 meets C, D, E (66..88) and F (88..110), so a partly covered row
  // counts. A lies outside and loses its selection.
  SelectByRubberBand(model_, {20, 30}, {60, 95}, 100);
  std::string s;
  for (int i = 0; i < model_.GetCount(); ++i)
    if (model_.GetItem(i)->Selected) s += static_cast<char>('A' + i);
  EXPECT_EQ(s, "CDF");  // E is disabled
}

TEST(ListWheelTest, ANotchMovesTheBarByOneRowHeight) {
  ScrollRange range;
  range.SetMax(2200);
  range.SetPageSize(150);
  range.SetSmallChange(22);
  EXPECT_EQ(ListWheelPosition(range, -120), 22);
  range.SetPosition(2040);
  EXPECT_EQ(ListWheelPosition(range, -120), 2062);  // the bar's setter clamps it
  // Still counted from 2040: the call returns a position and leaves the range where it was.
  EXPECT_EQ(ListWheelPosition(range, 120), 2018);
  range.SetPosition(2050);
  EXPECT_EQ(ListWheelPosition(range, -120), 2051);  // Max - PageSize + 1
  range.SetPosition(22);
  EXPECT_EQ(ListWheelPosition(range, 120), 0);
}

}  // namespace
}  // namespace vt::direct
