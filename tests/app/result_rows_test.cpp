/*
 * Checks the texts and comparisons behind the result list without a list box. MakeResultRow turns
 * a record into a row, KeyOf reduces a row to what comparers need, and ComparerFor picks a
 * comparer from the column, the header's old sort state and whether the header sorts. The
 * remaining tests cover splitting the finished message around its count and the texts taken from
 * the language file. The time zone and the language file are settings of the whole process, so the
 * tests that change them set them back.
 */
#include "app/result_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <random>

#include "app/date_text.h"
#include "app/language.h"
#include "base/temp_dir.h"

namespace vt::app {
namespace {

using engine::TFileInfo;

// Owns the records and their texts for one test. Rows and keys point back to the records, so an
// object of this class has to outlive them; the deque keeps the addresses steady as records are
// added.
class RowRecords {
 public:
  TFileInfo& File(std::u16string_view path, std::u16string_view name, int64_t size,
                  base::FileTime changed = 0) {
    TFileInfo& r = Make(path, name);
    r.Size = size;
    r.Changed = changed;
    return r;
  }
  TFileInfo& Folder(std::u16string_view path, std::u16string_view name) {
    TFileInfo& r = Make(path, name);
    r.Directory = true;
    return r;
  }

 private:
  // An empty path or name becomes a default Text and does not go through the pool, which gives the
  // tests records that have no path at all.
  TFileInfo& Make(std::u16string_view path, std::u16string_view name) {
    TFileInfo& r = records_.emplace_back();
    r.Path = path.empty() ? engine::Text() : texts_.Make(path);
    r.Name = name.empty() ? engine::Text() : texts_.Make(name);
    return r;
  }
  engine::TextPool texts_;
  std::deque<TFileInfo> records_;
};

// One record and the texts its row must show. The size is not used for folders, since Folder takes
// none.
struct RowCase {
  bool folder;
  const char16_t* path;
  const char16_t* name;
  int64_t size;
  const char16_t* shown_path;
  const char16_t* shown_size;
  const char16_t* type;
};

TEST(ResultRows, ShowFoldersFilesRootsExtensionsAndSizes) {
  // Sizes step by 1024: 1536 / 1024 gives "1.5 KB", and 5 << 40 bytes are 5 * 1024 GB, shown as
  // "5,120.0 GB" because GB is the largest unit used. A type runs from the last dot to the end of
  // the name, so "archive.tar.gz" gives ".gz" and ".bashrc" gives itself; a folder such as "v1.2"
  // has none despite its dot.
  const RowCase cases[] = {
      // Folders show the folder that holds them, "-" and no type.
      {true, u"/home/ada/docs", u"docs", 0, u"/home/ada/", u"-", u""},
      {true, u"/home/ada/docs/", u"docs", 0, u"/home/ada/", u"-", u""},
      {true, u"sdb1:/Photos", u"Photos", 0, u"sdb1:/", u"-", u""},
      {true, u"/home/ada/v1.2", u"v1.2", 0, u"/home/ada/", u"-", u""},
      {true, u"/home/a:b/c", u"c", 0, u"/home/a:b/", u"-", u""},
      // Volume roots: mounted, and named by their device (NTFS and FAT forms).
      {true, u"/media/usb", u"/media/usb", 0, u"/media/", u"-", u""},
      {true, u"sdb1:", u"sdb1:", 0, u"sdb1:", u"-", u""},
      {true, u"sdb1:/", u"sdb1:", 0, u"sdb1:", u"-", u""},
      {true, u"", u"sdb1:", 0, u"sdb1:", u"-", u""},
      {true, u"", u"loose", 0, u"", u"-", u""},
      // Files show their folder with its delimiter, their size and extension.
      {false, u"/home/ada/", u"notes.txt", 1023, u"/home/ada/", u"1,023 Bytes", u".txt"},
      {false, u"/home/ada", u"notes.TXT", 1536, u"/home/ada/", u"1.5 KB", u".TXT"},
      {false, u"sdb1:/", u"archive.tar.gz", 1048576, u"sdb1:/", u"1.0 MB", u".gz"},
      {false, u"/srv/", u"Makefile", 0, u"/srv/", u"0 Bytes", u""},
      {false, u"/root/", u".bashrc", 5, u"/root/", u"5 Bytes", u".bashrc"},
      {false, u"/mnt/", u"big.img", int64_t(5) << 40, u"/mnt/", u"5,120.0 GB", u".img"},
      {false, u"/mnt/", u"gone.bin", -1, u"/mnt/", u"0 Bytes", u".bin"},
      {false, u"", u"orphan.doc", 7, u"", u"7 Bytes", u".doc"},
      {false, u"sdb1:/", u"doc.txt:Zone.Identifier:$DATA", 26, u"sdb1:/", u"26 Bytes",
       u".Identifier:$DATA"},
  };
  RowRecords records;
  for (const RowCase& c : cases) {
    TFileInfo& r = c.folder ? records.Folder(c.path, c.name) : records.File(c.path, c.name, c.size);
    TResultRow row = MakeResultRow(r, TFormatSettings{});
    SCOPED_TRACE(base::ToUtf8(c.path) + " | " + base::ToUtf8(c.name));
    EXPECT_EQ(row.Caption, c.name);
    EXPECT_EQ(row.Path, c.shown_path);
    EXPECT_EQ(row.Size, c.shown_size);
    EXPECT_EQ(row.Type, c.type);
    EXPECT_EQ(row.ImageIndex, c.folder ? 1 : 0);
    // The row must refer to the record itself and not to a copy, as sizes and dates are compared
    // through it.
    EXPECT_EQ(row.Data, &r);
  }
}

TEST(ResultRows, DateIsTheChangedTimeOnTheLocalClock) {
  const char* tz = std::getenv("TZ");
  // Copied before TZ is changed, because setenv may invalidate the pointer getenv returned. The
  // pointer is afterwards used only to tell an unset TZ from an empty one.
  std::string saved = tz ? tz : "";
  ::setenv("TZ", "UTC0", 1);
  ::tzset();
  // With the zone fixed at UTC0 the local date equals the one stored, whatever zone the machine is
  // in.
  RowRecords records;
  TFileInfo& r = records.File(u"/a/", u"b", 1, *base::SystemTimeToFileTime({2024, 3, 5, 2}));
  // The other two stamps lie in different years, so a row that took the wrong one would show 2020
  // or 2025.
  r.Created = *base::SystemTimeToFileTime({2020, 1, 1, 3, 10});
  r.Accessed = *base::SystemTimeToFileTime({2025, 1, 1, 3, 10});
  // EXPECT and not ASSERT: a failed ASSERT would leave the function before TZ is restored.
  EXPECT_EQ(MakeResultRow(r, TFormatSettings{}).Date, u"03/05/2024");
  if (tz)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

TEST(RowComparers, FoldOnlyAsciiLettersAndCompareOrdinally) {
  // "_x" sorts after "ax" because letters fold to upper case: '_' is 0x5F, above 'A' at 0x41 but
  // below 'a' at 0x61. "é" and "É" stay different since they are not ASCII, and "b10" comes before
  // "b9" because '1' is less than '9'; digits are not read as numbers.
  const std::tuple<const char16_t*, const char16_t*, int> cases[] = {
      {u"apple", u"Banana", -1}, {u"README", u"readme", 0}, {u"a", u"ab", -1},   {u"_x", u"ax", 1},
      {u"Zeta", u"éclair", -1},  {u"éclair", u"Éclair", 1}, {u"b10", u"b9", -1}, {u"", u"", 0},
  };
  for (const auto& [a, b, sign] : cases) {
    // The same text fills each text field, so one pair of keys serves columns 0, 1 and 4. These
    // columns need no record.
    TRowKey x{a, a, a, nullptr}, y{b, b, b, nullptr};
    for (int column : {0, 1, 4}) {
      // State 1 means ascending for Name and Path but descending for type, hence the swapped
      // states for column 4.
      TRowCompare up = *ComparerFor(column, column <= 1 ? 1 : 2, true);
      TRowCompare down = *ComparerFor(column, column <= 1 ? 2 : 1, true);
      // Reduces the result to -1, 0 or 1, as only its sign matters.
      EXPECT_EQ((up(x, y) > 0) - (up(x, y) < 0), sign) << base::ToUtf8(a) << " " << column;
      EXPECT_EQ((down(x, y) > 0) - (down(x, y) < 0), -sign) << base::ToUtf8(a) << " " << column;
    }
  }
}

TEST(RowComparers, SizesAndDatesUseTheRecordsAndRowsWithoutOneAreEqual) {
  RowRecords records;
  TFileInfo& small = records.File(u"/", u"z", 10, 500);
  // The size does not fit in 32 bits, and its low 32 bits are zero. A comparer that narrowed the
  // difference 10 - (5 << 40) to an int would get 10 and put the small file last.
  TFileInfo& huge = records.File(u"/", u"a", int64_t(5) << 40, 100);
  TRowKey s{u"z", u"/", u"", &small}, h{u"a", u"/", u"", &huge}, none{u"m", u"/", u"", nullptr};
  TRowCompare size_up = *ComparerFor(2, 0, true), date_up = *ComparerFor(3, 0, true);
  EXPECT_LT(size_up(s, h), 0);
  EXPECT_GT(date_up(s, h), 0);
  EXPECT_EQ(size_up(s, s), 0);
  // A key without a record has no size or date to compare, so it ties with the others in both
  // directions.
  for (TRowCompare c : {size_up, date_up, *ComparerFor(2, 1, true), *ComparerFor(3, 1, true)}) {
    EXPECT_EQ(c(none, s), 0);
    EXPECT_EQ(c(h, none), 0);
  }
  EXPECT_LT(ComparerFor(0, 1, true).value()(h, none), 0);  // names still compare
}

TEST(RowComparers, AHeaderClickPicksItsColumnAndDirectionFromTheOldSortState) {
  // a is below b in all five columns (path, name, extension, size and date), so the sign of one
  // comparison tells the direction.
  RowRecords records;
  TFileInfo& a = records.File(u"/x/", u"a.bin", 1, 1);
  TFileInfo& b = records.File(u"/y/", u"b.txt", 2, 2);
  TResultRow ra = MakeResultRow(a, {}), rb = MakeResultRow(b, {});
  TRowKey ka = KeyOf(ra), kb = KeyOf(rb);
  // For each column, whether the first click (state 0) puts a before b.
  for (int column = 0; column < 5; ++column) {
    // Name and Path start descending on the first click; type starts ascending like size and date,
    // although it holds text.
    bool text = column <= 1;
    for (int state : {0, 1, 2}) {
      bool ascending = state == 1 ? text : !text;
      int r = ComparerFor(column, state, true).value()(ka, kb);
      EXPECT_EQ(r < 0, ascending) << column << "/" << state;
    }
  }
  // No comparer comes back for a header that does not sort or for a column outside 0 to 4.
  EXPECT_FALSE(ComparerFor(0, 1, false));
  EXPECT_FALSE(ComparerFor(5, 1, true));
  EXPECT_FALSE(ComparerFor(-1, 1, true));
}

TEST(RowComparers, SortAnyOrderWithoutNeedingAStableSort) {
  RowRecords records;
  std::vector<TResultRow> rows;
  std::mt19937 random(7);
  for (int i = 0; i < 500; ++i) {
    // Fifty numbers over 500 rows, with extensions that differ only in case, give many names that
    // compare equal.
    base::String name = base::IntToStr(random() % 50) + (i % 2 ? u".TXT" : u".txt");
    rows.push_back(MakeResultRow(records.File(u"/d/", name, random() % 40, random() % 30), {}));
  }
  for (int column = 0; column < 5; ++column) {
    for (int state : {1, 2}) {
      TRowCompare compare = *ComparerFor(column, state, true);
      // Shuffled before each sort, so that no run starts from the order the previous one left.
      std::shuffle(rows.begin(), rows.end(), random);
      // std::sort needs a strict order, so equal rows must give false both ways; "<= 0" would
      // break that.
      std::sort(rows.begin(), rows.end(), [compare](const TResultRow& x, const TResultRow& y) {
        return compare(KeyOf(x), KeyOf(y)) < 0;
      });
      for (size_t i = 1; i < rows.size(); ++i)
        ASSERT_LE(compare(KeyOf(rows[i - 1]), KeyOf(rows[i])), 0) << column << "/" << state;
    }
  }
}

struct TemplateCase {
  const char16_t* templ;
  bool shown;
  const char16_t* before;
  const char16_t* after;
};

TEST(FinishedText, PutsTheCountAtTheLastPercentDAndNeverFormatsAnythingElse) {
  // The split happens at the last "%d" or "%D", and everything else is kept as plain text: "%d of
  // %d" keeps its first "%d", and "%%d" leaves one '%' in front. A blank is added at the end.
  // "%999999999d" has no '%' directly before the 'd', so there is nowhere for the count and no
  // result.
  const TemplateCase cases[] = {
      {u"The search has been finished. %d files/folders found.", true,
       u"The search has been finished. ", u" files/folders found. "},
      {u"%D Treffer", true, u"", u" Treffer "},
      {u"%d of %d", true, u"%d of ", u" "},
      {u"%s %n found %d %x %p", true, u"%s %n found ", u" %x %p "},
      {u"%dd items", true, u"", u" items "},
      {u"%%d", true, u"%", u" "},
      {u"搜索已完成，共找到 %d 个文件。", true, u"搜索已完成，共找到 ", u" 个文件。 "},
      {u"no count here", false, u"", u""},
      {u"%s and %n only", false, u"", u""},
      {u"100%", false, u"", u""},
      {u"%999999999d", false, u"", u""},
      {u"", false, u"", u""},
  };
  for (const TemplateCase& c : cases) {
    std::optional<TFinishedText> t = FinishedText(c.templ, 1234567);
    ASSERT_EQ(t.has_value(), c.shown) << base::ToUtf8(c.templ);
    if (!t) continue;
    EXPECT_EQ(t->Before, c.before);
    EXPECT_EQ(t->Count, u"1234567");
    EXPECT_EQ(t->After, c.after);
  }
  // Of the 100000 percent signs the last belongs to the "%d", which leaves 99999 in front of the
  // count.
  base::String hostile(100000, u'%');
  hostile += u"d";
  EXPECT_EQ(FinishedText(hostile, 0)->Before, base::String(99999, u'%'));
}

TEST(ResultTexts, ComeFromTheLanguageWithTheirBuiltInDefaults) {
  SetLanguageFilePath(u"");
  std::vector<TResultColumn> columns = ResultColumns();
  ASSERT_EQ(columns.size(), 5u);
  // Caption, width and whether the column sizes itself, in column order; Path is the one that
  // does.
  const std::tuple<const char16_t*, int, bool> expected[] = {
      {u"Name", 190, false},          {u"Path", 335, true}, {u"File Size", 80, false},
      {u"Date Modified", 120, false}, {u"type", 60, false},
  };
  for (size_t i = 0; i < columns.size(); ++i) {
    EXPECT_EQ(columns[i].Caption, std::get<0>(expected[i]));
    EXPECT_EQ(columns[i].Width, std::get<1>(expected[i]));
    EXPECT_EQ(columns[i].AutoSize, std::get<2>(expected[i]));
  }
  EXPECT_EQ(NoResultText(), u"No any match files found.");
  EXPECT_EQ(SearchFinishedTemplate(), u"The search has been finished. %d files/folders found.");
  test::TempDir dir;
  dir.Write("de.ini", "[FastFind]\nFileSize=Größe\nNoResult=Nichts gefunden.\n");
  SetLanguageFilePath(dir.UPath("de.ini"));
  // Both texts are asked for again after the file is set, so they have to be looked up at each
  // call and not kept from the first.
  EXPECT_EQ(ResultColumns()[2].Caption, u"Größe");
  EXPECT_EQ(NoResultText(), u"Nichts gefunden.");
  // Takes the process-wide setting off the file in this test's temporary directory before later
  // tests run.
  SetLanguageFilePath(u"");
}

}  // namespace
}  // namespace vt::app
