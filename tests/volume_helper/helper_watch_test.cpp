// The helper's change forwarding on real mounts: only the volumes it gives are watched, a watched
// volume unmounts while the helper runs, and after a remount its changes come again. Which
// volumes are given is the listing's business; here the given one is an ext4 loop device, as
// this kernel's fanotify watches ext4 but not FUSE mounts (ntfs-3g), and the other one, beside
// it, is the same kind, so only being given tells them apart.
#include "volume_helper/helper_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <string>

#include "platform/volume/disk_image.h"
#include "platform/volume/fake_sysfs.h"
#include "platform/volume/helper_link.h"
#include "platform/volume/helper_protocol.h"
#include "support/wait.h"
#include "volume_helper/helper_server.h"

namespace vt::volume {
namespace {

// A user without privilege, who owns a folder and renames what is in it (one of this test
// process's own, taken before any fork).
uid_t User() {
  static const uid_t user = 3000000000u + static_cast<uid_t>(::getpid());
  return user;
}

// The user, in a loop while this lives, swaps her folder `a` (where a volume is mounted at
// a/b/win) with `c`, whose b/win is a link to another file system's root.
// The swap wins a good share of the races, as the scheduler lets it run; this many starts make
// one of them all but certain.
constexpr int kAttempts = 200;

class FolderSwap {
 public:
  explicit FolderSwap(const std::string& home) : home_(home) {
    const uid_t user = User();
    pid_ = ::fork();
    if (pid_ != 0) return;
    if (::chdir(home.c_str()) != 0 || ::setgroups(0, nullptr) != 0 ||
        ::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0)
      ::_exit(1);
    for (;;) ::renameat2(AT_FDCWD, "a", AT_FDCWD, "c", RENAME_EXCHANGE);
  }
  ~FolderSwap() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    struct stat st;
    if (::lstat((home_ + "/a/b/win").c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      ::renameat2(AT_FDCWD, (home_ + "/a").c_str(), AT_FDCWD, (home_ + "/c").c_str(),
                  RENAME_EXCHANGE);
  }

 private:
  std::string home_;
  pid_t pid_;
};

// The devices of the file systems this process's fanotify groups have marked, as the kernel
// numbers them.
std::set<dev_t> MarkedFileSystems() {
  std::set<dev_t> marked;
  DIR* dir = ::opendir("/proc/self/fdinfo");
  while (dirent* e = dir ? ::readdir(dir) : nullptr) {
    std::ifstream info(std::string("/proc/self/fdinfo/") + e->d_name);
    std::string line;
    unsigned sdev = 0;
    while (std::getline(info, line))
      if (std::sscanf(line.c_str(), "fanotify sdev:%x", &sdev) == 1)
        marked.insert(makedev(sdev >> 20, sdev & 0xfffff));
  }
  if (dir) ::closedir(dir);
  return marked;
}

// The ext4 stand-ins are taken as the kernel's NTFS and FAT mounts would be.
bool Ext4Fits(std::string_view, std::string_view mount_type) {
  return mount_type == "ext4";
}

class HelperWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "loop devices and mounts need root";
    given_mnt_ = dir_.File("given");
    ext4_mnt_ = dir_.File("ext4");
    std::filesystem::create_directories(given_mnt_);
    std::filesystem::create_directories(ext4_mnt_);
    ASSERT_TRUE(vt::test::Run("mkfs.ext4 -q -F '" + dir_.File("given.img") + "' 8M"));
    ASSERT_TRUE(vt::test::Run("mkfs.ext4 -q -F '" + dir_.File("ext4.img") + "' 8M"));
    given_dev_ =
        vt::test::CommandOutput("losetup -f --show '" + dir_.File("given.img") + "' 2>/dev/null");
    ext4_dev_ =
        vt::test::CommandOutput("losetup -f --show '" + dir_.File("ext4.img") + "' 2>/dev/null");
    if (given_dev_.empty() || ext4_dev_.empty()) GTEST_SKIP() << "no loop device can be attached";
    if (!MountGiven() || !vt::test::Run("mount -t ext4 " + ext4_dev_ + " '" + ext4_mnt_ + "'"))
      GTEST_SKIP() << "the volumes cannot be mounted here";
    ext4_mounted_ = true;
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    program_ = base::Fd(fds[0]);
    helper_ = base::Fd(fds[1]);
  }
  void TearDown() override {
    watch_.reset();
    if (!fuse_mnt_.empty()) vt::test::Run("fusermount -u '" + fuse_mnt_ + "'");
    if (given_mounted_) Unmount(given_mnt_);
    if (ext4_mounted_) Unmount(ext4_mnt_);
    for (const std::string& d : {given_dev_, ext4_dev_})
      if (!d.empty()) vt::test::Run("losetup -d " + d);
  }

