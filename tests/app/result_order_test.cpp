#include "app/result_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>

#include "app/result_rows.h"

namespace vt::app {
namespace {

using engine::TFileInfo;

class ResultOrderTest : public ::testing::Test {
 protected:
  const TFileInfo* Add(bool folder, std::u16string_view path, std::u16string_view name,
                       int64_t size = 0, base::FileTime changed = 0) {
    TFileInfo& r = records_.emplace_back();
    r.Path = path.empty() ? engine::Text() : texts_.Make(path);
    r.Name = name.empty() ? engine::Text() : texts_.Make(name);
    r.Directory = folder;
    r.Size = size;
    r.Changed = changed;
    list_.push_back(&r);
    return &r;
  }

  // Texts that fold, run out within and beyond the packed first characters, differ only in a
  // delimiter the row adds, and lie on both sides of the folded letters.
  void AddTrickyRecords() {
    Add(false, u"/home/ada", u"notes.TXT", 1536, 40);
    Add(false, u"/home/ada/", u"Notes.txt", 1023, 41);
    Add(false, u"/home/ada0/", u"_x", 5, 10);
    Add(false, u"/home/Ada/", u"ax", -1, 99);
    Add(false, u"/home/", u"a", int64_t(5) << 40, 7);
    Add(false, u"/home/", u"ab", 0, 7);
    Add(false, u"/h/", u"abc", 2, 1);
    Add(false, u"/h", u"abcd", 3, 2);
    Add(false, u"/h/a", u"abcde.tar.gz", 3, 2);
    Add(false, u"", u"orphan.doc", 7, 3);
    Add(false, u"sdb1:/", u"éclair.Doc", 8, 4);
    Add(false, u"sdb1:/", u"Zeta.doc", 9, 5);
    Add(true, u"/home/ada/docs", u"docs");
    Add(true, u"/home/ada/v1.2/", u"v1.2");
    Add(true, u"sdb1:", u"sdb1:");
    Add(true, u"", u"loose");
    Add(true, u"/media/usb", u"/media/usb");
  }

  // SortOrder places the rows of `list_` (each once) as the column's comparers order their texts,
  // on every click.
  void ExpectComparersOrder(int column) const {
    std::vector<TResultRow> rows;
    for (const TFileInfo* r : list_) rows.push_back(r ? MakeResultRow(*r, {}) : TResultRow{});
    for (int state : {0, 1, 2}) {
      SCOPED_TRACE(::testing::Message() << "column " << column << " state " << state);
      std::vector<int> order = SortOrder(list_, column, state, true);
      ASSERT_EQ(order.size(), list_.size());
      std::vector<int> seen = order;
      std::sort(seen.begin(), seen.end());
      for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], static_cast<int>(i));
      TRowCompare compare = *ComparerFor(column, state, true);
      for (size_t i = 1; i < order.size(); ++i)
        ASSERT_LE(compare(KeyOf(rows[order[i - 1]]), KeyOf(rows[order[i]])), 0)
            << base::ToUtf8(rows[order[i - 1]].Caption) << " | "
            << base::ToUtf8(rows[order[i]].Caption);
    }
  }

  std::vector<base::String> Names(const std::vector<int>& order) const {
    std::vector<base::String> names;
    for (int i : order) names.emplace_back(list_[i]->Name.View());
    return names;
  }

  engine::TextPool texts_;
  std::deque<TFileInfo> records_;
  std::vector<const TFileInfo*> list_;
};

// The order is the one the row comparers give the rows' texts, for every column and direction.
TEST_F(ResultOrderTest, AgreesWithTheComparersOnTheRowsTexts) {
  AddTrickyRecords();
  std::mt19937 random(11);
  // Files of a folder share one stored path, as a scan stores them; equal paths and extensions
  // stored apart, long extensions and ones that differ only in case stand beside them.
  const char16_t* extensions[] = {
      u".TXT", u".txt", u".tar.gz", u".Backup_Archive", u".backup_archive", u".backup_archivf",
      u""};
  engine::Text shared = texts_.Make(u"/shared/folder/");
  for (int i = 0; i < 300; ++i) {
    base::String name = base::IntToStr(random() % 40) + extensions[random() % 7];
    base::String path = u"/d" + base::IntToStr(random() % 5) + (i % 2 ? u"/" : u"");
    const TFileInfo* r = Add(i % 7 == 0, path, name, random() % 30, random() % 20);
    if (i % 5 == 0) const_cast<TFileInfo*>(r)->Path = shared;
  }
  for (int column = 0; column < 5; ++column) ExpectComparersOrder(column);
}

