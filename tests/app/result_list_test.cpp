#include "app/result_list.h"

#include <gtest/gtest.h>

#include <deque>

#include "app/language.h"

namespace vt::app {
namespace {

using engine::TFileInfo;

class ResultListTest : public ::testing::Test {
 protected:
  ResultListTest() { SetLanguageFilePath(u""); }

  TFileInfo* File(const char16_t* name, int64_t size, base::FileTime changed) {
    TFileInfo& r = records_.emplace_back();
    r.Name = texts_.Make(name);
    r.Path = texts_.Make(u"/data");
    r.Size = size;
    r.Changed = changed;
    return &r;
  }

  std::vector<base::String> Names() const {
    std::vector<base::String> names;
    for (int i = 0; i < list_.GetCount(); ++i) names.emplace_back(list_.GetItem(i)->Caption());
    return names;
  }

  engine::TextPool texts_;
  std::deque<TFileInfo> records_;
  direct::TVellDirectListBox list_{nullptr};
};

TEST_F(ResultListTest, HasFiveSortableColumnsAndOneRowPerRecord) {
  InitListHeader(list_);
  ASSERT_EQ(list_.HeadCount(), 5);
  EXPECT_EQ(list_.GetHeadItem(0)->Caption, u"Name");
  EXPECT_EQ(list_.GetHeadItem(4)->Caption, u"type");
  EXPECT_TRUE(list_.GetHeadItem(1)->AutoSize);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(list_.GetHeadItem(i)->Sortable);

  std::vector<TFileInfo*> batch = {File(u"b.txt", 1023, 10), File(u"a.jpg", 5, 30)};
  AddResultList(list_, batch, TFormatSettings());
  ASSERT_EQ(list_.GetCount(), 2);
  const direct::TVellLboxItem* row = list_.GetItem(0);
  EXPECT_EQ(row->Caption(), u"b.txt");
  EXPECT_EQ(RecordOf(*row), batch[0]);
  EXPECT_EQ(row->ImageIndex(), 0);
  ASSERT_EQ(row->SubItemCount(), 4);
  EXPECT_EQ(row->GetSubItem(0)->Text(), u"/data/");
  EXPECT_EQ(row->GetSubItem(1)->Text(), u"1,023 Bytes");
  EXPECT_EQ(row->GetSubItem(3)->Text(), u".txt");
}

TEST_F(ResultListTest, AHeaderClickSortsByThatColumn) {
  InitListHeader(list_);
  std::vector<TFileInfo*> batch = {File(u"b.txt", 300, 20), File(u"c.doc", 100, 10),
                                   File(u"a.jpg", 200, 30)};
  AddResultList(list_, batch, TFormatSettings());
  struct Case {
    int column;
    uint8_t state;  // before the click
    std::vector<base::String> order;
  };
  const Case cases[] = {
      {0, 0, {u"c.doc", u"b.txt", u"a.jpg"}},  // the first click on Name: Z to A
      {0, 1, {u"a.jpg", u"b.txt", u"c.doc"}},
      {2, 0, {u"c.doc", u"a.jpg", u"b.txt"}},  // the first click on File Size: smallest first
      {2, 1, {u"b.txt", u"a.jpg", u"c.doc"}},
      {3, 0, {u"c.doc", u"b.txt", u"a.jpg"}},  // Date Modified: oldest first
      {4, 1, {u"b.txt", u"a.jpg", u"c.doc"}},  // type descending
  };
  for (const Case& c : cases) {
    direct::TVellLbHeadItem* head = list_.GetHeadItem(c.column);
    head->SortState = c.state;
    SortForHeaderClick(list_, *head, c.column);
    EXPECT_EQ(Names(), c.order) << "column " << c.column << " state " << int(c.state);
  }
}

}  // namespace
}  // namespace vt::app