  bool MountGiven() {
    given_mounted_ = vt::test::Run("mount -t ext4 " + given_dev_ + " '" + given_mnt_ + "'");
    return given_mounted_;
  }
  bool Unmount(const std::string& mnt) { return vt::test::Run("umount '" + mnt + "'"); }

  void Watch() {
    watch_ = std::make_unique<MountWatch>(
        helper_.get(), "/proc/self/mountinfo",
        [this] {
          return std::vector<GivenDevice>{{given_dev_, "ext4"}};
        },
        [] {}, Ext4Fits);
    watch_->Start();
  }

  // The next record within a generous time; kListEnd stands for none.
  HelperRecord Next() {
    pollfd p{program_.get(), POLLIN, 0};
    HelperRecord r;
    base::Fd fd(-1);
    if (::poll(&p, 1, 30000) <= 0 || ReceiveRecord(program_.get(), r, fd) != ReceiveStatus::kRecord)
      return {HelperKind::kListEnd, 0, {}};
    return r;
  }

  // Reads records until one of `kind` about `text` comes; every record read is kept.
  bool WaitFor(HelperKind kind, const std::string& text) {
    for (;;) {
      HelperRecord r = Next();
      if (r.kind == HelperKind::kListEnd) return false;
      seen_.push_back(r);
      if (r.kind == kind && (r.texts[0] == text || r.texts[2] == text)) return true;
    }
  }

  void Touch(const std::string& file) { std::ofstream(file) << "x"; }

  // The user's folder: a/b/win, where a volume may be mounted, and c/b/win, a link to the root
  // of the volume that is not given.
  std::string UserHome() {
    std::string home = dir_.File("home");
    std::filesystem::create_directories(home + "/a/b/win");
    std::filesystem::create_directories(home + "/c/b");
    std::filesystem::create_directory_symlink(ext4_mnt_, home + "/c/b/win");
    EXPECT_TRUE(vt::test::Run("chown -hR " + std::to_string(User()) + " '" + home + "'"));
    return home;
  }

  // Starts a watch afresh; true when it said it watches (Start has sent that when it returns).
  // What the last watch said after it was last asked (a mount made by another test may have
  // had it look again) is read first, so that only this watch's words count.
  bool StartsWatching() {
    watch_.reset();
    ReadWaiting();
    Watch();
    return ReadWaiting();
  }

  // Reads the records waiting now; true when one said a volume is watched.
  bool ReadWaiting() {
    bool watching = false;
    pollfd p{program_.get(), POLLIN, 0};
    while (::poll(&p, 1, 0) > 0) {
      HelperRecord r;
      base::Fd fd(-1);
      if (ReceiveRecord(program_.get(), r, fd) != ReceiveStatus::kRecord) break;
      seen_.push_back(r);
      watching = watching || r.kind == HelperKind::kWatching;
    }
    return watching;
  }

  // Lists `device` in `sys` as a loop device of `image` whose first sector is a FAT boot
  // sector; it still mounts as ext4.
  void ListAsFat(vt::test::FakeSysfs& sys, const std::string& device, const std::string& image);

  // Says hello to a helper being served and reads its listing; the number of volumes listed.
  int HelloAndListing() {
    if (!SendHello(program_.get())) return -1;
    int listed = 0;
    for (HelperRecord r = Next(); r.kind != HelperKind::kListEnd; r = Next())
      listed += r.kind == HelperKind::kVolume;
    return listed;
  }

  dev_t GivenDeviceNumber() {
    struct stat st {};
    ::stat(given_dev_.c_str(), &st);
    return st.st_rdev;
  }