// A list of names long enough to be sorted bucket by bucket, sharing beginnings longer than the
// packed characters, numbered with varying widths, differing only in case, equal but stored
// apart, with characters beyond Latin-1 (whose high byte differs) and lengths at the packing's
// edges.
TEST_F(ResultOrderTest, ManyNamesSharingLongBeginningsFollowTheComparers) {
  const base::String prefixes[] = {u"Quarterly report ", u"QUARTERLY REPORT ", u"IMG_", u"写真 ",
                                   u"Résumé-",           u"setup_log_",        u"x",    u"abcdefgh",
                                   u"abcdefghijklmnop"};
  engine::Text shared = texts_.Make(u"Quarterly report 12.txt");
  std::mt19937 random(5);
  for (int i = 0; i < 4000; ++i) {
    base::String name = prefixes[random() % std::size(prefixes)];
    if (random() % 4) name += base::IntToStr(random() % (i % 3 ? 100 : 100000));
    if (random() % 2) name += u".txt";
    const TFileInfo* r = Add(false, u"/d/", name);
    if (i % 50 == 0) const_cast<TFileInfo*>(r)->Name = shared;
  }
  list_.push_back(nullptr);
  ExpectComparersOrder(0);
}

TEST_F(ResultOrderTest, EachColumnsFirstClickOrder) {
  Add(false, u"/b/", u"b.TXT", 300, 20);
  Add(false, u"/a", u"c.doc", 100, 10);
  Add(true, u"/c/z", u"A");
  Add(false, u"/a/", u"_.jpg", 200, 30);
  struct Case {
    int column;
    std::vector<base::String> names;
  };
  const Case cases[] = {
      {0, {u"_.jpg", u"c.doc", u"b.TXT", u"A"}},  // Z to A, '_' above the letters
      {1, {u"A", u"b.TXT", u"_.jpg", u"c.doc"}},  // "/c/", "/b/", then "/a/" twice
      {2, {u"A", u"c.doc", u"_.jpg", u"b.TXT"}},  // smallest first; a folder's size is 0
      {3, {u"A", u"c.doc", u"b.TXT", u"_.jpg"}},  // oldest first
      {4, {u"A", u"c.doc", u"_.jpg", u"b.TXT"}},  // "", ".doc", ".jpg", ".TXT"
  };
  for (const Case& c : cases) {
    std::vector<base::String> names = Names(SortOrder(list_, c.column, 0, true));
    if (c.column == 1) std::sort(names.begin() + 2, names.end());  // equal paths: any order
    EXPECT_EQ(names, c.names) << "column " << c.column;
  }
}

TEST_F(ResultOrderTest, NothingForAHeaderThatDoesNotSortAndAnyListForOneThatDoes) {
  Add(false, u"/", u"a", 5);
  EXPECT_TRUE(SortOrder(list_, 0, 1, false).empty());
  EXPECT_TRUE(SortOrder(list_, 5, 1, true).empty());
  EXPECT_TRUE(SortOrder(list_, -1, 1, true).empty());
  EXPECT_EQ(SortOrder(list_, 0, 1, true), std::vector<int>{0});
  list_.push_back(nullptr);  // sorts as empty texts and zero numbers
  EXPECT_EQ(SortOrder(list_, 0, 1, true), (std::vector<int>{1, 0}));
  EXPECT_EQ(SortOrder(list_, 2, 0, true), (std::vector<int>{1, 0}));
  EXPECT_EQ(SortOrder(list_, 1, 1, true), (std::vector<int>{1, 0}));
  EXPECT_EQ(SortOrder(list_, 1, 0, true), (std::vector<int>{0, 1}));
  EXPECT_TRUE(SortOrder({}, 0, 1, true).empty());
}

}  // namespace
}  // namespace vt::app
