#include "engine/disk_object.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/debug_output.h"
#include "engine/boot_sector.h"
#include "engine/support/fat_images.h"
#include "engine/support/ntfs_image.h"
#include "engine/support/open_files.h"
#include "engine/support/temp_dir.h"
#include "platform/volume/handed_devices.h"
#include "platform/volume/helper_protocol.h"
#include "platform/volume/served_window.h"
#include "volume_helper/serve_window.h"

namespace vt::engine {
namespace {

class DiskObjectTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new vt::test::TempDir;
    ASSERT_TRUE(vt::test::MakeNtfsImage(dir_->File("ntfs.img"), 4, "-L Archive"));
    ASSERT_TRUE(vt::test::Run("truncate -s 4M '" + dir_->File("zero.img") + "'"));
    ASSERT_TRUE(vt::test::Run("truncate -s 4M '" + dir_->File("fat.img") + "' && mkfs.fat -F 12 '" +
                              dir_->File("fat.img") + "' >/dev/null"));
  }
  static void TearDownTestSuite() { delete dir_; }
  static vt::test::TempDir* dir_;
};
vt::test::TempDir* DiskObjectTest::dir_;

TEST_F(DiskObjectTest, NtfsImageIsKindFourWithItsLabel) {
  TDiskObject disk(dir_->File("ntfs.img"), u"/media/archive");
  ASSERT_TRUE(disk.Opened());
  EXPECT_EQ(disk.FileSystem, kKindNtfs);
  EXPECT_EQ(ClassifyBootSector(disk), kKindNtfs);
  EXPECT_EQ(GetDriveName(disk), u"/media/archive");
}

TEST_F(DiskObjectTest, UnreadableOrUnknownVolumesAreAccessDenied) {
  TDiskObject missing(dir_->File("nothing.img"), u"");
  EXPECT_FALSE(missing.Opened());
  EXPECT_EQ(missing.Label, kAccessDenied);
  EXPECT_EQ(missing.FileSystem, kKindNone);
  EXPECT_FALSE(missing.Scanner());

  TDiskObject zero(dir_->File("zero.img"), u"");
  EXPECT_TRUE(zero.Opened());
  EXPECT_EQ(zero.FileSystem, kKindNone);
  EXPECT_EQ(zero.Label, kAccessDenied);
  EXPECT_FALSE(zero.Scanner());
}

TEST_F(DiskObjectTest, DriveNameIsTheMountPointOrTheDeviceWithColon) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"/media/usb", u"/media/usb"},
      {u"", u"ntfs.img:"},
  };
  for (auto [drive, name] : cases) {
    TDiskObject disk(dir_->File("ntfs.img"), drive);
    EXPECT_EQ(GetDriveName(disk), name);
  }
}

TEST_F(DiskObjectTest, RecordsAreZeroFilledAndOwnedByTheVolume) {
  for (const char* image : {"ntfs.img", "fat.img"}) {
    TDiskObject disk(dir_->File(image), u"");
    const bool fat = disk.FileSystem != kKindNtfs;
    for (int i = 0; i < 5000; ++i) {
      TFileInfo* r = disk.NewRecord();
      ASSERT_TRUE(r->Name.Empty());
      ASSERT_EQ(r->Size, 0);
      r->Name = disk.MakeText(u"name");
      if (fat) {
        ASSERT_EQ(FatRecord(r)->Children, nullptr);
        FatRecord(r)->Children = new TFileItems{r};
      }
      disk.Items.push_back(r);
    }
    disk.ClearItems();  // frees the children lists too (checked by the sanitizer build)
    EXPECT_TRUE(disk.Items.empty());
  }
}