  vt::test::TempDir dir_;
  std::string given_mnt_, ext4_mnt_, given_dev_, ext4_dev_, fuse_mnt_;
  bool given_mounted_ = false, ext4_mounted_ = false;
  base::Fd program_{-1}, helper_{-1};
  std::unique_ptr<MountWatch> watch_;
  std::vector<HelperRecord> seen_;
};

TEST_F(HelperWatchTest, NamesOnAVolumeItDoesNotGiveAreNeverForwarded) {
  Watch();
  ASSERT_TRUE(WaitFor(HelperKind::kWatching, given_mnt_));
  Touch(ext4_mnt_ + "/private-ext4-name");
  Touch("/tmp/vt-private-tmp-name-" + std::to_string(::getpid()));
  Touch(given_mnt_ + "/marker");
  ASSERT_TRUE(WaitFor(HelperKind::kChange, "marker"));
  std::filesystem::remove("/tmp/vt-private-tmp-name-" + std::to_string(::getpid()));
  for (const HelperRecord& r : seen_) {
    EXPECT_EQ(r.texts[0], given_mnt_);
    EXPECT_EQ(r.texts[2].find("private"), std::string::npos) << r.texts[2];
  }
}

TEST_F(HelperWatchTest, AWatchedVolumeUnmountsAndIsWatchedAgainWhenMountedAgain) {
  Watch();
  ASSERT_TRUE(WaitFor(HelperKind::kWatching, given_mnt_));
  Touch(given_mnt_ + "/before");
  ASSERT_TRUE(WaitFor(HelperKind::kChange, "before"));
  // Nothing the helper holds keeps the volume busy.
  ASSERT_TRUE(Unmount(given_mnt_));
  given_mounted_ = false;
  ASSERT_TRUE(MountGiven());
  ASSERT_TRUE(WaitFor(HelperKind::kWatching, given_mnt_));
  // What changed meanwhile is unknown: the program is told to read the volume again.
  ASSERT_TRUE(WaitFor(HelperKind::kOverflow, given_mnt_));
  Touch(given_mnt_ + "/after");
  EXPECT_TRUE(WaitFor(HelperKind::kChange, "after"));
}

}  // namespace
}  // namespace vt::volume

namespace vt::volume {
namespace {

// An administrator mounted the given volume in the user's folder; she swaps a folder on the way
// for one whose b/win leads to another file system while her helper starts watching.
TEST_F(HelperWatchTest, AFolderSwappedOnTheWayToAMountLeadsTheWatchNowhereElse) {
  std::string home = UserHome();
  ASSERT_TRUE(Unmount(given_mnt_));
  given_mounted_ = false;
  given_mnt_ = home + "/a/b/win";
  ASSERT_TRUE(MountGiven());
  {
    FolderSwap swap(home);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      bool watching = StartsWatching();
      std::set<dev_t> marked = MarkedFileSystems();
      EXPECT_EQ(marked.size(), watching ? 1u : 0u) << "attempt " << attempt;
      EXPECT_TRUE(marked.empty() || *marked.begin() == GivenDeviceNumber())
          << "attempt " << attempt;
      if (HasFailure()) break;
    }
  }
  // Once the folders stand still, a watch started afresh watches the volume, and only it.
  ASSERT_TRUE(StartsWatching());
  Touch(ext4_mnt_ + "/private-ext4-name");
  Touch(given_mnt_ + "/marker");
  ASSERT_TRUE(WaitFor(HelperKind::kChange, "marker"));
  for (const HelperRecord& r : seen_) EXPECT_EQ(r.texts[2].find("private"), std::string::npos);
}

// A FUSE mount whose source text names a given device is not that device, wherever its path
// leads. This machine's users may not open /dev/fuse, so root mounts it as she would.
TEST_F(HelperWatchTest, AFuseMountNamedAfterAGivenDeviceIsNeverWatched) {
  std::string home = UserHome();
  ASSERT_TRUE(Unmount(given_mnt_));
  given_mounted_ = false;
  ASSERT_TRUE(vt::test::Run("mkfs.vfat -C '" + dir_.File("fat.img") + "' 4096 >/dev/null"));
  if (!vt::test::Run("fusefat -o ro,fsname=" + given_dev_ + " '" + dir_.File("fat.img") + "' '" +
                     home + "/a/b/win' >/dev/null 2>&1"))
    GTEST_SKIP() << "no FUSE mount can be made here";
  fuse_mnt_ = home + "/a/b/win";
  {
    FolderSwap swap(home);
    for (int attempt = 0; attempt < kAttempts && !HasFailure(); ++attempt) {
      EXPECT_FALSE(StartsWatching()) << "attempt " << attempt;
      EXPECT_TRUE(MarkedFileSystems().empty()) << "attempt " << attempt;
    }
  }
}

}  // namespace
}  // namespace vt::volume

