// The volume object's change handler and the watcher feeding it.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/disk_object.h"
#include "engine/filter_thread.h"
#include "engine/size_lookup_thread.h"
#include "engine/support/fake_volume.h"
#include "engine/support/fat_images.h"
#include "engine/support/fat_scan.h"
#include "engine/support/ntfs_image.h"
#include "engine/support/temp_dir.h"
#include "platform/watch/scripted_source.h"

namespace vt::engine {
namespace {

using test::AddRecord;
using test::Counted;
using test::FakeVolume;
using test::FullPath;

// Every record of Items as "full path" with a trailing "/" for folders, sorted.
std::set<std::u16string> Index(TDiskObject& disk) {
  base::LockGuard g(disk.Mutex());
  disk.SettleChanges();
  std::set<std::u16string> out;
  for (const TFileInfo* r : disk.Items) out.insert(FullPath(*r) + (r->Directory ? u"/" : u""));
  return out;
}

class OnDirChangeTest : public ::testing::Test {
 protected:
  OnDirChangeTest() : root_(base::FromUtf8(dir_.Path().string())), disk_(FakeVolume(root_)) {}

  std::u16string P(const std::u16string& rel) { return root_ + u"/" + rel; }
  void Change(uint8_t action, const std::u16string& rel, const std::u16string& new_rel = u"") {
    disk_->OnDirChange(nullptr, action, rel.empty() ? u"" : P(rel),
                       new_rel.empty() ? u"" : P(new_rel));
  }
  TFileInfo* Folder(const std::u16string& rel) {
    return AddRecord(*disk_, P(rel), Name(rel), true);
  }
  TFileInfo* File(const std::u16string& rel) {
    size_t slash = rel.find_last_of(u'/');
    std::u16string folder = slash == std::u16string::npos ? u"" : rel.substr(0, slash + 1);
    return AddRecord(*disk_, P(folder), Name(rel), false);
  }
  static std::u16string Name(const std::u16string& rel) {
    return rel.substr(rel.find_last_of(u'/') + 1);
  }
  std::set<std::u16string> Rel() {
    std::set<std::u16string> out;
    for (const auto& p : Index(*disk_)) out.insert(p.substr(root_.size() + 1));
    return out;
  }