// However many records a scan asks room for, the pools map no more than the volume can hold:
// a record stands for at least 32 bytes of it (each pool rounds up to a 2 MiB huge page).
TEST_F(DiskObjectTest, PoolsAreSizedByWhatTheVolumeHolds) {
  const uint64_t bound =
      (4u << 20) / 32 * (sizeof(TFatFileInfo) + 24 * sizeof(char16_t)) + 2 * (2u << 20);
  for (const char* image : {"ntfs.img", "fat.img"}) {
    for (uint64_t stated : {uint64_t(1000), uint64_t(1) << 40}) {
      TDiskObject disk(dir_->File(image), u"");
      disk.ReserveRecords(stated);
      EXPECT_LE(disk.ReservedBytes(), bound) << image << " " << stated;
      EXPECT_GE(disk.ReservedBytes(), stated < 1000000 ? stated * sizeof(TFileInfo) : 0) << image;
    }
  }
}

// A volume is open only while it is read: listed, scanned and read again, it keeps nothing open
// that would keep its device from going away.
TEST_F(DiskObjectTest, TheDeviceIsOpenOnlyWhileItIsRead) {
  const std::string image = dir_->File("ntfs.img");
  TDiskObject disk(image, u"/media/archive");
  EXPECT_TRUE(disk.Opened());
  EXPECT_EQ(test::OpenDescriptorsOn(image), 0);
  disk.RunScan();
  EXPECT_TRUE(disk.ReadComplete());
  EXPECT_FALSE(disk.Items.empty());
  EXPECT_EQ(test::OpenDescriptorsOn(image), 0);
  const size_t records = disk.Items.size();
  disk.Rescan();
  EXPECT_EQ(disk.RescanCount(), 1u);
  EXPECT_EQ(disk.Items.size(), records);
  EXPECT_EQ(test::OpenDescriptorsOn(image), 0);
}

// A volume without a mount point is named as it was listed (an image rather than the loop device
// that serves it): so are its records after it is read again.
TEST_F(DiskObjectTest, AVolumeReadAgainKeepsTheNameItWasListedUnder) {
  ASSERT_FALSE(test::FatFixtureDir().empty());
  for (const std::string& image : {dir_->File("ntfs.img"), test::FatFixtureDir() + "/tree32.img"}) {
    TDiskObject disk(image, u"");
    disk.VolumeName = u"/srv/work.img";
    disk.RunScan();
    ASSERT_FALSE(disk.Items.empty()) << image;
    disk.Rescan();
    ASSERT_EQ(disk.RescanCount(), 1u) << image;
    ASSERT_FALSE(disk.Items.empty()) << image;
    size_t named_otherwise = 0;
    std::u16string example;
    for (const TFileInfo* r : disk.Items) {
      if (r->Path.View().starts_with(u"work.img:")) continue;
      ++named_otherwise;
      example = r->Path.View();
    }
    EXPECT_EQ(named_otherwise, 0u) << image << ": " << base::ToUtf8(example);
  }
}

// Changes come from the moment the volume is watched, which is before its first read: what they
// added, the read finds again, and it must not stand twice.
TEST_F(DiskObjectTest, AChangeBeforeTheFirstReadLeavesNoSecondEntry) {
  const std::string image = dir_->File("ntfs.img");
  size_t whole = 0;
  {
    TDiskObject plain(image, u"/media/archive");
    plain.RunScan();
    whole = plain.Items.size();
  }
  TDiskObject disk(image, u"/media/archive");
  disk.OnDirChange(nullptr, kDirAdded, u"/media/archive/$MFT", u"");
  ASSERT_EQ(disk.Items.size(), 1u);
  disk.RunScan();
  EXPECT_EQ(disk.Items.size(), whole);
}

// A volume whose image file is deleted while the program runs has gone: its records leave Items,
// and a new read finds nothing to read.
TEST_F(DiskObjectTest, AVolumeWhoseImageIsDeletedHasGone) {
  test::TempDir dir;
  const std::string image = dir.File("gone.img");
  std::filesystem::copy_file(dir_->File("ntfs.img"), image);
  TDiskObject disk(image, u"");
  disk.RunScan();
  ASSERT_FALSE(disk.Items.empty());
  EXPECT_FALSE(disk.CheckGone());
  EXPECT_FALSE(disk.Gone());
  std::filesystem::remove(image);
  EXPECT_TRUE(disk.CheckGone());
  EXPECT_TRUE(disk.Gone());
  EXPECT_TRUE(disk.Items.empty());
  disk.Rescan();
  EXPECT_TRUE(disk.Items.empty());
  EXPECT_FALSE(disk.NeedsReadingAgain());
}