namespace vt::volume {
namespace {

// Writes a sound FAT boot sector (one mkfs.fat made for `image`, a file of the device's size)
// into the first 512 bytes, which ext4 leaves unused, so the device still mounts as ext4; or
// clears that sector, as writing another file system over the device would.
bool SetFatBootSector(const std::string& device, const std::string& image, bool fat) {
  char sector[512] = {};
  if (fat) {
    if (!vt::test::Run("rm -f '" + image + "' && mkfs.fat -C '" + image + "' 8192 >/dev/null"))
      return false;
    base::Fd boot(::open(image.c_str(), O_RDONLY | O_CLOEXEC));
    if (boot.get() < 0 || ::pread(boot.get(), sector, sizeof sector, 0) != sizeof sector)
      return false;
  }
  base::Fd fd(::open(device.c_str(), O_WRONLY | O_CLOEXEC));
  return fd.get() >= 0 && ::pwrite(fd.get(), sector, sizeof sector, 0) == sizeof sector &&
         ::fsync(fd.get()) == 0;
}

void HelperWatchTest::ListAsFat(vt::test::FakeSysfs& sys, const std::string& device,
                                const std::string& image) {
  const std::string name = std::filesystem::path(device).filename().string();
  struct stat st {};
  ASSERT_EQ(::stat(device.c_str(), &st), 0);
  sys.Disk(name, std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)), 16384,
           false, false);
  sys.Write(name + "/loop/backing_file", image);
  ASSERT_TRUE(SetFatBootSector(device, dir_.File("fat-boot.img"), true));
}

// A probe that reads a loop device as one FAT32 volume: the helper's own look at the boot sector
// decides.
void FatProbe(const ProbeRequest& r, int answer) {
  SendRecord(answer, {HelperKind::kVolume, 0, {"", "FAT32", ""}, 0, r.size});
  SendRecord(answer, {HelperKind::kListEnd, 0, {}});
}

// Options of a helper that lists the devices of `sys` through FatProbe and watches their mounts,
// making its listing again at every change.
HelperOptions FatListingOptions(vt::test::FakeSysfs& sys) {
  HelperOptions options;
  options.sources = sys.Sources();
  options.sources.mountinfo = "/proc/self/mountinfo";
  options.probe = FatProbe;
  options.watch_changes = true;
  options.refresh_interval = std::chrono::milliseconds(0);
  // The ext4 superblock behind the FAT boot sector stays out of the helper's look.
  options.refuse_other_signatures = false;
  return options;
}

