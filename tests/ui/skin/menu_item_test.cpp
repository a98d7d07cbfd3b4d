/*
 * Checks the child list of a menu item and how a menu turns a key and shift state into a click.
 * The shortcut tests give items a handler that logs their caption, add them to the fixture's menu
 * and call IsShortCut directly, without popping the menu up. Sub-items have to be in place before
 * their top item is added to the menu, because their shortcuts are registered at that point.
 */
#include <gtest/gtest.h>

#include "menu_fixture.h"

namespace vt::skin::test {
namespace {

using classlib::scCtrl;
using classlib::scShift;
using classlib::TShiftState;
using classlib::TShiftStateItem;

TEST(TVellMenuItem, AddsAtAnIndexAndReadsOnlyInsideTheList) {
  TVellMenuItem root;
  auto* a = new TVellMenuItem;
  auto* b = new TVellMenuItem;
  auto* c = new TVellMenuItem;
  root.AddItem(a);
  // Inserting at 0 pushes `a` to index 1, so the appended `c` ends up at 2.
  root.AddItem(b, 0);
  root.AddItem(c, 7);  // past the end: appended
  EXPECT_EQ(root.GetCount(), 3);
  EXPECT_EQ(root.GetItem(0), b);
  EXPECT_EQ(root.GetItem(1), a);
  EXPECT_EQ(root.GetItem(2), c);
  EXPECT_EQ(root.GetItem(-1), nullptr);
  EXPECT_EQ(root.GetItem(3), nullptr);
  EXPECT_EQ(a->Parent(), &root);
  a->Caption = u"-";
  EXPECT_TRUE(a->IsSeparator());
  EXPECT_EQ(b->Bounds, (Rect{-1, -1, -1, -1}));
  EXPECT_EQ(b->ImageIndex, -1);
  EXPECT_EQ(b->OwnHeight, -1);
}

class ShortCuts : public MenuTest {
 protected:
  std::vector<std::string> clicked_;
  // With no parent the item belongs to no list yet, and the caller has to add it to the menu.
  TVellMenuItem* Runs(const char16_t* caption, classlib::TShortCut shortcut,
                      TVellMenuItem* parent = nullptr) {
    TVellMenuItem* item = Item(caption, parent, shortcut);
    item->OnClick = [this, item](classlib::TObject* sender) {
      // The sender must be the item itself, not the menu that found it.
      EXPECT_EQ(sender, item);
      clicked_.push_back(base::ToUtf8(item->Caption));
    };
    return item;
  }
};

// The walk goes File, Deep, DeepCopy, Copy, so Ctrl+C runs DeepCopy although Copy sits one level
// higher. Hidden or disabled entries do not use up the shortcut: the search goes on to Save and
// Find.
TEST_F(ShortCuts, RunTheFirstVisibleEnabledEntryInPreOrder) {
  TVellMenuItem* file = Runs(u"File", 0);
  TVellMenuItem* deep = Runs(u"Deep", 0, file);
  Runs(u"DeepCopy", scCtrl | 'C', deep);
  Runs(u"Copy", scCtrl | 'C', file);
  TVellMenuItem* hidden = Runs(u"HiddenSave", scCtrl | 'S', file);
  hidden->Visible = false;
  Runs(u"Save", scCtrl | 'S', file);
  TVellMenuItem* off = Runs(u"OffFind", scCtrl | 'F');
  off->Enabled = false;
  menu_->AddItem(file);
  menu_->AddItem(off);
  menu_->AddItem(Runs(u"Find", scCtrl | 'F'));
  // Added to an item that is already in the menu: never registered.
  Runs(u"Late", scCtrl | 'L', file);
  int closes = 0;
  menu_->OnMenuClose = [&](classlib::TObject*) { ++closes; };

  const TShiftState ctrl{TShiftStateItem::ssCtrl};
  menu_->IsShortCut(ctrl, 'C');
  menu_->IsShortCut(ctrl, 'S');
  menu_->IsShortCut(ctrl, 'F');
  menu_->IsShortCut(ctrl, 'L');
  menu_->IsShortCut({}, 'C');  // the shift state must be equal too
  menu_->IsShortCut(ctrl | TShiftState{TShiftStateItem::ssShift}, 'C');
  EXPECT_EQ(clicked_, (std::vector<std::string>{"DeepCopy", "Save", "Find"}));
  EXPECT_EQ(closes, 3);  // every run closes the menu, shown or not
}

TEST_F(ShortCuts, NeitherToggleNorTouchARadioGroup) {
  TVellMenuItem* item = Runs(u"Auto", scShift | 'A');
  item->AutoCheck = true;
  item->RadioItem = true;
  menu_->AddItem(item);
  menu_->IsShortCut({TShiftStateItem::ssShift}, 'A');
  EXPECT_EQ(clicked_.size(), 1u);
  // The handler ran, yet the mark stays off even with AutoCheck and RadioItem both set.
  EXPECT_FALSE(item->Checked());
}

TEST_F(ShortCuts, ClearItemsForgetsThem) {
  menu_->AddItem(Runs(u"Copy", scCtrl | 'C'));
  // Must drop the registered shortcuts together with the items, or the key below would still reach
  // Copy.
  menu_->ClearItems();
  EXPECT_EQ(menu_->GetCount(), 0);
  menu_->IsShortCut({TShiftStateItem::ssCtrl}, 'C');
  EXPECT_TRUE(clicked_.empty());
}

}  // namespace
}  // namespace vt::skin::test
