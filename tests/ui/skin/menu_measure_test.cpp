#include <gtest/gtest.h>

#include <functional>

#include "menu_fixture.h"

namespace vt::skin::test {
namespace {

// Level 1 of ThreeLevels with the fixed engine (7 px a character): the check column is the
// whole 24-px check strip + 2, the arrow column a third of the 24-px arrow strip + 2. A caption
// stands 16 in from its row's left edge (2 + a 12-px mark + 2); a shortcut keeps 16 at the
// right and 16 from the caption, so the widest row is "Open" 28 + "Ctrl+O" 42 + 3 * 16 + the
// row's 4 inside the body = 122, plus twice AlphaWidth (8). Rows are ItemHeight 22 + 2, the
// separator the line's 3 + 2; then 2 * 8 + 4 (+ 2 below level 1).
TEST_F(MenuTest, MeasuresLevelsFromTheirColumns) {
  struct Case {
    const char* name;
    std::function<void(TVellPopupMenu&)> setup;
    int level;
    int width, height;
  } const cases[] = {
      {"level 1", [](TVellPopupMenu&) {}, 1, 138, 97},
      {"level 2", [](TVellPopupMenu&) {}, 2, 26 + 28 + 2 + 10 + 16, 3 * 24 + 18},
      {"level 3", [](TVellPopupMenu&) {}, 3, 26 + 7 + 2 + 16, 2 * 24 + 18},
      {"no check strip: a 6-px inset", [](TVellPopupMenu& m) { m.SetImgCheck(nullptr); }, 1,
       28 + 42 + 3 * 6 + 4 + 16, 97},
      {"MinWidth", [](TVellPopupMenu& m) { m.SetMinWidth(160); }, 1, 160, 97},
      {"MinWidth below the width", [](TVellPopupMenu& m) { m.SetMinWidth(100); }, 1, 138, 97},
      {"MinWidth ignored below level 1", [](TVellPopupMenu& m) { m.SetMinWidth(300); }, 2, 82, 90},
      {"ItemHeight", [](TVellPopupMenu& m) { m.SetItemHeight(30); }, 1, 138, 97 + 3 * 8},
      {"an image list",
       [](TVellPopupMenu& m) { m.SetImageList(new classlib::TImageList(&m, 20, 20)); }, 1,
       28 + 42 + 3 * 24 + 4 + 16, 97},
      {"no arrow frames (state count 0)", [](TVellPopupMenu& m) { m.SetSubArrowStateCount(0); }, 2,
       79, 90},
      {"negative state count", [](TVellPopupMenu& m) { m.SetSubArrowStateCount(-2); }, 2, 79, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewMenu();
    std::vector<TVellMenuItem*> items = ThreeLevels();
    c.setup(*menu_);
    Load();
    TVellMenuItem* for_level[] = {nullptr, items[2], items[2]->GetItem(1)};
    menu_->LayoutLevel(c.level, for_level[c.level - 1]);
    EXPECT_EQ(menu_->Level(c.level).Width, c.width);
    EXPECT_EQ(menu_->Level(c.level).Height, c.height);
    EXPECT_EQ(menu_->LevelBitmap(c.level).Width(), c.width);
    EXPECT_EQ(menu_->LevelBitmap(c.level).Height(), c.height);
  }
}

TEST_F(MenuTest, LaysItemsOutBelowEachOtherAndSkipsHiddenOnes) {
  std::vector<TVellMenuItem*> items = ThreeLevels();
  Load();
  menu_->LayoutLevel(1);
  EXPECT_EQ(items[0]->Bounds, (Rect{10, 10, 128, 32}));
  EXPECT_EQ(items[1]->Bounds, (Rect{10, 34, 128, 37}));  // the line's own height
  EXPECT_EQ(items[2]->Bounds, (Rect{10, 39, 128, 61}));
  EXPECT_EQ(items[3]->Bounds, (Rect{10, 63, 128, 85}));
  EXPECT_EQ(items[0]->CaptionSize, (gdi::Size{28, 16}));
  EXPECT_EQ(items[0]->ShortCutSize, (gdi::Size{42, 16}));
  EXPECT_EQ(items[3]->ShortCutSize, (gdi::Size{-1, -1}));

  items[2]->Visible = false;
  items[3]->OwnHeight = 30;
  menu_->LayoutLevel(1);
  EXPECT_EQ(menu_->Level(1).Height, 97 - 24 + 8);
  EXPECT_EQ(menu_->Level(1).VisibleCount, 4);  // the hidden item counts
  EXPECT_EQ(items[2]->Bounds, (Rect{-1, -1, -1, -1}));
  EXPECT_EQ(items[3]->Bounds, (Rect{10, 39, 128, 69}));
  EXPECT_EQ(menu_->Level(1).Width, 138);
}

TEST_F(MenuTest, AMenuWithoutItemsMeasuresToNothingAndDoesNotShow) {
  Load();
  int popups = 0;
  menu_->OnPopup = [&](classlib::TObject*) { ++popups; };
  menu_->Popup(200, 150);
  EXPECT_EQ(menu_->Level(1).Width, 0);
  EXPECT_EQ(menu_->Level(1).Height, 0);
  EXPECT_EQ(popups, 1);
  EXPECT_FALSE(menu_->Shown());
  EXPECT_EQ(MenuWindowsAlive(), 0);
}

// 30 rows of 24 do not fit into 200: the level scrolls, and the whole of it, buttons
// included, stays 20 pixels inside the work area's height.
TEST_F(MenuTest, ALevelTallerThanTheWorkAreaScrollsInsideIt) {
  SetWorkArea({0, 0, 1920, 200});
  ManyItems(30);
  Load();
  menu_->LayoutLevel(1);
  const TVellMenuLevel& s = menu_->Level(1);
  const int width = 26 + 7 * 7 + 2 + 16;  // "Item 30"
  EXPECT_TRUE(s.Scrolling);
  EXPECT_EQ(s.Width, width);
  EXPECT_EQ(s.Height, 180);
  const int x = (width - 16) / 2;
  EXPECT_EQ(s.UpRect, (Rect{x, 10, x + 16, 20}));
  EXPECT_EQ(s.DownRect, (Rect{x, 160, x + 16, 170}));
  // Rows start below the up button; the seventh reaches past the bottom and is not counted.
  EXPECT_EQ(menu_->GetItem(0)->Bounds, (Rect{10, 20, width - 10, 42}));
  EXPECT_EQ(s.VisibleCount, 6);

  menu_->SetImgBtnUpDown(nullptr);
  menu_->LayoutLevel(1);
  EXPECT_FALSE(menu_->Level(1).Scrolling);
  EXPECT_EQ(menu_->Level(1).Height, 30 * 24 + 20);
}

TEST_F(MenuTest, AWiderHotFontWidensTheLevelAndItsWindow) {
  std::vector<TVellMenuItem*> items = ThreeLevels();
  menu_->SetFontOver(&bold_);  // a bold glyph is 8 px
  Load();
  menu_->Popup(200, 150);
  ASSERT_TRUE(menu_->Shown());
  EXPECT_EQ(LevelRect(1).Width(), 138);
  MoveTo(On(1, items[0]));
  EXPECT_EQ(menu_->HotItem(), items[0]);
  EXPECT_EQ(menu_->Level(1).Width, 32 + 48 + 3 * 16 + 4 + 16);
  EXPECT_EQ(LevelRect(1).Width(), 148);
}

TEST_F(MenuTest, PaintsWithoutArrowFramesWhenTheirCountIsZero) {
  menu_->SetSubArrowStateCount(0);
  std::vector<TVellMenuItem*> items = ThreeLevels();
  Load();
  menu_->Popup(200, 150);
  MoveTo(On(1, items[2]));
  EXPECT_EQ(menu_->OpenItem(), items[2]);
  EXPECT_EQ(menu_->Level(2).Width, 79);  // "a.txt" is the widest row without the arrow column
}

}  // namespace
}  // namespace vt::skin::test

namespace vt::skin::test {
namespace {

// The leftmost column of the item's row band that holds the text colour.
int TextStart(const TBitmap& bitmap, const TVellMenuItem& item, Px colour) {
  for (int x = item.Bounds.left; x < item.Bounds.right; ++x)
    for (int y = item.Bounds.top; y < item.Bounds.bottom; ++y)
      if (At(bitmap, x, y) == colour) return x;
  return -1;
}

// A checked item's caption starts after its mark and 2 pixels; an unchecked one leaves the
// same room, so that the captions of a level line up.
TEST_F(MenuTest, CaptionsLineUpWhetherCheckedOrNot) {
  menu_->FontNormal()->SetColor(0x0000FF);
  TVellMenuItem* checked = Item(u"A");
  checked->SetChecked(true);
  TVellMenuItem* radio = Item(u"B");
  radio->RadioItem = true;
  radio->SetChecked(true);
  TVellMenuItem* plain = Item(u"C");
  for (TVellMenuItem* item : {checked, radio, plain}) menu_->AddItem(item);
  Load();
  menu_->LayoutLevel(1);
  const Px red{255, 0, 0, 255};
  const int start = TextStart(menu_->LevelBitmap(1), *checked, red);
  EXPECT_EQ(start, checked->Bounds.left + 2 + 12 + 2 + 1);  // the glyph box starts 1 in
  EXPECT_EQ(TextStart(menu_->LevelBitmap(1), *radio, red), start);
  EXPECT_EQ(TextStart(menu_->LevelBitmap(1), *plain, red), start);
}

}  // namespace
}  // namespace vt::skin::test
