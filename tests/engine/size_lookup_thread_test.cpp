// The sizes a search asks of the file system: which files a pass notes, and how the answers
// are kept.
#include "engine/size_lookup_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "base/sync.h"
#include "engine/filter_thread.h"
#include "engine/support/fake_volume.h"
#include "engine/support/temp_dir.h"
#include "platform/watch/scripted_source.h"

namespace vt::engine {
namespace {

using test::AddRecord;
using test::Counted;
using test::RunUntil;

// One pass for `pattern`, as the window's search makes it: the files it notes to ask.
TSizeAsks Notes(TDiskObject& disk, const char16_t* pattern) {
  base::Dispatcher d;
  base::StringList patterns;
  patterns.Add(pattern);
  TFilterThread pass(&disk, nullptr, d);
  pass.SetPatterns(&patterns);
  pass.SetAskSizes(true);
  base::LockGuard hold(disk.Mutex());
  pass.FilterItems();
  return pass.TakeSizeAsks();
}

std::vector<std::u16string> Names(const TSizeAsks& asks) {
  std::vector<std::u16string> out;
  for (const TFileInfo* r : asks.records) out.emplace_back(r->Name.View());
  return out;
}

// A volume mounted at a folder of the test's own, its files made there and in the index by hand.
class SizeLookupTest : public ::testing::Test {
 protected:
  SizeLookupTest() : root_(base::FromUtf8(dir_.Path().string())), disk_(test::FakeVolume(root_)) {}

  TFileInfo* File(const std::string& name, const std::string& bytes, int64_t indexed_size = 0) {
    std::ofstream(dir_.File(name), std::ios::binary) << bytes;
    return AddRecord(*disk_, root_ + u"/", base::FromUtf8(name), false, indexed_size);
  }
  // Followed, as a listed volume with a mount point is.
  void Follow() {
    disk_->StartWatching(script_->Factory());
    ASSERT_TRUE(disk_->Watcher()->WaitUntilWatching(10000));
  }
  // Asks for `asks`' sizes on this thread, through the file system, counting the questions.
  void Ask(TSizeAsks asks) {
    TSizeLookupThread lookup(std::move(asks), [this](base::StringView path) {
      asked_.emplace_back(path.substr(root_.size() + 1));
      return GetFileSize(path);
    });
    lookup.LookUpSizes();
  }
  static int64_t GetFileSize(base::StringView path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(base::ToUtf8(path), ec);
    return ec ? -1 : int64_t(size);
  }

