/*
 * Checks the two adapters that let the menu code work on real controls: a list box seen as rows
 * with records and a selection, and a combo box seen as the keyword edit. The fixture puts both
 * controls on a shown form; a test wraps one in its adapter, changes it from either side and reads
 * the result back.
 */
#include "app/menu_adapters.h"

#include <gtest/gtest.h>

#include "classlib/classlib_fixture.h"
#include "fake_result_list.h"
#include "ui/direct/direct_form.h"

namespace vt::app {
namespace {

class MenuAdapters : public classlib::testing::ClasslibTest {
 protected:
  void SetUp() override {
    ClasslibTest::SetUp();
    host_ = ShownForm(100, 100, 300, 200);
    form_ = new direct::TVellDirectForm(host_);
    form_->SetParent(host_);
    list_ = new direct::TVellDirectListBox(host_);
    list_->SetBounds(10, 40, 200, 100);
    list_->SetParent(form_);
    box_ = new direct::TVellDirectCombobox(host_);
    box_->SetBounds(10, 10, 150, 25);
    box_->SetParent(form_);
  }

  classlib::TForm* host_ = nullptr;
  direct::TVellDirectForm* form_ = nullptr;
  direct::TVellDirectListBox* list_ = nullptr;
  direct::TVellDirectCombobox* box_ = nullptr;
  testing::Records records_;
};

TEST_F(MenuAdapters, TheListBoxsRowsShowTheirRecordsAndSelection) {
  // The row without a record is the one selected at first, so inverting selects rows 0 and 2, and
  // deleting those leaves the null record alone at index 0.
  const engine::TFileInfo* shown[] = {records_.File("/a", "1"), nullptr, records_.File("/a", "3")};
  for (const engine::TFileInfo* record : shown)
    list_->AddItem()->SetData(const_cast<engine::TFileInfo*>(record));
  list_->GetItem(1)->Selected = true;
  TListBoxResultList rows(*list_);
  EXPECT_EQ(rows.Count(), 3);
  EXPECT_EQ(rows.SelectedCount(), 1);
  EXPECT_EQ(rows.Record(0), shown[0]);
  EXPECT_EQ(rows.Record(1), nullptr);
  // An index past the three rows answers null, just as row 1 does, so null alone does not prove
  // that a row exists.
  EXPECT_EQ(rows.Record(7), nullptr);
  InvertRowSelection(rows);
  EXPECT_TRUE(rows.Selected(0) && !rows.Selected(1) && rows.Selected(2));
  rows.DeleteSelected();
  ASSERT_EQ(rows.Count(), 1);
  EXPECT_EQ(rows.Record(0), nullptr);
  EXPECT_FALSE(rows.Selected(5));
}

TEST_F(MenuAdapters, TheKeywordBoxTellsWhetherItHasText) {
  TComboKeywordEdit edit(*box_);
  EXPECT_TRUE(edit.TextEmpty());
  box_->SetText(u"*.txt");
  EXPECT_FALSE(edit.TextEmpty());
  // The box's edit is not showing, so nothing of the text is selected.
  edit.SelectAll();
  EXPECT_FALSE(edit.HasSelectedText());
}

}  // namespace
}  // namespace vt::app
