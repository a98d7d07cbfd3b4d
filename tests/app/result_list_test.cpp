/*
 * Checks the result list from record to shown row: the fixture makes records with File,
 * AddResultList puts a batch of them into the list box, and the tests read captions and sub items
 * back through GetItem. A row is built from its record when it is first read, so the order of
 * reads and record changes matters in several tests. Sorting goes through SortForHeaderClick,
 * which takes the direction from the header's SortState as it stood before the click. Tests that
 * look at headers call InitListHeader first, because it creates the columns.
 */
#include "app/result_list.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>

#include "app/language.h"
#include "app/result_rows.h"
#include "ui/direct/list_box_rules.h"

namespace vt::app {
namespace {

using engine::TFileInfo;

class ResultListTest : public ::testing::Test {
 protected:
  // The language setting outlives a single test, so it is set afresh here before captions and size
  // texts are compared.
  ResultListTest() { SetLanguageFilePath(u""); }

  // The path is stored without a closing delimiter on purpose: the row has to show "/data/" for
  // it. The returned pointer may be kept in a batch while more records are added.
  TFileInfo* File(const char16_t* name, int64_t size, base::FileTime changed) {
    TFileInfo& r = records_.emplace_back();
    r.Name = texts_.Make(name);
    r.Path = texts_.Make(u"/data");
    r.Size = size;
    r.Changed = changed;
    return &r;
  }

  // Reads through GetItem, so rows that were not made yet are made here, in the order the list
  // holds them now.
  std::vector<base::String> Names() const {
    std::vector<base::String> names;
    for (int i = 0; i < list_.GetCount(); ++i) names.emplace_back(list_.GetItem(i)->Caption());
    return names;
  }

  // Members are destroyed in reverse order: the list goes first, then the records its rows point
  // to, then the pool that made their texts. Keep this order when adding members.
  engine::TextPool texts_;
  // A deque, because adding at its end leaves the addresses of earlier records valid; a vector
  // could move them and break the pointers held by batches and rows.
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