  test::TempDir dir_;
  std::u16string root_;
  std::unique_ptr<TDiskObject> disk_;
  std::shared_ptr<watch::ChangeScript> script_ = watch::ChangeScript::Make();
  std::vector<std::u16string> asked_;
};

// The lookups on a thread of their own, beside the main thread and the changes.
class SizeLookupThreaded : public SizeLookupTest {};

// What each pass notes: files the index holds as empty, never folders or sized files, and none
// of a volume without a mount point, whose records name no host path.
TEST_F(SizeLookupTest, APassNotesTheEmptyFilesOfAMountedVolume) {
  File("empty.txt", "");
  File("grown.txt", "12345");
  File("sized.txt", "1234567", 7);
  AddRecord(*disk_, root_ + u"/folder.txt", u"folder.txt", true);
  File("other.doc", "");
  EXPECT_EQ(Names(Notes(*disk_, u"*.txt")),
            (std::vector<std::u16string>{u"empty.txt", u"grown.txt"}));
  auto unmounted = test::FakeVolume(u"");
  AddRecord(*unmounted, u"sdb1:/", u"empty.txt", false, 0);
  EXPECT_TRUE(Notes(*unmounted, u"*").records.empty());
}

// On a followed volume a file is asked once: the answer stays with the record, and after that
// its size comes from the changes that reach it, as the watcher reads it at each.
TEST_F(SizeLookupTest, AFollowedVolumeAsksAFileOnceAndThenTakesTheChangesSize) {
  Follow();
  File("empty.txt", "");
  TFileInfo* grown = File("grown.txt", "12345");
  TFileInfo* gone = AddRecord(*disk_, root_ + u"/", u"gone.txt", false, 0);
  Ask(Notes(*disk_, u"*"));
  EXPECT_EQ(asked_, (std::vector<std::u16string>{u"empty.txt", u"grown.txt", u"gone.txt"}));
  EXPECT_EQ(grown->Size, 5);
  EXPECT_EQ(gone->Size, -1);
  EXPECT_TRUE(Notes(*disk_, u"*").records.empty());

  std::ofstream(dir_.File("empty.txt"), std::ios::app) << "abc";
  disk_->OnDirChange(nullptr, kDirModified, root_ + u"/empty.txt", u"");
  std::ofstream(dir_.File("new.txt"));
  disk_->OnDirChange(nullptr, kDirAdded, root_ + u"/new.txt", u"");
  EXPECT_TRUE(Notes(*disk_, u"*").records.empty());
  EXPECT_EQ(disk_->Items[0]->Size, 3);
}

// Without a watch nothing tells of a write: a file the index holds as empty is asked again at
// every search.
TEST_F(SizeLookupTest, AVolumeNotFollowedAsksAtEverySearch) {
  File("empty.txt", "");
  for (int search = 0; search < 2; ++search) Ask(Notes(*disk_, u"*"));
  EXPECT_EQ(asked_, (std::vector<std::u16string>{u"empty.txt", u"empty.txt"}));
}

// A lookup that throws gives no answer: the record keeps its size and the next search asks it
// again.
TEST_F(SizeLookupTest, ALookupThatFailsLeavesTheRecordToTheNextSearch) {
  Follow();
  TFileInfo* r = File("empty.txt", "12");
  TSizeLookupThread lookup(Notes(*disk_, u"*"), [](base::StringView) -> int64_t {
    throw std::runtime_error("no answer");
  });
  lookup.LookUpSizes();
  EXPECT_EQ(r->Size, 0);
  EXPECT_EQ(Names(Notes(*disk_, u"*")), std::vector<std::u16string>{u"empty.txt"});
}

// The lookups hold no volume lock while they wait for the file system, and a change that
// reaches a record while it is asked was read later: its size stands.
TEST_F(SizeLookupThreaded, AChangeMeanwhileIsNeitherHeldUpNorOverwritten) {
  Follow();
  TFileInfo* r = File("a.txt", "");
  base::Dispatcher d;
  std::atomic<int> deleted{0};
  base::Event asking, release;
  auto* lookup = new Counted<TSizeLookupThread>(
      deleted, Notes(*disk_, u"*"),
      [&](base::StringView) -> int64_t {
        asking.Set();
        release.WaitFor(10000);
        return 99;  // what the file held before
      },
      d);
  lookup->Start();
  ASSERT_EQ(asking.WaitFor(10000), base::WaitResult::Signaled);
  ASSERT_TRUE(disk_->Mutex().TryEnter());
  disk_->Mutex().Leave();
  std::ofstream(dir_.File("a.txt"), std::ios::app) << "abc";
  disk_->OnDirChange(nullptr, kDirModified, root_ + u"/a.txt", u"");
  release.Set();
  ASSERT_TRUE(RunUntil(d, [&] { return deleted.load() == 1; }));
  EXPECT_EQ(r->Size, 3);
}

// Terminated ends the lookups at the next file; the answers had so far are kept, and the window
// is told once of the sizes found.
TEST_F(SizeLookupThreaded, TerminatedStopsAtTheNextFileAndKeepsTheAnswers) {
  for (int i = 0; i < 10; ++i) File("f" + std::to_string(i) + ".txt", "");
  base::Dispatcher d;
  std::atomic<int> deleted{0};
  int asked = 0, told = 0;
  TSizeLookupThread* lookup = nullptr;
  lookup = new Counted<TSizeLookupThread>(
      deleted, Notes(*disk_, u"*"),
      [&](base::StringView) -> int64_t {
        if (++asked == 3) lookup->Terminate();
        return 5;
      },
      d);
  lookup->SetOnSizesFound([&] { ++told; });
  lookup->Start();
  ASSERT_TRUE(RunUntil(d, [&] { return deleted.load() == 1; }));
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(told, 1);
  for (size_t i = 0; i < disk_->Items.size(); ++i)
    EXPECT_EQ(disk_->Items[i]->Size, i < 3 ? 5 : 0) << i;
}

// A volume whose index was put aside meanwhile (its device gone) may have its records freed by
// the window's next search: the lookups touch none of them again.
TEST_F(SizeLookupThreaded, AnIndexReplacedMeanwhileIsLeftAlone) {
  dir_.Write("blank.img", std::string(4096, '\0'));
  TDiskObject disk(dir_.Path("blank.img"), root_);
  ASSERT_TRUE(disk.Opened());
  for (int i = 0; i < 300; ++i) AddRecord(disk, root_ + u"/", u"f" + base::IntToStr(i), false);
  TSizeAsks asks = Notes(disk, u"*");
  base::Dispatcher d;
  std::atomic<int> deleted{0};
  std::atomic<int> asked{0};
  base::Event asking, release;
  auto* lookup = new Counted<TSizeLookupThread>(
      deleted, asks,
      [&](base::StringView) -> int64_t {
        if (asked++ == 0) {
          asking.Set();
          release.WaitFor(10000);
        }
        return 5;
      },
      d);
  lookup->Start();
  ASSERT_EQ(asking.WaitFor(10000), base::WaitResult::Signaled);
  std::filesystem::remove(dir_.File("blank.img"));
  ASSERT_TRUE(disk.CheckGone());
  release.Set();
  ASSERT_TRUE(RunUntil(d, [&] { return deleted.load() == 1; }));
  EXPECT_LT(asked.load(), 300);
  for (const TFileInfo* r : asks.records) EXPECT_EQ(r->Size, 0);
}

}  // namespace
}  // namespace vt::engine
