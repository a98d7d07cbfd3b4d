// Mounted volumes under a burst of changes: once the changes stop, the index lists what the
// file system lists, with the sizes it gives, even when the queue of changes overflowed.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/disk_object.h"
#include "engine/mount_follower.h"
#include "engine/name_case.h"
#include "engine/support/fake_volume.h"
#include "engine/support/temp_dir.h"

namespace vt::engine {
namespace {

namespace fs = std::filesystem;

// A fresh image of a file system mounted at a folder of its own; unmounted and freed at the end.
class Mounted {
 public:
  // kFuseFat: a FAT32 image that `populate` fills with mtools before fusefat mounts it.
  enum Kind { kNtfs, kFat, kFuseFat };
  explicit Mounted(Kind kind, const std::string& populate = "")
      : kind_(kind), image_(dir_.File("volume.img")), mount_(dir_.File("m")) {
    fs::create_directory(mount_);
    if (::geteuid() != 0) {
      why_ = "mounting needs root";
    } else if (kind == kNtfs) {
      if (!test::MakeNtfsImage(image_, 64) ||
          !test::Run("ntfs-3g '" + image_ + "' '" + mount_ + "'"))
        why_ = "ntfs-3g cannot mount an image here";
      device_ = image_;
    } else if (kind == kFuseFat) {
      MountFuseFat(populate);
    } else {
      MountFat();
    }
  }
  ~Mounted() {
    if (why_.empty()) ::umount2(mount_.c_str(), MNT_DETACH);
    if (!loop_.empty()) test::Run("losetup -d " + loop_);
  }
  // Empty when mounted, else why not.
  const std::string& WhyNot() const { return why_; }
  // What the volume object reads raw: the image, or for a kernel mount the loop device, whose
  // cache the file system writes through.
  const std::string& Device() const { return device_; }
  const std::string& Root() const { return mount_; }
  // For an ntfs-3g mount: unmounts it, or mounts the image again at `at`.
  // FUSE may still be finishing the last file closed there (busy) for a moment.
  bool Unmount(const std::string& at) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (::umount(at.c_str()) != 0) {
      if (errno != EBUSY || std::chrono::steady_clock::now() > end) {
        std::perror(("umount " + at).c_str());
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  bool MountAt(const std::string& at) { return test::Run("ntfs-3g '" + image_ + "' '" + at + "'"); }
  std::string Folder(const std::string& name) const {
    fs::create_directories(dir_.File(name));
    return dir_.File(name);
  }

 private:
  void MountFuseFat(const std::string& populate) {
    if (!test::Run("truncate -s 64M '" + image_ + "' && mkfs.fat -F 32 '" + image_ + "'")) {
      why_ = "mkfs.fat is missing";
      return;
    }
    if (!test::Run("cd '" + dir_.Path().string() + "' && export MTOOLS_SKIP_CHECK=1 I='" + image_ +
                   "' && " + populate)) {
      why_ = "mtools cannot fill the image";
      return;
    }
    if (!test::Run("fusefat -o rw+ '" + image_ + "' '" + mount_ + "'"))
      why_ = "fusefat cannot mount an image here";
    device_ = image_;
  }

  void MountFat() {
    if (!test::Run("truncate -s 64M '" + image_ + "' && mkfs.fat -F 32 '" + image_ + "'")) {
      why_ = "mkfs.fat is missing";
      return;
    }
    FILE* p = ::popen(("losetup -f --show '" + image_ + "' 2>/dev/null").c_str(), "r");
    char line[64] = {};
    if (p && std::fgets(line, sizeof line, p)) loop_ = std::string(line, std::strcspn(line, "\n"));
    if (p) ::pclose(p);
    if (loop_.empty()) {
      why_ = "no loop device is available";
      return;
    }
    if (::mount(loop_.c_str(), mount_.c_str(), "vfat", 0, nullptr) != 0)
      why_ = "this kernel cannot mount FAT";
    device_ = loop_;
  }

  Kind kind_;
  test::TempDir dir_;
  std::string image_, mount_, device_, loop_, why_;
};

// Full path -> size (-1 for a folder), relative to the root.
using Listing = std::map<std::string, int64_t>;

Listing FileSystemListing(const std::string& root) {
  Listing out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = e.path().string().substr(root.size() + 1);
    out[rel] = e.is_directory() ? -1 : int64_t(e.file_size());
  }
  return out;
}

Listing IndexListing(TDiskObject& disk, const std::string& root) {
  Listing out;
  base::LockGuard g(disk.Mutex());
  disk.SettleChanges();
  for (const TFileInfo* r : disk.Items) {
    std::string path = base::ToFileName(test::FullPath(*r));
    // The volume's root and its metadata are not entries of the mounted tree.
    if (r->SystemMark || path.size() <= root.size() + 1) continue;
    out[path.substr(root.size() + 1)] = r->Directory ? -1 : r->Size;
  }
  return out;
}

// Creates, renames, writes, deletes and moves a tree: `count` files in all.
void Burst(const fs::path& top, int count) {
  const int folders = 5;
  for (int d = 0; d < folders; ++d) fs::create_directory(top / ("d" + std::to_string(d)));
  auto file = [&](int i) {
    return top / ("d" + std::to_string(i % folders)) / ("f" + std::to_string(i));
  };
  for (int i = 0; i < count; ++i) std::ofstream(file(i));
  for (int i = 0; i < count; i += 4) fs::rename(file(i), file(i).string() + ".renamed");
  for (int i = 1; i < count; i += 4) fs::remove(file(i));
  for (int i = 2; i < count; i += 8) std::ofstream(file(i)) << "grown";
  fs::create_directories(top / "tree" / "a" / "b");
  for (int i = 0; i < count / 10; ++i)
    std::ofstream(top / "tree" / "a" / ("t" + std::to_string(i)));
  for (int i = 0; i < count / 10; ++i)
    std::ofstream(top / "tree" / "a" / "b" / ("u" + std::to_string(i)));
  fs::rename(top / "tree", top / "d1" / "moved");
  fs::remove_all(top / "d3");
}

// Polls until the index lists what the file system lists, for at most a generous while. Each
// look is a search that holds no record afterwards, so that the indexes rescans replaced are
// dropped between them, as the window drops them, while the watcher reads the volume again.
bool IndexCatchesUp(TDiskObject& disk, const std::string& root, Listing& want, Listing& got) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  want = FileSystemListing(root);
  for (;;) {
    disk.DropRetired();
    got = IndexListing(disk, root);
    if (got == want) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string Difference(const Listing& want, const Listing& got) {
  std::string out;
  int shown = 0;
  for (const auto& [path, size] : want) {
    auto it = got.find(path);
    if ((it == got.end() || it->second != size) && shown++ < 10)
      out += "missing or wrong: " + path + "\n";
  }
  for (const auto& [path, size] : got)
    if (!want.count(path) && shown++ < 20) out += "extra: " + path + "\n";
  return out;
}

TEST(LiveLoad, TheIndexEndsEqualToTheFileSystemAfterABurst) {
  struct Case {
    const char* what;
    Mounted::Kind kind;
    size_t queue_limit;  // 1 byte: every read finds the queue full
  };
  const Case cases[] = {
      {"ntfs", Mounted::kNtfs, kDefaultQueueLimit},
      {"ntfs, queue overflowing", Mounted::kNtfs, 1},
      {"fat", Mounted::kFat, kDefaultQueueLimit},
      {"fat, queue overflowing", Mounted::kFat, 1},
  };
  int ran = 0;
  std::string skipped;
  for (const Case& c : cases) {
    Mounted volume(c.kind);
    if (!volume.WhyNot().empty()) {
      skipped += std::string(c.what) + ": " + volume.WhyNot() + "; ";
      continue;
    }
    ++ran;
    TDiskObject disk(volume.Device(), base::FromUtf8(volume.Root()));
    ASSERT_NE(disk.FileSystem, 0) << c.what;
    disk.StartWatching(watch::OpenChangeSource, c.queue_limit);
    ASSERT_TRUE(disk.Watcher()->WaitUntilWatching(10000)) << c.what;
    disk.RunScan();
    Burst(volume.Root(), 2000);
    Listing want, got;
    EXPECT_TRUE(IndexCatchesUp(disk, volume.Root(), want, got))
        << c.what << ": " << want.size() << " entries, index " << got.size() << "\n"
        << Difference(want, got);
    if (c.queue_limit != kDefaultQueueLimit) {
      EXPECT_GT(disk.RescanCount(), 0u) << c.what;
    }
  }
  if (ran == 0) GTEST_SKIP() << skipped;
  if (!skipped.empty()) std::printf("[ skipped  ] %s\n", skipped.c_str());
}

// Paths upper-cased as FAT compares them, each with how many entries spell it so.
std::map<std::u16string, int> FoldedNames(const Listing& listing) {
  std::map<std::u16string, int> out;
  for (const auto& [path, size] : listing) {
    std::u16string p = base::FromUtf8(path);
    for (char16_t& c : p) c = FatUpper(c);
    ++out[p];
  }
  return out;
}

// fusefat shows every short name upper-case, where the raw read gives the lower-case flags'
// spelling (zqdir/zq8_1.txt): renames, deletions and new files through the mount must still
// reach the records, and the folder keep one spelling.
TEST(LiveLoad, AFatMountNamingEntriesInAnotherCaseIsFollowed) {
  constexpr int kFiles = 40;
  Mounted volume(Mounted::kFuseFat, "echo z >f && mmd -i \"$I\" ::/zqdir && for n in $(seq " +
                                        std::to_string(kFiles) +
                                        "); do mcopy -i \"$I\" f ::/zqdir/zq8_$n.txt; done && "
                                        "mcopy -i \"$I\" f '::/zqdir/Long Name.txt'");
  if (!volume.WhyNot().empty()) GTEST_SKIP() << volume.WhyNot();
  TDiskObject disk(volume.Device(), base::FromUtf8(volume.Root()));
  ASSERT_NE(disk.FileSystem, 0);
  disk.StartWatching();
  ASSERT_TRUE(disk.Watcher()->WaitUntilWatching(10000));
  disk.RunScan();
  ASSERT_EQ(IndexListing(disk, volume.Root()).count("zqdir/zq8_1.txt"), 1u);
  const fs::path dir = fs::path(volume.Root()) / "ZQDIR";
  ASSERT_TRUE(fs::exists(dir / "ZQ8_1.TXT")) << "fusefat shows short names as stored";
  for (int n = 1; n <= kFiles; n += 2) {
    const std::string i = std::to_string(n);
    fs::rename(dir / ("ZQ8_" + i + ".TXT"), dir / ("zqren_" + i + ".txt"));
    fs::remove(dir / ("ZQ8_" + std::to_string(n + 1) + ".TXT"));
  }
  fs::rename(dir / "Long Name.txt", dir / "LONG NAME 2.TXT");
  std::ofstream(dir / "new.txt") << "n";
  Listing want, got;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  do {
    want = FileSystemListing(volume.Root());
    got = IndexListing(disk, volume.Root());
    if (FoldedNames(got) == FoldedNames(want)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < end);
  EXPECT_EQ(FoldedNames(got), FoldedNames(want)) << Difference(want, got);
  EXPECT_EQ(got.size(), want.size());
  EXPECT_EQ(got.size(), size_t(kFiles / 2 + 3));  // the folder, the renamed, the long, the new
  EXPECT_EQ(got.count("zqdir/new.txt"), 1u);
}

bool Eventually(const std::function<bool()>& done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A volume unmounted and mounted again is read again (it may have changed meanwhile) and
// followed again.
TEST(LiveLoad, AVolumeMountedAgainIsReadAndFollowedAgain) {
  Mounted volume(Mounted::kNtfs);
  if (!volume.WhyNot().empty()) GTEST_SKIP() << volume.WhyNot();
  TDiskObject disk(volume.Device(), base::FromUtf8(volume.Root()));
  disk.StartWatching();
  ASSERT_TRUE(disk.Watcher()->WaitUntilWatching(10000));
  disk.RunScan();
  TMountFollower follower({&disk});
  follower.Start();
  std::ofstream(fs::path(volume.Root()) / "before.txt") << "b";
  auto listed = [&](const std::string& name) {
    return [&disk, &volume, name] { return IndexListing(disk, volume.Root()).count(name) == 1; };
  };
  ASSERT_TRUE(Eventually(listed("before.txt")));
  // Changed elsewhere while it is not mounted here.
  ASSERT_TRUE(volume.Unmount(volume.Root()));
  const std::string away = volume.Folder("away");
  ASSERT_TRUE(volume.MountAt(away));
  std::ofstream(fs::path(away) / "while-away.txt") << "w";
  ASSERT_TRUE(volume.Unmount(away));
  ASSERT_TRUE(volume.MountAt(volume.Root()));
  EXPECT_TRUE(Eventually(listed("while-away.txt")));
  EXPECT_TRUE(Eventually([&] { return disk.RescanCount() > 0; }));
  std::ofstream(fs::path(volume.Root()) / "after.txt") << "a";
  EXPECT_TRUE(Eventually(listed("after.txt")));
}

}  // namespace
}  // namespace vt::engine

namespace vt::engine {
namespace {

// fusefat gives a folder reached under another spelling an entry of its own, and the kernel
// reports what changes through it there. Folders spelled as the program lists them (zqdir,
// d001: short names with the lower-case flags, which fusefat shows upper-case), in upper case,
// capitalised, one change at a time and eight writers at once: the index follows them all.
TEST(LiveLoad, ChangesThroughFoldersSpelledInAnotherCaseAreFollowed) {
  constexpr int kWriters = 8, kFiles = 30;
  Mounted volume(Mounted::kFuseFat,
                 "echo z >f && mmd -i \"$I\" ::/zqdir '::/zqdir/zq sub' && "
                 "for n in 1 2 3 4 5 6; do mcopy -i \"$I\" f ::/zqdir/zqa_$n.txt; done && "
                 "for n in 1 2 3; do mcopy -i \"$I\" f \"::/zqdir/zq sub/zqin_$n.txt\"; done && "
                 "for n in $(seq " + std::to_string(kWriters) + "); do mmd -i \"$I\" ::/d00$n; done");
  if (!volume.WhyNot().empty()) GTEST_SKIP() << volume.WhyNot();
  TDiskObject disk(volume.Device(), base::FromUtf8(volume.Root()));
  ASSERT_NE(disk.FileSystem, 0);
  disk.StartWatching();
  ASSERT_TRUE(disk.Watcher()->WaitUntilWatching(10000));
  disk.RunScan();
  ASSERT_EQ(IndexListing(disk, volume.Root()).count("d001"), 1u);
  const fs::path root = volume.Root();
  ASSERT_TRUE(fs::exists(root / "D001")) << "fusefat shows short names as stored";
  auto settled = [&](Listing& want, Listing& got) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
      want = FileSystemListing(volume.Root());
      got = IndexListing(disk, volume.Root());
      if (FoldedNames(got) == FoldedNames(want)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return false;
  };

  fs::remove(root / "zqdir" / "ZQA_2.TXT");
  fs::remove(root / "Zqdir" / "zqa_4.txt");
  fs::remove(root / "ZQDIR" / "ZQ SUB" / "zqin_2.txt");
  std::ofstream(root / "zqdir" / "zq sub" / "zqnew_1.txt") << "n";
  std::ofstream(root / "ZQDIR" / "zq sub" / "zqnew_2.txt") << "n";
  fs::rename(root / "zqdir" / "zqa_5.txt", root / "zqdir" / "zqa_7.txt");
  Listing want, got;
  EXPECT_TRUE(settled(want, got)) << Difference(want, got);
  EXPECT_EQ(got.size(), want.size());

  std::vector<std::thread> writers;
  for (int w = 1; w <= kWriters; ++w) {
    writers.emplace_back([&root, w] {
      const fs::path folder = root / ("d00" + std::to_string(w));
      for (int i = 0; i < kFiles; ++i) std::ofstream(folder / ("f" + std::to_string(i))) << i;
      for (int i = 0; i < kFiles; i += 3) fs::remove(folder / ("f" + std::to_string(i)));
    });
  }
  for (std::thread& t : writers) t.join();
  EXPECT_TRUE(settled(want, got)) << Difference(want, got);
  EXPECT_EQ(got.size(), want.size());
  EXPECT_EQ(disk.RescanCount(), 0u);
}

// A folder renamed through another spelling of its name (`mv empty Bar` for Empty) takes its
// watches along, and what changes through its new name in any of the followed spellings reaches
// the index: no phantom entry under the old name, no file missed.
TEST(LiveLoad, AFolderRenamedThroughAnotherSpellingIsFollowedUnderItsNewName) {
  // fusefat drops what a folder holds when it renames one: the folder is empty.
  Mounted volume(Mounted::kFuseFat, "mmd -i \"$I\" ::/Empty");
  if (!volume.WhyNot().empty()) GTEST_SKIP() << volume.WhyNot();
  TDiskObject disk(volume.Device(), base::FromUtf8(volume.Root()));
  ASSERT_NE(disk.FileSystem, 0);
  disk.StartWatching();
  ASSERT_TRUE(disk.Watcher()->WaitUntilWatching(10000));
  disk.RunScan();
  ASSERT_EQ(IndexListing(disk, volume.Root()).count("Empty"), 1u);
  const fs::path root = volume.Root();
  fs::rename(root / "empty", root / "Bar");
  ASSERT_TRUE(Eventually([&] { return IndexListing(disk, volume.Root()).count("Bar") == 1; }));
  std::ofstream(root / "Bar" / "e.txt") << "e";
  std::ofstream(root / "bar" / "f.txt") << "f";
  std::ofstream(root / "BAR" / "g.txt") << "g";
  Listing want, got;
  const bool caught_up = Eventually([&] {
    want = FileSystemListing(volume.Root());
    got = IndexListing(disk, volume.Root());
    return FoldedNames(got) == FoldedNames(want);
  });
  EXPECT_TRUE(caught_up) << Difference(want, got);
  EXPECT_EQ(got.size(), 4u) << Difference(want, got);
  EXPECT_EQ(disk.RescanCount(), 0u);
}

}  // namespace
}  // namespace vt::engine

namespace vt::engine {
namespace {

// NTFS keeps a name's UTF-16 units as they are, an unpaired surrogate among them, and ntfs-3g
// shows such a unit as its own three bytes (ED A0 80 for U+D800). Names that differ in those
// units alone stay apart, each change reaches its own record, and a name given in bytes the
// driver turns into others (a pair spelled as two surrogates' three-byte forms) is listed as the
// driver lists it.
TEST(LiveLoad, NamesWithUnpairedSurrogatesAreFollowedOnNtfs) {
  Mounted volume(Mounted::kNtfs);
  if (!volume.WhyNot().empty()) GTEST_SKIP() << volume.WhyNot();
  const fs::path root = volume.Root();
  std::ofstream(root / "kept.txt") << "k";
  TDiskObject disk(volume.Device(), base::FromUtf8(volume.Root()));
  disk.StartWatching();
  ASSERT_TRUE(disk.Watcher()->WaitUntilWatching(10000));
  disk.RunScan();
  const std::string d800 = "\xED\xA0\x80", d801 = "\xED\xA0\x81", dc05 = "\xED\xB0\x85";
  std::ofstream(root / (d800 + "a")) << "1";
  std::ofstream(root / (d801 + "a")) << "22";
  ASSERT_TRUE(fs::exists(root / (d801 + "a"))) << "ntfs-3g takes no unpaired surrogate here";
  fs::create_directory(root / ("d" + dc05));
  std::ofstream(root / ("d" + dc05) / ("in" + d801)) << "333";
  fs::rename(root / (d800 + "a"), root / ("d" + dc05) / (d800 + "b"));
  fs::remove(root / (d801 + "a"));
  std::ofstream(root / (d800 + "\xED\xB0\x80" + "p")) << "4444";
  ASSERT_TRUE(fs::exists(root / "\xF0\x90\x80\x80p"));
  std::ofstream(root / "new.txt") << "n";
  Listing want, got;
  EXPECT_TRUE(IndexCatchesUp(disk, volume.Root(), want, got))
      << want.size() << " entries, index " << got.size() << "\n"
      << Difference(want, got);
  EXPECT_EQ(got.count("d" + dc05 + "/" + d800 + "b"), 1u);
  EXPECT_EQ(disk.RescanCount(), 0u);
}

}  // namespace
}  // namespace vt::engine

namespace vt::engine {
namespace {

// The date modified the index holds for `rel`, or 0 when it lists no such file.
FileTime IndexedChange(TDiskObject& disk, const std::string& root, const std::string& rel) {
  base::LockGuard g(disk.Mutex());
  const std::u16string path = base::FromUtf8(root + "/" + rel);
  for (const TFileInfo* r : disk.Items)
    if (!r->Directory && test::FullPath(*r) == path) return r->Changed;
  return 0;
}

// Times set without a write (touch -d, and cp -p, tar or unzip setting a file's time right
// after writing it) reach the index as they reach the file system.
TEST(LiveLoad, TimesSetWithoutAWriteAreFollowed) {
  const Mounted::Kind kinds[] = {Mounted::kNtfs, Mounted::kFat};
  int ran = 0;
  for (Mounted::Kind kind : kinds) {
    Mounted volume(kind);
    if (!volume.WhyNot().empty()) continue;
    ++ran;
    const char* what = kind == Mounted::kNtfs ? "ntfs" : "fat";
    const fs::path root = volume.Root();
    std::ofstream(root / "old.txt") << "o";
    TDiskObject disk(volume.Device(), base::FromUtf8(volume.Root()));
    disk.StartWatching();
    ASSERT_TRUE(disk.Watcher()->WaitUntilWatching(10000)) << what;
    disk.RunScan();
    ASSERT_TRUE(test::Run("touch -d '2021-03-02 10:00:00' '" + (root / "old.txt").string() +
                          "' && echo n >'" + (root / "copied.txt").string() + "' && touch -d " +
                          "'2020-05-06 12:00:00' '" + (root / "copied.txt").string() + "'"));
    for (const char* rel : {"old.txt", "copied.txt"}) {
      struct stat st {};
      ASSERT_EQ(::lstat((root / rel).c_str(), &st), 0);
      const FileTime want = base::TimespecToFileTime(st.st_mtim);
      EXPECT_TRUE(Eventually([&] { return IndexedChange(disk, volume.Root(), rel) == want; }))
          << what << " " << rel << ": " << IndexedChange(disk, volume.Root(), rel) << " for "
          << want;
    }
  }
  if (ran == 0) GTEST_SKIP() << "no volume could be mounted";
}

}  // namespace
}  // namespace vt::engine
