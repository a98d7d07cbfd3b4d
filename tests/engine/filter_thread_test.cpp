#include "engine/filter_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "engine/load_file_thread.h"
#include "engine/support/fake_volume.h"
#include "engine/support/temp_dir.h"
#include "engine/wildcard.h"

namespace vt::engine {
namespace {

using CountedLoad = test::Counted<TLoadFileThread>;
using CountedFilter = test::Counted<TFilterThread>;

using test::AddRecord;
using test::FakeVolume;
using test::RunUntil;
using test::TestWindow;

base::StringList Patterns(std::initializer_list<const char16_t*> items) {
  base::StringList list;
  for (const char16_t* p : items) list.Add(p);
  return list;
}

std::vector<std::u16string> Names(const TFileItems& items) {
  std::vector<std::u16string> out;
  for (const TFileInfo* r : items) out.emplace_back(r->Name.View());
  return out;
}

TEST(FilterItems, MatchesAnyPatternAndNotesTheZeroSizesOfFilesOnly) {
  auto disk = FakeVolume();
  AddRecord(*disk, u"/mnt/v/", u"found.txt", false, 0);
  AddRecord(*disk, u"/mnt/v/", u"gone.txt", false, 0);
  AddRecord(*disk, u"/mnt/v/", u"failing.txt", false, 0);
  AddRecord(*disk, u"/mnt/v/", u"sized.TXT", false, 7);
  AddRecord(*disk, u"/mnt/v/folder.txt", u"folder.txt", true, 0);
  AddRecord(*disk, u"/mnt/v/", u"photo.JPG", false, 3);
  AddRecord(*disk, u"/mnt/v/", u"notes.doc", false, 0);
  std::vector<std::u16string> asked;
  auto lookup = [&](base::StringView path) -> int64_t {
    asked.emplace_back(path);
    if (path.ends_with(u"found.txt")) return 42;
    if (path.ends_with(u"gone.txt")) return -1;
    throw std::runtime_error("lookup failed");
  };
  base::Dispatcher d;
  TFilterThread t(disk.get(), nullptr, d);
  base::StringList patterns = Patterns({u"*.txt", u"*.jpg"});
  t.SetPatterns(&patterns);
  t.SetAskSizes(true);
  t.FilterItems();
  // Every match is listed, a failed lookup or not: the sizes are asked after the rows are shown.
  EXPECT_EQ(Names(*t.Result()),
            (std::vector<std::u16string>{u"found.txt", u"gone.txt", u"failing.txt", u"sized.TXT",
                                         u"folder.txt", u"photo.JPG"}));
  TSizeLookupThread(t.TakeSizeAsks(), lookup, d).LookUpSizes();
  EXPECT_EQ(asked, (std::vector<std::u16string>{u"/mnt/v/found.txt", u"/mnt/v/gone.txt",
                                                u"/mnt/v/failing.txt"}));
  EXPECT_EQ(disk->Items[0]->Size, 42);
  EXPECT_EQ(disk->Items[1]->Size, -1);
  EXPECT_EQ(disk->Items[3]->Size, 7);
  // The found size stays with the record: a second search does not ask again.
  asked.clear();
  TFilterThread again(disk.get(), nullptr, d);
  again.SetPatterns(&patterns);
  again.SetAskSizes(true);
  again.FilterItems();
  TSizeLookupThread(again.TakeSizeAsks(), lookup, d).LookUpSizes();
  EXPECT_EQ(asked, std::vector<std::u16string>{u"/mnt/v/failing.txt"});
}

TEST(FilterItems, AVolumeWithoutDrivePathKeepsTheScannedSizes) {
  auto disk = FakeVolume(u"");
  AddRecord(*disk, u"sdb1:/", u"empty.txt", false, 0);
  base::Dispatcher d;
  TFilterThread t(disk.get(), nullptr, d);
  base::StringList patterns = Patterns({u"*"});
  t.SetPatterns(&patterns);
  t.SetAskSizes(true);
  t.FilterItems();
  int asked = 0;
  TSizeLookupThread(
      t.TakeSizeAsks(), [&](base::StringView) -> int64_t { return ++asked; }, d)
      .LookUpSizes();
  EXPECT_EQ(asked, 0);
  ASSERT_EQ(t.Result()->size(), 1u);
  EXPECT_EQ(disk->Items[0]->Size, 0);
}

// A search on a mounted volume reads the sizes the index holds and asks the file system nothing,
// so that a list of a million rows costs no million lookups.
TEST(FilterItems, ByDefaultAsksTheFileSystemNothing) {
  test::TempDir dir;
  std::ofstream(dir.File("a.txt")) << "abc";
  std::u16string root = base::FromUtf8(dir.Path().string());
  auto disk = FakeVolume(root);
  AddRecord(*disk, root + u"/", u"a.txt", false, 0);
  AddRecord(*disk, root + u"/", u"b.txt", false, 5);
  base::Dispatcher d;
  TFilterThread t(disk.get(), nullptr, d);
  base::StringList patterns = Patterns({u"?.TXT"});
  t.SetPatterns(&patterns);
  t.FilterItems();
  EXPECT_EQ(t.Result()->size(), 2u);
  EXPECT_TRUE(t.TakeSizeAsks().records.empty());
  EXPECT_EQ(disk->Items[0]->Size, 0);
  EXPECT_EQ(disk->Items[1]->Size, 5);
}

// The window receives one list per thread, owns it, and the thread is gone afterwards.
// The pass reads names in the order they were stored and then keeps the marked records in Items'
// order: what a record was once called, records taken out of Items, names shared by records and
// records without a name must all come out as a walk over Items would give them.
TEST(FilterItems, GivesWhatAWalkOverItemsGives) {
  struct Case {
    const char* what;
    std::function<void(TDiskObject&)> change;
    std::vector<std::u16string> patterns;
    std::vector<std::u16string> expected;
  };
  auto record = [](TDiskObject& d, size_t i) { return d.Items[i]; };
  // A record made outside the record arena, listed among a thousand more records, so that the
  // marked ones are kept across several of the pass's runs.
  TFileInfo outside{};
  std::vector<std::u16string> many = {u"a.txt", u"b.txt", u"c.txt"};
  auto add_many = [&](TDiskObject& d) {
    for (int i = 0; i < 1200; ++i) {
      if (i == 700) {
        outside.Name = d.MakeText(u"outside.txt");
        d.Items.push_back(&outside);
      }
      TFileInfo* r = d.NewRecord();
      r->Name = d.MakeText(u"n" + base::IntToStr(i) + (i % 3 ? u".doc" : u".txt"));
      d.Items.push_back(r);
    }
  };
  for (int i = 0; i < 1200; ++i) {
    if (i == 700) many.push_back(u"outside.txt");
    if (i % 3 == 0) many.push_back(u"n" + base::IntToStr(i) + u".txt");
  }
  const Case cases[] = {
      {"a record outside the record arena, among many", add_many, {u"*.txt"}, many},
      {"in Items' order, not the order names were stored",
       [&](TDiskObject& d) {
         d.Items[0]->Name = d.MakeText(u"zeta.txt");
         std::swap(d.Items[0], d.Items[2]);
       },
       {u"*.txt"},
       {u"c.txt", u"b.txt", u"zeta.txt"}},
      {"a renamed record is found by its new name only",
       [&](TDiskObject& d) { record(d, 1)->Name = d.MakeText(u"b.doc"); },
       {u"*.txt"},
       {u"a.txt", u"c.txt"}},
      {"a record renamed to a match is found",
       [&](TDiskObject& d) { record(d, 3)->Name = d.MakeText(u"d.txt"); },
       {u"*.txt"},
       {u"a.txt", u"b.txt", u"c.txt", u"d.txt"}},
      {"a record taken out of Items is not found",
       [&](TDiskObject& d) { d.Items.erase(d.Items.begin()); },
       {u"*.txt"},
       {u"b.txt", u"c.txt"}},
      {"records sharing one stored name are both found",
       [&](TDiskObject& d) { record(d, 3)->Name = record(d, 0)->Name; },
       {u"a*"},
       {u"a.txt", u"a.txt"}},
      {"a record listed twice is found twice",
       [&](TDiskObject& d) { d.Items.push_back(d.Items[1]); },
       {u"b*"},
       {u"b.txt", u"b.txt"}},
      {"a nameless record is found by a pattern matching an empty name",
       [&](TDiskObject& d) { record(d, 3)->Name = Text(); },
       {u"*"},
       {u"a.txt", u"b.txt", u"c.txt", u""}},
      {"a record named from texts stored before it",
       [&](TDiskObject& d) {
         Text early = d.MakeText(u"early.txt");
         TFileInfo* r = d.NewRecord();
         r->Name = early;
         d.Items.push_back(r);
       },
       {u"*.txt"},
       {u"a.txt", u"b.txt", u"c.txt", u"early.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto disk = FakeVolume(u"");
    for (const char16_t* name : {u"a.txt", u"b.txt", u"c.txt", u"d.doc"})
      AddRecord(*disk, u"sdb1:/x/", name, false, 1);
    {
      base::LockGuard g(disk->Mutex());
      c.change(*disk);
    }
    base::Dispatcher d;
    TFilterThread t(disk.get(), nullptr, d);
    base::StringList patterns;
    for (const std::u16string& p : c.patterns) patterns.Add(p);
    t.SetPatterns(&patterns);
    base::LockGuard g(disk->Mutex());
    t.FilterItems();
    EXPECT_EQ(Names(*t.Result()), c.expected);
  }
}

// Patterns of parts ("*lit*"), alone or beside suffixes, are searched for through the stored texts
// at once; the records found are those the wildcard match finds name by name: letters that fold and
// ones that do not, parts in paths but not names, at a name's edges, across two names, and across
// the search's slices of stored text.
TEST(FilterItems, PartsAreFoundAsTheWildcardMatchFindsThem) {
  const std::vector<std::vector<std::u16string>> pattern_lists = {
      {u"*abc*"},
      {u"*ä*"},
      {u"*É*"},
      {u"**bc**"},
      {u"*a*", u"*z*"},
      {u"*\xD800*"},
      {u"*.txt*"},
      {u"*ärger.a*"},
      {u"*cx*"},
      {u"*/pa*"},
      {u"*xabcx*"},
      {u"*9ab*", u"*abc2*"},
      // Would run from a name into the numbers stored before the next text.
      {u"*c\xFFFF\xFFFF*"},
      // Parts beside suffixes.
      {u"*.txt", u"*abc*"},
      {u"*GER", u"*É*", u"*2"}};
  auto small = FakeVolume(u"");
  for (const char16_t* name :
       {u"ABC", u"xabcx", u"aBc.txt", u"ab", u"c", u"Ärger.abc", u"ärger", u"éclair", u"Éclair",
        u"\xD83D\xDE00"
        u"abc",
        u"\xD800", u"abcabc", u"a", u"z.TXT", u"cx"})
    AddRecord(*small, u"/mnt/path abc/", name, false, 1);
  auto large = FakeVolume(u"");
  for (int i = 0; i < 30000; ++i) {
    base::String name = base::IntToStr(i) + (i % 3 ? u"ab" : u"AbC") + base::IntToStr(i % 7);
    AddRecord(*large, u"/x/", name, i % 5 == 0, 1);
  }
  for (auto* disk : {small.get(), large.get()}) {
    for (const std::vector<std::u16string>& list : pattern_lists) {
      SCOPED_TRACE(base::ToUtf8(list[0]));
      std::vector<std::u16string> expected;
      for (const TFileInfo* r : disk->Items)
        for (const std::u16string& p : list)
          if (MatchWildcard(p, r->Name.View())) {
            expected.emplace_back(r->Name.View());
            break;
          }
      base::Dispatcher d;
      TFilterThread t(disk, nullptr, d);
      base::StringList patterns;
      for (const std::u16string& p : list) patterns.Add(p);
      t.SetPatterns(&patterns);
      base::LockGuard g(disk->Mutex());
      t.FilterItems();
      EXPECT_EQ(Names(*t.Result()), expected);
    }
  }
}

TEST(TFilterThreadThreaded, SendsItsListOnceAndTheWindowOwnsIt) {
  auto disk = FakeVolume();
  for (int i = 0; i < 100; ++i)
    AddRecord(*disk, u"/mnt/v/", i % 2 ? u"odd.bin" : u"even.txt", false, 1);
  base::Dispatcher d;
  TestWindow window;
  std::atomic<int> deleted{0};
  base::StringList patterns = Patterns({u"*.TXT"});
  auto* t = new CountedFilter(deleted, disk.get(), &window, d);
  t->SetPatterns(&patterns);
  t->Start();
  ASSERT_TRUE(RunUntil(d, [&] { return deleted.load() == 1; }));
  ASSERT_EQ(window.Lists(), 1u);
  EXPECT_EQ(window.lists[0]->size(), 50u);
}

TEST(TFilterThreadThreaded, WithoutAVolumeSendsAnEmptyList) {
  base::Dispatcher d;
  TestWindow window;
  std::atomic<int> deleted{0};
  base::StringList patterns = Patterns({u"*"});
  auto* t = new CountedFilter(deleted, nullptr, &window, d);
  t->SetPatterns(&patterns);
  t->Start();
  ASSERT_TRUE(RunUntil(d, [&] { return deleted.load() == 1; }));
  ASSERT_EQ(window.Lists(), 1u);
  EXPECT_TRUE(window.lists[0]->empty());
}

TEST(TLoadFileThreadThreaded, PostsScanDoneWithTheVolume) {
  auto disk = FakeVolume();
  base::Dispatcher d;
  TestWindow window;
  std::atomic<int> deleted{0};
  auto* t = new CountedLoad(deleted, disk.get(), &window, d);
  t->Start();
  ASSERT_TRUE(RunUntil(d, [&] { return window.Scans() == 1 && deleted.load() == 1; }));
  EXPECT_EQ(window.scanned[0], disk.get());
}

}  // namespace
}  // namespace vt::engine