// A volume that is not mounted has no watch: as a search starts, its device is looked at. An
// image written anew with the same kind of volume is read again; one that holds another kind
// now is emptied and said to have been replaced.
TEST_F(DiskObjectTest, AnUnmountedImageWrittenAnewIsReadAgainAndOneHoldingAnotherKindIsDropped) {
  test::TempDir dir;
  const std::string image = dir.File("work.img");
  std::filesystem::copy_file(dir_->File("fat.img"), image);
  TDiskObject disk(image, u"");
  disk.RunScan();
  EXPECT_EQ(disk.CheckIdentity(), TDiskObject::TIdentity::kSame);
  ASSERT_TRUE(test::Run("mkfs.fat -F 12 -i 1234abcd '" + image + "' >/dev/null && echo x > '" +
                        dir.File("new.txt") + "' && mcopy -i '" + image + "' '" +
                        dir.File("new.txt") + "' ::NEW.TXT"));
  EXPECT_EQ(disk.CheckIdentity(), TDiskObject::TIdentity::kChanged);
  disk.MarkChanged();
  ASSERT_TRUE(disk.NeedsReadingAgain());
  disk.Recover();
  EXPECT_FALSE(disk.NeedsReadingAgain());
  EXPECT_EQ(disk.CheckIdentity(), TDiskObject::TIdentity::kSame);
  bool found = false;
  for (TFileInfo* r : disk.Items) found |= r->Name == u"NEW.TXT";
  EXPECT_TRUE(found);

  std::filesystem::copy_file(dir_->File("ntfs.img"), image,
                             std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(disk.CheckIdentity(), TDiskObject::TIdentity::kOther);
  disk.DropReplaced();
  EXPECT_TRUE(disk.Replaced());
  EXPECT_TRUE(disk.Items.empty());
  EXPECT_FALSE(disk.NeedsReadingAgain());
}

// A loop device attached to an image in `dir` for a test; detached at the end whatever happens.
class Loop {
 public:
  explicit Loop(const std::string& image) {
    FILE* p = ::popen(("losetup -f --show '" + image + "' 2>/dev/null").c_str(), "r");
    char line[64] = {};
    if (p && std::fgets(line, sizeof line, p))
      device_ = std::string(line, std::strcspn(line, "\n"));
    if (p) ::pclose(p);
  }
  ~Loop() { Detach(); }
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;
  // Empty when none could be attached.
  const std::string& Device() const { return device_; }
  // Once: the device's number may serve another image afterwards.
  void Detach() {
    if (!device_.empty() && !detached_) test::Run("losetup -d " + device_);
    detached_ = true;
  }
  // Attached (or detached but still held open by someone): the kernel still shows its image.
  bool Attached() const {
    return std::filesystem::exists("/sys/block/" + device_.substr(device_.rfind('/') + 1) +
                                   "/loop/backing_file");
  }

 private:
  std::string device_;
  bool detached_ = false;
};

// A loop device whose image was cut short after it was attached fails every read past the cut:
// the scan says so once, not once per block, and marks the volume as not read completely. Its
// image deleted and the device detached, the device goes: the volume object holds it no longer.
TEST(DiskObjectReadError, ADeviceThatFailsIsReportedOnceAndLetGo) {
  if (::geteuid() != 0) GTEST_SKIP() << "attaching a loop device needs root";
  ASSERT_FALSE(test::FatFixtureDir().empty());
  test::TempDir dir;
  test::FatImage copy(test::FatFixtureDir() + "/tree16.img", dir.File("cut.img"));
  ASSERT_TRUE(copy.Ok());
  Loop loop(copy.Path());
  if (loop.Device().empty()) GTEST_SKIP() << "no loop device is available";
  TDiskObject disk(loop.Device(), u"");
  ASSERT_EQ(disk.FileSystem, kKindFat16);
  // Where the clusters begin: the tables and the root folder read, every other folder fails.
  const uint64_t cut = (copy.RootAreaOffset() + copy.RootAreaLength()) / 4096 * 4096;
  ASSERT_TRUE(test::Run("truncate -s " + std::to_string(cut) + " '" + copy.Path() +
                        "' && blockdev --flushbufs " + loop.Device()));
  std::vector<std::string> lines;
  base::SetDebugSink([&](const std::string& l) {
    if (l.find(loop.Device()) != std::string::npos) lines.push_back(l);
  });
  disk.RunScan();
  base::SetDebugSink(nullptr);
  EXPECT_FALSE(disk.ReadComplete());
  EXPECT_EQ(lines.size(), 1u);

  std::filesystem::remove(copy.Path());
  loop.Detach();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (loop.Attached() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(loop.Attached());
}

// A loop volume whose device is detached and whose image is deleted has gone; while the device
// is there, it has not.
TEST(DiskObjectGone, ADetachedLoopVolumeHasGone) {
  if (::geteuid() != 0) GTEST_SKIP() << "attaching a loop device needs root";
  test::TempDir dir;
  const std::string image = dir.File("loop.img");
  ASSERT_TRUE(test::MakeNtfsImage(image, 4));
  Loop loop(image);
  if (loop.Device().empty()) GTEST_SKIP() << "no loop device is available";
  TDiskObject disk(loop.Device(), u"");
  disk.RunScan();
  ASSERT_FALSE(disk.Items.empty());
  EXPECT_FALSE(disk.CheckGone());
  std::filesystem::remove(image);
  EXPECT_FALSE(disk.CheckGone());  // deleted, but still attached: the device reads it still
  loop.Detach();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (loop.Attached() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(disk.CheckGone());
  EXPECT_TRUE(disk.Items.empty());
}

// A loop device keeps the size it had when attached: an image cut short under it has gone all
// the same, as the device no longer reaches the volume's end.
TEST(DiskObjectGone, ALoopVolumeWhoseImageIsCutShortHasGone) {
  if (::geteuid() != 0) GTEST_SKIP() << "attaching a loop device needs root";
  test::TempDir dir;
  const std::string image = dir.File("cut.img");
  ASSERT_TRUE(test::MakeNtfsImage(image, 4));
  Loop loop(image);
  if (loop.Device().empty()) GTEST_SKIP() << "no loop device is available";
  TDiskObject disk(loop.Device(), u"");
  disk.RunScan();
  ASSERT_FALSE(disk.Items.empty());
  EXPECT_FALSE(disk.CheckGone());
  ASSERT_TRUE(test::Run("truncate -s 1M '" + image + "'"));
  EXPECT_TRUE(disk.CheckGone());
  EXPECT_TRUE(disk.Items.empty());
}

// Serves `image` as the helper does, each opening through a relay that ends every window at
// once (the helper killed) when the reads served reach the limit; a helper that has ended
// grants nothing more, until Restart.
class DyingHelper {
 public:
  explicit DyingHelper(std::string image) : image_(std::move(image)) {
    length_ = std::filesystem::file_size(image_);
    volume::SetGivenVolumes({{image_, 0, 0, length_, "NTFS"}},
                            [this](const volume::GivenVolume&) { return Grant(); });
  }
  ~DyingHelper() {
    for (std::thread& t : threads_) t.join();
    volume::ClearGivenVolumes();
  }

  void DieAfter(int reads) { limit_ = reads; }
  void Restart() {
    limit_ = -1;
    dead_ = false;
  }
  int Reads() const { return reads_; }

 private:
  volume::HelperGrant Grant() {
    if (dead_) return {};
    int program[2], server[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, program) != 0 ||
        ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, server) != 0)
      return {};
    std::lock_guard<std::mutex> hold(mutex_);
    threads_.emplace_back([this, sock = server[1]] {
      volume::WindowSource source;
      source.length = length_;
      source.open = [this] { return base::Fd(::open(image_.c_str(), O_RDONLY | O_CLOEXEC)); };
      source.still_as_listed = [](int) { return true; };
      volume::ServeWindow(sock, source, {"NTFS", ""});
      ::close(sock);
    });
    threads_.emplace_back([this, near = program[1], far = server[0]] { Relay(near, far); });
    volume::HelperGrant grant;
    grant.served = volume::ServedWindow::Attach(base::Fd(program[0]));
    return grant;
  }

  // Passes records both ways: the window's announcement, then each read and its answer.
  void Relay(int near, int far) {
    volume::HelperRecord record;
    base::Fd fd(-1);
    if (volume::ReceiveRecord(far, record, fd) == volume::ReceiveStatus::kRecord &&
        volume::SendRecord(near, record, fd.get())) {
      for (;;) {
        base::Fd none(-1);
        if (volume::ReceiveRecord(near, record, none) != volume::ReceiveStatus::kRecord) break;
        if (limit_ >= 0 && reads_ >= limit_) dead_ = true;
        if (dead_) break;
        ++reads_;
        if (!volume::SendRecord(far, record) ||
            volume::ReceiveRecord(far, record, none) != volume::ReceiveStatus::kRecord ||
            !volume::SendRecord(near, record))
          break;
      }
    }
    ::close(near);
    ::close(far);
  }

  std::string image_;
  uint64_t length_ = 0;
  std::atomic<int> limit_{-1}, reads_{0};
  std::atomic<bool> dead_{false};
  std::mutex mutex_;
  std::vector<std::thread> threads_;
};

// A volume read through the volume helper's served windows, whose helper ends in the middle of
// the first read: the volume is marked as read incompletely, the end is said once, and once a
// helper serves again the volume is read whole.
TEST(DiskObjectServed, AHelperThatEndsDuringTheFirstReadIsSaidOnceAndTheVolumeIsReadAgainLater) {
  test::TempDir dir;
  const std::string image = dir.File("served.img");
  ASSERT_TRUE(test::MakeNtfsImage(image, 24));
  std::string script;
  for (int f = 0; f < 6; ++f) {
    script += "mkdir\t/d" + std::to_string(f) + "\n";
    script += "many\t/d" + std::to_string(f) + "\t1000\tIMG_\t0\n";
  }
  ASSERT_TRUE(test::FillImage(image, script));
  size_t whole = 0;
  {
    TDiskObject plain(image, u"");
    plain.RunScan();
    whole = plain.Items.size();
  }
  ASSERT_GT(whole, 6000u);

  DyingHelper helper(image);
  TDiskObject disk(image, u"");
  ASSERT_EQ(disk.FileSystem, 4);
  ASSERT_TRUE(disk.Scanner());
  // A few chunks of the $MFT in, the helper ends.
  helper.DieAfter(helper.Reads() + 4);
  std::vector<std::string> lines;
  base::SetDebugSink([&](const std::string& l) { lines.push_back(l); });
  disk.RunScan();
  base::SetDebugSink(nullptr);
  EXPECT_FALSE(disk.ReadComplete());
  EXPECT_LT(disk.Items.size(), whole);
  EXPECT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines[0]);
  EXPECT_TRUE(disk.NeedsReadingAgain());

  // Still gone: reading again changes nothing.
  disk.Recover();
  EXPECT_FALSE(disk.ReadComplete());

  helper.Restart();
  disk.Recover();
  EXPECT_TRUE(disk.ReadComplete());
  EXPECT_FALSE(disk.NeedsReadingAgain());
  EXPECT_EQ(disk.Items.size(), whole);
}

}  // namespace
}  // namespace vt::engine