  // 1023 is one below the 1024 at which a size would turn to KB, so it must still be shown in
  // bytes, with the thousands separator.
  std::vector<TFileInfo*> batch = {File(u"b.txt", 1023, 10), File(u"a.jpg", 5, 30)};
  AddResultList(list_, batch, TFormatSettings());
  ASSERT_EQ(list_.GetCount(), 2);
  const direct::TVellLboxItem* row = list_.GetItem(0);
  EXPECT_EQ(row->Caption(), u"b.txt");
  EXPECT_EQ(RecordOf(*row), batch[0]);
  EXPECT_EQ(row->ImageIndex(), 0);
  ASSERT_EQ(row->SubItemCount(), 4);
  // Sub items start at the second column, since the caption is the first: sub item 0 is Path and 3
  // is type. The date in sub item 2 is left out here because its text depends on the local clock.
  EXPECT_EQ(row->GetSubItem(0)->Text(), u"/data/");
  EXPECT_EQ(row->GetSubItem(1)->Text(), u"1,023 Bytes");
  EXPECT_EQ(row->GetSubItem(3)->Text(), u".txt");
}

// Sizes asked of the file system after the rows were listed: a row already shown reads its
// record's size again, a row not made yet reads it when it is made, a folder keeps its "-".
TEST_F(ResultListTest, RowsShownTakeTheSizesFoundLater) {
  std::vector<TFileInfo*> batch = {File(u"shown.txt", 0, 10), File(u"later.txt", 0, 10)};
  TFileInfo* folder = File(u"folder", 0, 10);
  folder->Directory = true;
  batch.push_back(folder);
  AddResultList(list_, batch, TFormatSettings());
  // Reading rows 0 and 2 makes them with the old sizes. Row 1 is not read before the refresh, as a
  // read would turn it into a second case of a row already shown.
  ASSERT_EQ(list_.GetItem(0)->GetSubItem(1)->Text(), u"0 Bytes");
  ASSERT_EQ(list_.GetItem(2)->GetSubItem(1)->Text(), u"-");
  // The records are changed behind the list's back. Row 0 needs RefreshResultSizes to show 5,
  // while row 1 finds the 7 when it is first read below.
  batch[0]->Size = 5;
  batch[1]->Size = 7;
  RefreshResultSizes(list_, TFormatSettings());
  EXPECT_EQ(list_.GetItem(0)->GetSubItem(1)->Text(), u"5 Bytes");
  EXPECT_EQ(list_.GetItem(1)->GetSubItem(1)->Text(), u"7 Bytes");
  EXPECT_EQ(list_.GetItem(2)->GetSubItem(1)->Text(), u"-");
}

TEST_F(ResultListTest, AHeaderClickSortsByThatColumn) {
  InitListHeader(list_);
  // Names, sizes, dates and extensions are all distinct, so each sort below has exactly one right
  // order.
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
    // The state is set by hand for each case, so no case depends on the state an earlier one left
    // behind. The rows do keep their last order, which must not influence the next result.
    head->SortState = c.state;
    SortForHeaderClick(list_, *head, c.column);
    EXPECT_EQ(Names(), c.order) << "column " << c.column << " state " << int(c.state);
  }
}

// The arrow a header shows after a click points the way the rows were sorted, whichever way
// that column sorts first.
TEST_F(ResultListTest, TheSortArrowShowsTheOrderTheClickMade) {
  InitListHeader(list_);
  std::vector<TFileInfo*> batch = {File(u"b.txt", 300, 20), File(u"c.doc", 100, 10),
                                   File(u"a.jpg", 200, 30)};
  AddResultList(list_, batch, TFormatSettings());
  // Indexed by column. Path has an empty entry and is skipped by the loop, because the records
  // share one path and no direction could be read from their order.
  const std::vector<base::String> ascending[] = {{u"a.jpg", u"b.txt", u"c.doc"},
                                                 {},
                                                 {u"c.doc", u"a.jpg", u"b.txt"},
                                                 {u"c.doc", u"b.txt", u"a.jpg"},
                                                 {u"c.doc", u"a.jpg", u"b.txt"}};
  for (int column : {0, 2, 3, 4}) {
    direct::TVellLbHeadItem* head = list_.GetHeadItem(column);
    for (uint8_t before : {0, 1, 2}) {
      head->SortState = before;
      SortForHeaderClick(list_, *head, column);
      // SortForHeaderClick needs the old state, so this step has to follow it. State 1 becomes 2;
      // 0 and 2 become 1.
      head->SortState = before == 1 ? 2 : 1;  // as the list box moves it on after the click
      std::vector<base::String> names = Names();
      // Rules out a jumbled order first; otherwise the check below would take anything that is not
      // ascending for descending.
      ASSERT_TRUE(names == ascending[column] ||
                  std::vector<base::String>(names.rbegin(), names.rend()) == ascending[column]);
      // Frame 0 stands for ascending, 1 for descending. The state alone does not decide it: after
      // a click from state 0 both headers hold 1, yet Name is sorted Z to A and gets frame 1,
      // while File Size is sorted smallest first and gets frame 0.
      EXPECT_EQ(direct::SortArrowFrame(*head), names == ascending[column] ? 0 : 1)
          << "column " << column << " state " << int(before);
    }
  }
}

// Rows are made when first read; what they show then is what a row made at once showed.
TEST_F(ResultListTest, RowsMadeWhenFirstReadShowTheTextsOfTheirRecords) {
  struct Case {
    bool folder;
    const char16_t* path;
    const char16_t* name;
    int64_t size;
    std::array<const char16_t*, 4> cells;  // Path, File Size, type; the date is checked apart
  };
  const Case cases[] = {
      {false, u"/home/ada/", u"notes.txt", 1023, {u"/home/ada/", u"1,023 Bytes", u".txt"}},
      {false, u"/home/ada", u"notes.TXT", 1536, {u"/home/ada/", u"1.5 KB", u".TXT"}},
      {false, u"sdb1:/", u"archive.tar.gz", 1048576, {u"sdb1:/", u"1.0 MB", u".gz"}},
      {false, u"/mnt/", u"gone.bin", -1, {u"/mnt/", u"0 Bytes", u".bin"}},
      {false, u"", u"orphan", 7, {u"", u"7 Bytes", u""}},
      {true, u"/home/ada/docs", u"docs", 0, {u"/home/ada/", u"-", u""}},
      {true, u"sdb1:/", u"sdb1:", 0, {u"sdb1:", u"-", u""}},
  };
  std::vector<TFileInfo*> batch;
  for (const Case& c : cases) {
    TFileInfo& r = records_.emplace_back();
    r.Name = texts_.Make(c.name);
    if (*c.path) r.Path = texts_.Make(c.path);
    r.Directory = c.folder;
    r.Size = c.size;
    r.Changed = 133'000'000'000'000'000ull;
    batch.push_back(&r);
  }
  InitListHeader(list_);
  AddResultList(list_, batch, TFormatSettings());
  ASSERT_EQ(list_.GetCount(), static_cast<int>(std::size(cases)));
  // PeekItem looks at a row without making it. This loop must come before the first GetItem, or it
  // would no longer show that adding records makes no rows.
  for (int i = 0; i < list_.GetCount(); ++i) EXPECT_EQ(list_.PeekItem(i), nullptr);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(base::ToUtf8(c.name));
    const direct::TVellLboxItem* row = list_.GetItem(static_cast<int>(i));
    EXPECT_EQ(row->Caption(), c.name);
    EXPECT_EQ(RecordOf(*row), batch[i]);
    EXPECT_EQ(row->ImageIndex(), c.folder ? 1 : 0);
    ASSERT_EQ(row->SubItemCount(), 4);
    EXPECT_EQ(row->GetSubItem(0)->Text(), c.cells[0]);
    EXPECT_EQ(row->GetSubItem(1)->Text(), c.cells[1]);
    // The date text varies with the time zone, so it is compared with what MakeResultRow gives for
    // the same record instead of a literal. The next check keeps two empty texts from passing as
    // equal.
    EXPECT_EQ(row->GetSubItem(2)->Text(), MakeResultRow(*batch[i], TFormatSettings()).Date);
    EXPECT_FALSE(row->GetSubItem(2)->Text().empty());
    // cells has no entry for the date, so its index 2 belongs to sub item 3.
    EXPECT_EQ(row->GetSubItem(3)->Text(), c.cells[2]);
  }
}

}  // namespace
}  // namespace vt::app