  test::TempDir dir_;
  std::u16string root_;
  std::unique_ptr<TDiskObject> disk_;
};

TEST_F(OnDirChangeTest, AddedFileAndFolderTakeTheirKindFromTheFileSystem) {
  std::filesystem::create_directories(dir_.Path() / "a" / "b");
  std::ofstream(dir_.Path() / "a" / "new.txt") << "x";
  Change(kDirAdded, u"a/new.txt");
  Change(kDirAdded, u"a/b");
  ASSERT_EQ(disk_->Items.size(), 2u);
  EXPECT_EQ(disk_->Items[0]->Name, u"new.txt");
  EXPECT_EQ(disk_->Items[0]->Path, P(u"a/"));
  EXPECT_FALSE(disk_->Items[0]->Directory);
  EXPECT_EQ(disk_->Items[1]->Name, u"b");
  EXPECT_EQ(disk_->Items[1]->Path, P(u"a/b"));
  EXPECT_TRUE(disk_->Items[1]->Directory);
  Change(kDirRemoved, u"a/new.txt");
  EXPECT_EQ(Rel(), (std::set<std::u16string>{u"a/b/"}));
}

TEST_F(OnDirChangeTest, RemovalTakesTheSubtreeButNotSiblingsSharingThePrefix) {
  Folder(u"a");
  Folder(u"a/b");
  File(u"a/b/x.txt");
  Folder(u"a/b/c");
  File(u"a/b/c/y.txt");
  Folder(u"a/bc");
  File(u"a/bc/z.txt");
  File(u"a/b.txt");
  TFileInfo* x = disk_->Items[2];
  Change(kDirRemoved, u"a/b");
  EXPECT_EQ(Rel(), (std::set<std::u16string>{u"a/", u"a/bc/", u"a/bc/z.txt", u"a/b.txt"}));
  // Taken out, not freed: a result list may still show it.
  EXPECT_EQ(x->Name, u"x.txt");
}

TEST_F(OnDirChangeTest, RenameRewritesTheSubtreeOnce) {
  Folder(u"Photos");
  File(u"Photos/p.jpg");
  Folder(u"Photos/2019");
  File(u"Photos/2019/q.jpg");
  Folder(u"Photos2");
  File(u"Photos2/r.jpg");
  Change(kDirRenamed, u"Photos", u"Photos 2019");
  EXPECT_EQ(Rel(),
            (std::set<std::u16string>{u"Photos 2019/", u"Photos 2019/p.jpg", u"Photos 2019/2019/",
                                      u"Photos 2019/2019/q.jpg", u"Photos2/", u"Photos2/r.jpg"}));
  EXPECT_EQ(disk_->Items[0]->Name, u"Photos 2019");
  Change(kDirRenamed, u"Photos 2019/p.jpg", u"Photos 2019/2019/p2.jpg");
  EXPECT_EQ(disk_->Items[1]->Name, u"p2.jpg");
  EXPECT_EQ(disk_->Items[1]->Path, P(u"Photos 2019/2019/"));
}

TEST_F(OnDirChangeTest, ChangesThatFindNothingChangeNothing) {
  Folder(u"a");
  File(u"a/x.txt");
  const std::set<std::u16string> before = Rel();
  Change(kDirModified, u"a/x.txt");
  Change(kDirRemoved, u"A/X.TXT");  // names compare exactly
  Change(kDirRemoved, u"a/missing");
  Change(kDirRenamed, u"a/missing", u"a/found");
  Change(kDirRenamed, u"", u"a/y.txt");  // a rename whose old half was lost
  Change(kDirRemoved, u"");
  EXPECT_EQ(Rel(), before);
}

TEST_F(OnDirChangeTest, EntriesCarryTheSizeTheFileSystemGivesAsTheyChange) {
  std::ofstream(dir_.Path() / "a.txt") << "abc";
  Change(kDirAdded, u"a.txt");
  ASSERT_EQ(disk_->Items.size(), 1u);
  EXPECT_EQ(disk_->Items[0]->Size, 3);
  std::ofstream(dir_.Path() / "a.txt", std::ios::app) << "defg";
  Change(kDirModified, u"a.txt");
  EXPECT_EQ(disk_->Items[0]->Size, 7);
}

// Files added to a folder share its path text, as a scan's do, also while writers add to several
// folders at once.
TEST_F(OnDirChangeTest, FilesAddedToAFolderShareItsPath) {
  for (const char* folder : {"a", "b"}) {
    std::filesystem::create_directory(dir_.Path() / folder);
    for (int i = 0; i < 3; ++i) std::ofstream(dir_.Path() / folder / std::to_string(i)) << i;
  }
  for (int i = 0; i < 3; ++i) {
    Change(kDirAdded, u"a/" + base::IntToStr(i));
    Change(kDirAdded, u"b/" + base::IntToStr(i));
  }
  ASSERT_EQ(disk_->Items.size(), 6u);
  for (size_t i = 2; i < 6; ++i) {
    EXPECT_EQ(disk_->Items[i]->Path, disk_->Items[i % 2]->Path);
    EXPECT_TRUE(disk_->Items[i]->Path.SameStorage(disk_->Items[i % 2]->Path)) << i;
  }
}

// A record made from a change shows the file's date, not a zero one; a rename shows the dates the
// file system gives the new name but keeps the record's creation time, a write changes the date
// modified.
TEST_F(OnDirChangeTest, EntriesCarryTheTimesTheFileSystemGives) {
  namespace fs = std::filesystem;
  const fs::path file = dir_.Path() / "dated.txt";
  std::ofstream(file) << "abc";
  const auto written = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  fs::last_write_time(file, written);
  struct stat st {};
  ASSERT_EQ(::lstat(file.c_str(), &st), 0);
  const FileTime mtime = base::TimespecToFileTime(st.st_mtim);
  Change(kDirAdded, u"dated.txt");
  ASSERT_EQ(disk_->Items.size(), 1u);
  TFileInfo* r = disk_->Items[0];
  EXPECT_EQ(r->Changed, mtime);
  EXPECT_EQ(r->Accessed, base::TimespecToFileTime(st.st_atim));
  EXPECT_NE(r->Created, 0u);
  EXPECT_LE(r->Created, mtime);
  const fs::path moved = dir_.Path() / "moved.txt";
  const FileTime created = r->Created;
  fs::rename(file, moved);
  fs::last_write_time(moved, written + std::chrono::hours(24));
  ASSERT_EQ(::lstat(moved.c_str(), &st), 0);
  const FileTime moved_mtime = base::TimespecToFileTime(st.st_mtim);
  Change(kDirRenamed, u"dated.txt", u"moved.txt");
  EXPECT_EQ(r->Name, u"moved.txt");
  EXPECT_EQ(r->Changed, moved_mtime);
  EXPECT_EQ(r->Created, created);
  fs::last_write_time(moved, fs::file_time_type::clock::now());
  Change(kDirModified, u"moved.txt");
  EXPECT_GT(r->Changed, moved_mtime);
}

// A folder read again, as after a change under a name no path gives: what went leaves, what came
// comes in with all it holds, what stayed keeps its record, and an entry without a name is left out
// rather than given a near one.
TEST_F(OnDirChangeTest, AFolderReadAgainTakesWhatItHoldsNow) {
  namespace fs = std::filesystem;
  fs::create_directories(dir_.Path() / "a" / "new" / "deep");
  std::ofstream(dir_.Path() / "a" / "x.txt") << "x";
  std::ofstream(dir_.Path() / "a" / "new" / "deep" / "y.txt") << "y";
  std::ofstream(dir_.Path() / "a" / "no name \xFF") << "?";
  Folder(u"a");
  TFileInfo* x = File(u"a/x.txt");
  File(u"a/gone.txt");
  Folder(u"a/old");
  File(u"a/old/z.txt");
  File(u"b.txt");
  Change(kDirFolderChanged, u"a");
  EXPECT_EQ(Rel(), (std::set<std::u16string>{u"a/", u"a/x.txt", u"a/new/", u"a/new/deep/",
                                             u"a/new/deep/y.txt", u"b.txt"}));
  EXPECT_EQ(disk_->Items[1], x);
}

// After a new read of the volume, the changes queued meanwhile are applied to what it found:
// each must leave the entry once, as the file system has it.
TEST_F(OnDirChangeTest, ChangesAppliedAgainLeaveEachEntryOnce) {
  std::filesystem::create_directory(dir_.Path() / "a");
  std::ofstream(dir_.Path() / "a" / "x.txt") << "x";
  std::ofstream(dir_.Path() / "a" / "moved.txt") << "m";
  Folder(u"a");
  File(u"a/x.txt");
  File(u"a/moved.txt");
  Change(kDirAdded, u"a");
  Change(kDirAdded, u"a/x.txt");
  Change(kDirRenamed, u"a/old.txt", u"a/moved.txt");  // the new read saw the new name already
  Change(kDirRenamed, u"", u"a/moved.txt");           // a rename whose old half was lost
  EXPECT_EQ(disk_->Items.size(), 3u);
  EXPECT_EQ(Rel(), (std::set<std::u16string>{u"a/", u"a/x.txt", u"a/moved.txt"}));
  std::ofstream(dir_.Path() / "a" / "new.txt") << "n";
  Change(kDirRenamed, u"a/unknown.txt", u"a/new.txt");
  EXPECT_EQ(Rel(), (std::set<std::u16string>{u"a/", u"a/x.txt", u"a/moved.txt", u"a/new.txt"}));
}

// A file whose folder was renamed before the file's creation was applied is not there under
// its path then; the rename that follows shows it a file.
TEST_F(OnDirChangeTest, AnEntryAddedAfterItsFolderMovedOnTakesItsKindFromTheRename) {
  std::filesystem::create_directory(dir_.Path() / "y");
  std::ofstream(dir_.Path() / "y" / "f") << "abc";
  Folder(u"x");
  Change(kDirAdded, u"x/f");
  Change(kDirRenamed, u"x", u"y");
  EXPECT_EQ(Rel(), (std::set<std::u16string>{u"y/", u"y/f"}));
  Change(kDirRemoved, u"y/f");
  EXPECT_EQ(Rel(), (std::set<std::u16string>{u"y/"}));
}

// Lost changes make the volume be read again; the records of the old index stay readable for
// the rows that show them, until the window says none is shown.
TEST(DiskWatchRescan, LostChangesReplaceTheIndexWithANewReadOfTheVolume) {
  ASSERT_FALSE(test::FatFixtureDir().empty());
  const std::u16string drive = u"/media/usb";
  auto disk = test::ScanImage(test::FatFixtureDir() + "/tree32.img", drive);
  const std::map<std::string, int> scanned = test::Contents(*disk, drive);
  ASSERT_FALSE(scanned.empty());
  TFileInfo* shown = disk->Items.back();
  const std::u16string shown_name(shown->Name.View());
  AddRecord(*disk, drive + u"/", u"never-there.txt", false);
  const size_t one_index = disk->StorageBytes();
  disk->OnDirChange(nullptr, kDirLost, u"", u"");
  EXPECT_EQ(test::Contents(*disk, drive), scanned);
  EXPECT_EQ(disk->RescanCount(), 1u);
  EXPECT_EQ(std::u16string(shown->Name.View()), shown_name);
  EXPECT_TRUE(std::find(disk->Items.begin(), disk->Items.end(), shown) == disk->Items.end());
  // Two indexes are held until the replaced one is dropped; a second loss does not add a third
  // once it is.
  EXPECT_GT(disk->StorageBytes(), one_index);
  disk->DropRetired();
  const size_t after_drop = disk->StorageBytes();
  EXPECT_LT(after_drop, one_index + one_index / 4);
  disk->OnDirChange(nullptr, kDirLost, u"", u"");
  disk->DropRetired();
  EXPECT_EQ(disk->StorageBytes(), after_drop);
  EXPECT_EQ(test::Contents(*disk, drive), scanned);
}

// The watcher thread applies a stream of scripted reads while filter passes run on the same
// volume; each pass sees a consistent Items.
TEST(DiskWatchThreaded, ChangesAndFilterPassesOnOneVolume) {
  base::Dispatcher d;
  test::TempDir dir;
  const std::u16string root = base::FromUtf8(dir.Path().string());
  auto disk = FakeVolume(root);
  auto script = watch::ChangeScript::Make();
  disk->StartWatching(script->Factory());
  ASSERT_TRUE(disk->Watcher()->WaitUntilWatching(10000));
  EXPECT_EQ(script->Root(), dir.Path().string());
  EXPECT_TRUE(script->Subtree());
  EXPECT_EQ(script->Filter(), 0x43u);
  constexpr int kRounds = 50;
  std::thread changes([&] {
    for (int i = 0; i < kRounds; ++i) {
      std::u16string n = base::IntToStr(i);
      // The handler asks the file system whether an added entry is a folder.
      std::filesystem::create_directories(dir.Path() / ("dir" + std::to_string(i)));
      std::ofstream(dir.Path() / ("dir" + std::to_string(i)) / "f.txt") << "x";
      script->PushRead({{watch::kAdded, u"dir" + n},
                        {watch::kAdded, u"dir" + n + u"/f.txt"},
                        {watch::kRenamedOldName, u"dir" + n},
                        {watch::kRenamedNewName, u"moved" + n}});
      if (i % 2) script->PushRead({{watch::kRemoved, u"moved" + n}});
    }
  });
  base::StringList patterns;
  patterns.Add(u"*.txt");
  test::TestWindow window;
  std::atomic<int> deleted{0}, lookups_ended{0};
  int lookups = 0;
  for (int pass = 0; pass < 20; ++pass) {
    auto* t = new Counted<TFilterThread>(deleted, disk.get(), &window, d);
    t->SetPatterns(&patterns);
    // Each pass's sizes are asked while the changes and the next passes go on.
    t->SetAskSizes(true);
    t->SetOnTerminate([&, t](base::TThread*) {
      ++lookups;
      (new Counted<TSizeLookupThread>(
           lookups_ended, t->TakeSizeAsks(), [](base::StringView) -> int64_t { return 1; }, d))
          ->Start();
    });
    t->Start();
  }
  ASSERT_TRUE(test::RunUntil(d, [&] { return deleted.load() == 20; }));
  ASSERT_TRUE(test::RunUntil(d, [&] { return lookups_ended.load() == lookups; }));
  ASSERT_EQ(window.Lists(), 20u);
  for (const auto& list : window.lists) {
    for (const TFileInfo* r : *list) EXPECT_EQ(r->Name, u"f.txt");
  }
  changes.join();
  ASSERT_TRUE(script->WaitUntilDrained(10000));
  // Drained means read; the watcher applies what it read on a thread of its own.
  const std::u16string last = root + u"/moved" + base::IntToStr(kRounds - 2) + u"/f.txt";
  std::set<std::u16string> index;
  test::RunUntil(d, [&] {
    index = Index(*disk);
    return index.size() == size_t(kRounds) && index.count(last);
  });
  EXPECT_EQ(index.size(), size_t(kRounds));  // the even rounds, two records each
  EXPECT_TRUE(index.count(root + u"/moved0/f.txt"));
  EXPECT_FALSE(index.count(root + u"/moved1/"));
  disk.reset();  // stops and joins the watcher first
  EXPECT_TRUE(script->WaitUntilClosed(0));
}

// A download finished as x.part and then named x: the write and the rename come in one read, and
// by the time the write is applied its name is gone. The record renamed is given what the file
// system says of the new name, on a scanned NTFS volume and on a FAT one alike.
TEST(DiskWatchThreaded, AFileWrittenAndRenamedInOneReadTakesWhatItsNewNameHolds) {
  test::TempDir dir;
  const std::string ntfs = dir.File("ntfs.img"), fat = dir.File("fat.img");
  ASSERT_TRUE(test::MakeNtfsImage(ntfs, 8));
  ASSERT_TRUE(test::FillImage(ntfs, "file\t/x.part\t3\n"));
  ASSERT_TRUE(test::Run("cd '" + dir.Path().string() + "' && truncate -s 4M fat.img && " +
                        "mkfs.fat -F 12 fat.img >/dev/null && printf abc >part && "
                        "MTOOLS_SKIP_CHECK=1 mcopy -i fat.img part ::/x.part"));
  for (const std::string& image : {ntfs, fat}) {
    // The mounted volume, as far as the change handler asks it.
    const std::filesystem::path mount = dir.Path() / "m";
    std::filesystem::remove_all(mount);
    std::filesystem::create_directory(mount);
    std::ofstream(mount / "x.part") << "abc";
    const std::u16string drive = base::FromUtf8(mount.string());
    auto disk = test::ScanImage(image, drive);
    const TFileInfo* part = test::FindRecord(*disk, drive, "x.part");
    ASSERT_TRUE(part) << image;
    ASSERT_EQ(part->Size, 3) << image;
    auto script = watch::ChangeScript::Make();
    disk->StartWatching(script->Factory());
    ASSERT_TRUE(disk->Watcher()->WaitUntilWatching(10000));
    std::ofstream(mount / "x.part", std::ios::app) << "defghij";
    std::filesystem::rename(mount / "x.part", mount / "x");
    struct stat st {};
    ASSERT_EQ(::lstat((mount / "x").c_str(), &st), 0);
    script->PushRead({{watch::kModified, u"x.part"},
                      {watch::kRenamedOldName, u"x.part"},
                      {watch::kRenamedNewName, u"x"}});
    ASSERT_TRUE(script->WaitUntilDrained(10000));
    bool renamed = false;
    for (int tries = 0; tries < 5000 && !renamed; ++tries) {
      {
        base::LockGuard g(disk->Mutex());
        renamed = part->Name == u"x";
      }
      if (!renamed) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(renamed) << image;
    base::LockGuard g(disk->Mutex());
    EXPECT_EQ(part->Size, 10) << image;
    EXPECT_EQ(part->Changed, base::TimespecToFileTime(st.st_mtim)) << image;
  }
}

}  // namespace
}  // namespace vt::engine

namespace vt::engine {
namespace {

// Waits until the index, relative to `root`, reads `expected`.
bool IndexBecomes(TDiskObject& disk, const std::u16string& root,
                  const std::set<std::u16string>& expected, std::set<std::u16string>* last) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    last->clear();
    for (const auto& p : Index(disk)) last->insert(p.substr(root.size() + 1));
    if (*last == expected) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::string Show(const std::set<std::u16string>& s) {
  std::string out;
  for (const auto& p : s) out += base::ToUtf8(p) + " ";
  return out;
}

// Creates, moves and deletes files and folders below `top` and checks Items after each step.
// With `outside`, a folder there is moved in and out of the tree as well.
void FollowChanges(const std::filesystem::path& top, const std::filesystem::path* outside) {
  namespace fs = std::filesystem;
  const std::u16string root = base::FromUtf8(top.string());
  auto disk = FakeVolume(root);
  disk->StartWatching();
  ASSERT_TRUE(disk->Watcher()->WaitUntilWatching(10000));
  std::set<std::u16string> last;
  auto expect = [&](std::set<std::u16string> want, const char* step) {
    EXPECT_TRUE(IndexBecomes(*disk, root, want, &last)) << step << ": " << Show(last);
  };

  fs::create_directory(top / "a");
  expect({u"a/"}, "folder created");
  std::ofstream(top / "a" / "x.txt") << "x";
  expect({u"a/", u"a/x.txt"}, "file created");
  fs::create_directories(top / "a" / "b" / "c");
  std::ofstream(top / "a" / "b" / "c" / "deep.txt") << "deep";
  expect({u"a/", u"a/x.txt", u"a/b/", u"a/b/c/", u"a/b/c/deep.txt"}, "nested at once");
  fs::rename(top / "a" / "x.txt", top / "a" / "b" / "y.txt");
  expect({u"a/", u"a/b/", u"a/b/y.txt", u"a/b/c/", u"a/b/c/deep.txt"}, "file moved");
  TFileInfo* deep = nullptr;
  {
    base::LockGuard g(disk->Mutex());
    for (TFileInfo* r : disk->Items)
      if (r->Name == u"deep.txt") deep = r;
  }
  ASSERT_NE(deep, nullptr);
  fs::rename(top / "a" / "b", top / "a" / "bc");
  expect({u"a/", u"a/bc/", u"a/bc/y.txt", u"a/bc/c/", u"a/bc/c/deep.txt"}, "folder renamed");
  fs::create_directory(top / "a" / "b");
  std::ofstream(top / "a" / "b" / "z.txt") << "z";
  expect({u"a/", u"a/b/", u"a/b/z.txt", u"a/bc/", u"a/bc/y.txt", u"a/bc/c/", u"a/bc/c/deep.txt"},
         "name reused");
  fs::remove(top / "a" / "bc" / "y.txt");
  fs::remove_all(top / "a" / "bc");
  expect({u"a/", u"a/b/", u"a/b/z.txt"}, "folder deleted");
  // The record taken out is still there to read.
  EXPECT_EQ(deep->Name, u"deep.txt");
  EXPECT_EQ(deep->Path, root + u"/a/bc/c/");
  if (!outside) return;
  // A folder moved in from outside the tree arrives with what is inside it.
  fs::create_directories(*outside / "in" / "sub");
  std::ofstream(*outside / "in" / "sub" / "w.txt") << "w";
  fs::rename(*outside / "in", top / "in");
  expect({u"a/", u"a/b/", u"a/b/z.txt", u"in/", u"in/sub/", u"in/sub/w.txt"}, "moved in");
  fs::rename(top / "in", *outside / "in");
  expect({u"a/", u"a/b/", u"a/b/z.txt"}, "moved out");
  // What went out is no longer watched.
  std::ofstream(*outside / "in" / "late.txt") << "late";
  fs::create_directory(top / "last");
  expect({u"a/", u"a/b/", u"a/b/z.txt", u"last/"}, "after moving out");
}

// A folder inside a file system: one inotify watch per folder.
TEST(DiskWatchThreaded, FollowsChangesInARealFolder) {
  test::TempDir dir, outside;
  FollowChanges(dir.Path(), &outside.Path());
}

// A file system of its own, as a mounted volume is: watched whole where the kernel allows.
TEST(DiskWatchThreaded, FollowsChangesOnAMountedFileSystem) {
  test::TempDir dir;
  if (::mount("vt-engine", dir.Path().c_str(), "tmpfs", 0, "size=4m") != 0)
    GTEST_SKIP() << "cannot mount a file system here";
  FollowChanges(dir.Path(), nullptr);
  ::umount2(dir.Path().c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace vt::engine

namespace vt::engine {
namespace {

// The same burst made again and again: the index ends each one with what the folder holds, and
// the records and texts that the changes left behind are given back once the window has dropped
// the replaced indexes, so the storage stays where it was after the first bursts.
TEST(DiskWatchThreaded, RepeatedBurstsLeaveTheStorageBounded) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  const std::u16string root = base::FromUtf8(dir.Path().string());
  auto disk = FakeVolume(root);
  auto script = watch::ChangeScript::Make();
  disk->StartWatching(script->Factory());
  ASSERT_TRUE(disk->Watcher()->WaitUntilWatching(10000));
  constexpr int kFiles = 3000, kBursts = 12, kPerRead = 400;
  std::vector<watch::ScriptEntry> read;
  auto push = [&](watch::ScriptEntry e, bool pair = false) {
    read.push_back(std::move(e));
    if (read.size() >= kPerRead && !pair) {
      script->PushRead(read);
      read.clear();
    }
  };
  auto name = [](const char* stem, int i) { return stem + std::to_string(i) + ".txt"; };
  std::vector<size_t> storage;
  for (int burst = 0; burst < kBursts; ++burst) {
    const fs::path top = dir.Path() / "b";
    if (burst > 0) {
      fs::remove_all(top);
      push({watch::kRemoved, u"b"});
    }
    fs::create_directory(top);
    push({watch::kAdded, u"b"});
    for (int i = 0; i < kFiles; ++i) {
      std::ofstream(top / name("f", i)) << i;
      push({watch::kAdded, u"b/" + base::FromUtf8(name("f", i))});
    }
    for (int i = 0; i < kFiles; i += 2) {
      fs::rename(top / name("f", i), top / name("renamed", i));
      push({watch::kRenamedOldName, u"b/" + base::FromUtf8(name("f", i))}, true);
      push({watch::kRenamedNewName, u"b/" + base::FromUtf8(name("renamed", i))});
    }
    script->PushRead(read);
    read.clear();
    ASSERT_TRUE(script->WaitUntilDrained(30000));
    const std::u16string last = root + u"/b/" + base::FromUtf8(name("renamed", kFiles - 2));
    std::set<std::u16string> index;
    for (int tries = 0; tries < 10000; ++tries) {
      index = Index(*disk);
      if (index.size() == size_t(kFiles) + 1 && index.count(last)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(index.size(), size_t(kFiles) + 1) << "burst " << burst;
    ASSERT_TRUE(index.count(last)) << "burst " << burst;
    // As the window does when the next search starts.
    disk->DropRetired();
    storage.push_back(disk->StorageBytes());
  }
  EXPECT_LE(storage.back(), storage[1] + storage[1] / 2)
      << "after the second burst " << storage[1] << " bytes, after the last " << storage.back();
}

}  // namespace
}  // namespace vt::engine

namespace vt::engine {
namespace {

// What a record says, texts and every other byte of it, to compare a record with its copy.
struct RecordImage {
  std::u16string name, path;
  std::vector<uint8_t> rest;
  bool operator==(const RecordImage&) const = default;
};

RecordImage ImageOf(const TFileInfo& r) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
  return {std::u16string(r.Name.View()), std::u16string(r.Path.View()),
          std::vector<uint8_t>(bytes + offsetof(TFileInfo, Size), bytes + sizeof(TFileInfo))};
}

// Changes that leave the records as they were but wear the storage until the index is copied
// into new pools: every record, FAT and NTFS ones alike, comes out of the copy as it went in.
// What a record holds is compared, not a FAT record's tail (TFatFileInfo's entry data, parent and
// children): the copy leaves it behind on purpose, as only the scan reads it.
TEST(DiskWatchCompact, ACopiedIndexHoldsEveryRecordAsItWas) {
  test::TempDir dir;
  const std::string ntfs = dir.File("ntfs.img");
  ASSERT_TRUE(test::MakeNtfsImage(ntfs, 8));
  ASSERT_TRUE(test::FillImage(ntfs,
                              "mkdir\t/Docs\nfile\t/Docs/big.bin\t100000\n"
                              "file\t/Docs/small.txt\t10\n"));
  ASSERT_FALSE(test::FatFixtureDir().empty());
  struct Case {
    const char* what;
    std::string image;
    std::string file;  // renamed away and back, again and again
  };
  const Case cases[] = {
      {"ntfs", ntfs, "Docs/small.txt"},
      {"fat", test::FatFixtureDir() + "/tree32.img", "lower.txt"},
  };
  const std::u16string drive = u"/mnt/fx";
  for (const Case& c : cases) {
    auto disk = test::ScanImage(c.image, drive);
    ASSERT_FALSE(disk->Items.empty()) << c.what;
    std::vector<RecordImage> before;
    bool fat_attributes = false, record_numbers = false;
    for (const TFileInfo* r : disk->Items) {
      before.push_back(ImageOf(*r));
      fat_attributes |= r->FatAttributes != 0;
      record_numbers |= r->Record != 0 && r->ParentRecord != 0;
    }
    EXPECT_TRUE(fat_attributes || record_numbers) << c.what << ": the fixture fills no field";
    const TFileInfo* first = disk->Items.front();
    const std::u16string file = drive + u"/" + base::FromUtf8(c.file);
    const std::u16string away = file + std::u16string(200, u'x');
    for (int i = 0; i < 1000 && disk->Items.front() == first; ++i) {
      disk->OnDirChange(nullptr, kDirRenamed, file, away);
      disk->OnDirChange(nullptr, kDirRenamed, away, file);
      disk->OnDirChange(nullptr, kDirReadEnd, u"", u"");
    }
    ASSERT_NE(disk->Items.front(), first) << c.what << ": the index was never copied";
    std::vector<RecordImage> after;
    for (const TFileInfo* r : disk->Items) after.push_back(ImageOf(*r));
    ASSERT_EQ(after.size(), before.size()) << c.what;
    for (size_t i = 0; i < before.size(); ++i)
      EXPECT_EQ(after[i], before[i])
          << c.what << ": " << base::ToUtf8(before[i].path) << base::ToUtf8(before[i].name);
  }
}

// Changes come from the moment a volume is watched, before its first read: copied into new pools
// then, a FAT volume's records must still be FAT records when the scan makes its own.
TEST(DiskWatchCompact, AFatVolumeCopiedBeforeItsFirstReadIsReadWhole) {
  ASSERT_FALSE(test::FatFixtureDir().empty());
  const std::string image = test::FatFixtureDir() + "/tree32.img";
  const std::u16string drive = u"/mnt/fx";
  const std::map<std::string, int> scanned = test::Contents(*test::ScanImage(image, drive), drive);
  TDiskObject disk(image, drive);
  ASSERT_EQ(disk.FileSystem, kKindFat32);
  const std::u16string stem = drive + u"/" + std::u16string(200, u'n');
  disk.OnDirChange(nullptr, kDirAdded, stem + u"0", u"");
  const TFileInfo* first = disk.Items.front();
  for (int i = 1; i < 10000 && disk.Items.front() == first; ++i) {
    disk.OnDirChange(nullptr, kDirAdded, stem + base::IntToStr(i), u"");
    disk.OnDirChange(nullptr, kDirReadEnd, u"", u"");
  }
  ASSERT_NE(disk.Items.front(), first) << "the index was never copied";
  disk.RunScan();
  EXPECT_EQ(test::Contents(disk, drive), scanned);
}

}  // namespace
}  // namespace vt::engine