// Both devices are listed; then the first is rewritten (no longer a given volume) and mounted.
// Its mount is not watched from the old listing: the listing is made again first.
TEST_F(HelperWatchTest, ADeviceRewrittenAndMountedSinceTheListingIsNotWatched) {
  ASSERT_TRUE(Unmount(given_mnt_));
  given_mounted_ = false;
  ASSERT_TRUE(Unmount(ext4_mnt_));
  ext4_mounted_ = false;
  // The one rewritten comes first in the listing, so that a watch of it would be said first.
  std::string rewritten = given_dev_, kept = ext4_dev_;
  std::string rewritten_mnt = given_mnt_, kept_mnt = ext4_mnt_;
  if (DeviceNameLess(std::filesystem::path(kept).filename().string(),
                     std::filesystem::path(rewritten).filename().string())) {
    std::swap(rewritten, kept);
    std::swap(rewritten_mnt, kept_mnt);
  }
  vt::test::FakeSysfs sys(dir_);
  for (const std::string& device : {rewritten, kept})
    ASSERT_NO_FATAL_FAILURE(
        ListAsFat(sys, device, dir_.File(device == given_dev_ ? "given.img" : "ext4.img")));
  HelperOptions options = FatListingOptions(sys);
  options.mount_type_fits = Ext4Fits;
  std::future<int> served =
      std::async(std::launch::async, [&] { return ServeVolumeHelper(helper_.get(), options); });
  // On a failed assertion too, the helper ends before the future waits for it.
  struct HangUp {
    base::Fd& program;
    ~HangUp() { program = base::Fd(-1); }
  } hang_up{program_};
  EXPECT_EQ(HelloAndListing(), 2);

  ASSERT_TRUE(SetFatBootSector(rewritten, "", false));
  ASSERT_TRUE(vt::test::Run("mount -t ext4 " + rewritten + " '" + rewritten_mnt + "'"));
  given_mnt_ = rewritten_mnt;
  given_mounted_ = true;
  ASSERT_TRUE(vt::test::Run("mount -t ext4 " + kept + " '" + kept_mnt + "'"));
  ext4_mnt_ = kept_mnt;
  ext4_mounted_ = true;
  ASSERT_TRUE(WaitFor(HelperKind::kWatching, kept_mnt));
  for (const HelperRecord& r : seen_) EXPECT_NE(r.texts[0], rewritten_mnt);
  struct stat st {};
  ::stat(rewritten.c_str(), &st);
  EXPECT_EQ(MarkedFileSystems().count(st.st_rdev), 0u);
  program_ = base::Fd(-1);
  served.get();
}

// A device listed as FAT (its boot sector still says so) but mounted with another driver, as a
// user could mount ext4 and write a FAT boot sector back before the listing is made again: the
// mount is not what was listed and is not watched.
TEST_F(HelperWatchTest, AMountWhoseTypeDoesNotFitTheListedFileSystemIsNotWatched) {
  EXPECT_TRUE(MountTypeFits("NTFS", "ntfs3"));
  EXPECT_TRUE(MountTypeFits("FAT16", "vfat"));
  EXPECT_FALSE(MountTypeFits("FAT32", "ext4"));
  EXPECT_FALSE(MountTypeFits("NTFS", "fuseblk"));
  EXPECT_FALSE(MountTypeFits("ext4", "ext4"));
  ASSERT_TRUE(Unmount(given_mnt_));
  given_mounted_ = false;
  vt::test::FakeSysfs sys(dir_);
  ASSERT_NO_FATAL_FAILURE(ListAsFat(sys, given_dev_, dir_.File("given.img")));
  HelperOptions options = FatListingOptions(sys);
  // Each look at the mount table asks about the ext4 mount; once it has been asked twice, the
  // first look (the one after the mount) is over, with whatever it watched said.
  std::atomic<int> asked{0};
  options.mount_type_fits = [&](std::string_view file_system, std::string_view type) {
    if (type == "ext4") ++asked;
    return MountTypeFits(file_system, type);
  };
  std::future<int> served =
      std::async(std::launch::async, [&] { return ServeVolumeHelper(helper_.get(), options); });
  struct HangUp {
    base::Fd& program;
    ~HangUp() { program = base::Fd(-1); }
  } hang_up{program_};
  ASSERT_EQ(HelloAndListing(), 1);
  ASSERT_TRUE(MountGiven());
  const std::string other = dir_.File("other");
  std::filesystem::create_directories(other);
  ASSERT_TRUE(vt::test::WaitUntil([&] { return asked >= 1; }, 30000, 10));
  ASSERT_TRUE(vt::test::Run("mount -t tmpfs none '" + other + "'"));
  const bool looked_again = vt::test::WaitUntil([&] { return asked >= 2; }, 30000, 10);
  const std::set<dev_t> marked = MarkedFileSystems();
  vt::test::Run("umount '" + other + "'");
  ASSERT_TRUE(looked_again);
  EXPECT_FALSE(ReadWaiting());
  EXPECT_EQ(marked.count(GivenDeviceNumber()), 0u);
  program_ = base::Fd(-1);
  served.get();
}

}  // namespace
}  // namespace vt::volume
