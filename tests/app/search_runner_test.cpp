#include "app/search_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "base/sync.h"
#include "base/temp_dir.h"
#include "engine/pattern_set.h"

namespace vt::app {
namespace {

using engine::TDiskObject;
using engine::TFileInfo;

// Volumes with made-up records (no mount point: their sizes are taken as they are).
class SearchRunnerTest : public ::testing::Test {
 protected:
  TDiskObject* Volume(const std::u16string& prefix, int files) {
    dir_.Write("blank.img", std::string(4096, '\0'));
    auto& v = volumes_.emplace_back(std::make_unique<TDiskObject>(dir_.Path("blank.img"), u""));
    for (int i = 0; i < files; ++i) {
      TFileInfo* r = v->NewRecord();
      r->Name = v->MakeText(prefix + base::IntToStr(i) + (i % 2 ? u".txt" : u".dat"));
      r->Path = v->MakeText(u"/data/");
      r->Size = 1;
      v->Items.push_back(r);
    }
    return v.get();
  }

  TSearchRunner::Hooks Hooks() {
    return {[this](std::span<TFileInfo* const> records) {
              ++slices_;
              max_slice_ = std::max(max_slice_, records.size());
              for (TFileInfo* r : records) rows_.push_back(r);
            },
            [this] { ++finished_; }, [this] { ++sizes_; }};
  }

  static base::StringList Patterns(std::initializer_list<const char16_t*> patterns) {
    base::StringList list;
    for (auto* p : patterns) list.Add(p);
    return list;
  }

  // Runs the main thread's queue until `done` or `ms` milliseconds.
  template <class Pred>
  bool Pump(Pred done, int ms = 5000) {
    auto& d = base::Dispatcher::Main();
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      if (d.ProcessMessages() == 0) d.WaitForWork(5);
    }
    return true;
  }

  // Every row matches `pattern` (folded, as the filter compares).
  bool AllMatch(const char16_t* pattern) const {
    engine::PatternSet set;
    set.Add(pattern);
    for (TFileInfo* r : rows_)
      if (!set.Match(r->Name.View())) return false;
    return true;
  }

  test::TempDir dir_;
  std::vector<std::unique_ptr<TDiskObject>> volumes_;
  std::vector<TFileInfo*> rows_;
  int slices_ = 0;
  size_t max_slice_ = 0;
  int finished_ = 0;
  int sizes_ = 0;
};

TEST_F(SearchRunnerTest, FindsTheMatchesOfEveryVolumeAndFinishesOnce) {
  TSearchRunner runner(Hooks());
  std::vector<TDiskObject*> volumes = {Volume(u"a", 10), Volume(u"b", 7)};
  EXPECT_EQ(runner.Start(Patterns({u"*.txt*"}), volumes), 1u);
  EXPECT_TRUE(runner.Searching());
  ASSERT_TRUE(Pump([&] { return finished_ == 1; }));
  EXPECT_EQ(rows_.size(), 5u + 3u);
  EXPECT_TRUE(AllMatch(u"*.txt"));
  EXPECT_FALSE(runner.Searching());
  Pump([&] { return runner.ThreadCount() == 0; });
  EXPECT_EQ(finished_, 1);
}

// On a mounted volume a file the index holds as empty gets its size from the file system, kept
// in the record; a file that is gone gets -1; a folder is never looked up.
TEST_F(SearchRunnerTest, AnEmptyFileOnAMountedVolumeGetsItsSizeFromTheFileSystem) {
  dir_.Write("blank.img", std::string(4096, '\0'));
  dir_.Write("grown.txt", "12345");
  auto& v = volumes_.emplace_back(
      std::make_unique<TDiskObject>(dir_.Path("blank.img"), base::FromUtf8(dir_.Path().string())));
  const struct {
    const char16_t* name;
    bool folder;
    int64_t size;  // after the search
  } cases[] = {{u"grown.txt", false, 5}, {u"gone.txt", false, -1}, {u"folder.txt", true, 0}};
  for (const auto& c : cases) {
    TFileInfo* r = v->NewRecord();
    r->Name = v->MakeText(c.name);
    r->Path = v->MakeText(base::FromUtf8(dir_.Path().string()) + u"/");
    r->Directory = c.folder;
    v->Items.push_back(r);
  }
  TSearchRunner runner(Hooks());
  runner.Start(Patterns({u"*.txt"}), {v.get()});
  ASSERT_TRUE(Pump([&] { return finished_ == 1; }));
  ASSERT_EQ(rows_.size(), 3u);
  ASSERT_TRUE(Pump([&] { return runner.ThreadCount() == 0 && runner.LookupCount() == 0; }));
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(v->Items[i]->Size, cases[i].size) << base::ToUtf8(cases[i].name);
  EXPECT_EQ(sizes_, 1);
}

// The size lookups on a thread of their own, beside the main thread.
class SearchRunnerThreaded : public SearchRunnerTest {};

// Sizes are asked only once the rows are listed: a lookup that waits (a slow FUSE mount) holds
// up neither the rows nor the end of the search, and the list is told when the answers come.
TEST_F(SearchRunnerThreaded, RowsAreListedBeforeAnySizeIsAsked) {
  const std::u16string root = base::FromUtf8(dir_.Path().string());
  dir_.Write("blank.img", std::string(4096, '\0'));
  auto& v = volumes_.emplace_back(std::make_unique<TDiskObject>(dir_.Path("blank.img"), root));
  for (int i = 0; i < 3; ++i) {
    TFileInfo* r = v->NewRecord();
    r->Name = v->MakeText(u"f" + base::IntToStr(i) + u".txt");
    r->Path = v->MakeText(root + u"/");
    v->Items.push_back(r);
  }
  TSearchRunner runner(Hooks());
  base::Event release;
  std::atomic<int> asked{0};
  runner.SetSizeLookup([&](base::StringView) -> int64_t {
    ++asked;
    release.WaitFor(10000);
    return 8;
  });
  runner.Start(Patterns({u"*"}), {v.get()});
  const bool listed = Pump([&] { return finished_ == 1; });
  const int asked_when_listed = asked.load();
  release.Set();
  ASSERT_TRUE(listed);
  EXPECT_EQ(rows_.size(), 3u);
  EXPECT_LE(asked_when_listed, 1);  // the first may be waiting: none has been answered
  EXPECT_EQ(sizes_, 0);
  ASSERT_TRUE(Pump([&] { return runner.LookupCount() == 0; }));
  EXPECT_EQ(asked.load(), 3);
  for (TFileInfo* r : rows_) EXPECT_EQ(r->Size, 8);
  EXPECT_EQ(sizes_, 1);
}

TEST_F(SearchRunnerTest, NoVolumeFinishesWithNothingFound) {
  TSearchRunner runner(Hooks());
  runner.Start(Patterns({u"*"}), {});
  ASSERT_TRUE(Pump([&] { return finished_ == 1; }));
  EXPECT_TRUE(rows_.empty());
}

TEST_F(SearchRunnerTest, ABigBatchArrivesInSlices) {
  TSearchRunner runner(Hooks());
  runner.Start(Patterns({u"*"}), {Volume(u"f", 20'000)});
  ASSERT_TRUE(Pump([&] { return finished_ == 1; }));
  EXPECT_EQ(rows_.size(), 20'000u);
  EXPECT_GE(slices_, 5);
  EXPECT_LE(max_slice_, 4096u);
  EXPECT_EQ(std::set<TFileInfo*>(rows_.begin(), rows_.end()).size(), 20'000u);
}

// Each turn's slices are followed by one turn end, so the list is drawn once a turn; the last
// comes before the finish.
TEST_F(SearchRunnerTest, EveryTurnOfSlicesEndsBeforeTheSearchFinishes) {
  TSearchRunner runner(Hooks());
  int turn_ends = 0;
  size_t rows_at_last_end = 0;
  int finished_at_last_end = -1;
  bool all_counted = true;
  runner.OnTurnEnd = [&] {
    all_counted = all_counted && rows_.size() + runner.PendingRows() == 20'000u;
    ++turn_ends;
    rows_at_last_end = rows_.size();
    finished_at_last_end = finished_;
  };
  runner.Start(Patterns({u"*"}), {Volume(u"f", 20'000)});
  ASSERT_TRUE(Pump([&] { return finished_ == 1; }));
  EXPECT_GE(turn_ends, 1);
  EXPECT_LE(turn_ends, slices_ + 1);
  EXPECT_EQ(rows_at_last_end, 20'000u);
  EXPECT_EQ(finished_at_last_end, 0);
  EXPECT_TRUE(all_counted);  // what was handed over and what is still pending
  EXPECT_EQ(runner.PendingRows(), 0u);
}

// A search started while another runs: the first search's batches, whenever they come, are
// dropped; the list and the count hold the second search's matches only.
TEST_F(SearchRunnerTest, ANewSearchDropsTheBatchesOfTheOldOne) {
  std::vector<TDiskObject*> volumes = {Volume(u"a", 200'000), Volume(u"b", 50'000)};
  for (int round = 0; round < 3; ++round) {
    TSearchRunner runner(Hooks());
    uint64_t first = runner.Start(Patterns({u"*.dat"}), volumes);
    if (round == 1) Pump([&] { return !rows_.empty(); });  // some old rows are shown already
    if (round == 2) Pump([&] { return runner.ThreadCount() == 0; });  // all old batches queued
    rows_.clear();  // the window clears its list when a search starts
    finished_ = 0;  // the first search may have ended already
    uint64_t second = runner.Start(Patterns({u"b1*.txt*"}), volumes);
    EXPECT_EQ(second, first + 1);
    EXPECT_FALSE(runner.TakesBatch(first));
    EXPECT_TRUE(runner.TakesBatch(second));
    ASSERT_TRUE(Pump([&] { return finished_ == 1 && runner.ThreadCount() == 0; }));
    // b1, b1x and b1xxxx with an odd number: 1 + 5 + 50 + 500 + 5000 = 5556.
    EXPECT_EQ(rows_.size(), 5556u) << "round " << round;
    EXPECT_TRUE(AllMatch(u"b1*.txt"));
    EXPECT_EQ(finished_, 1);
  }
}

TEST_F(SearchRunnerTest, AVolumeStillIndexedIsSearchedOnceItsIndexIsBuilt) {
  TSearchRunner runner(Hooks());
  TDiskObject* ready = Volume(u"a", 10);
  TDiskObject* indexing = Volume(u"b", 0);
  runner.Start(Patterns({u"*.txt*"}), {ready, indexing}, {indexing});
  ASSERT_TRUE(Pump([&] { return rows_.size() == 5; }));
  Pump([&] { return finished_ > 0; }, 200);  // in vain: one thread still waits
  EXPECT_EQ(finished_, 0);
  // The scan fills the volume, then its thread ends.
  for (int i = 1; i < 4; i += 2) {
    TFileInfo* r = indexing->NewRecord();
    r->Name = indexing->MakeText(u"late" + base::IntToStr(i) + u".txt");
    indexing->Items.push_back(r);
  }
  runner.VolumeIndexed(indexing);
  ASSERT_TRUE(Pump([&] { return finished_ == 1; }));
  EXPECT_EQ(rows_.size(), 7u);
}

TEST_F(SearchRunnerTest, StoppingReleasesTheThreadsAndDeliversNothingMore) {
  std::vector<TDiskObject*> volumes = {Volume(u"a", 300'000)};
  auto runner = std::make_unique<TSearchRunner>(Hooks());
  runner->Start(Patterns({u"*"}), volumes);
  // Let the thread finish its pass and wait in its send, unanswered.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  runner->StopAll();
  ASSERT_TRUE(Pump([&] { return runner->ThreadCount() == 0; }));
  runner.reset();
  EXPECT_TRUE(rows_.empty());
  EXPECT_EQ(finished_, 0);
}

}  // namespace
}  // namespace vt::app
