// The helper's change forwarding on real mounts: only the volumes it gives are watched, a watched
// volume unmounts while the helper runs, and after a remount its changes come again. Which
// volumes are given is the listing's business; here the given one is an ext4 loop device, as
// this kernel's fanotify watches ext4 but not FUSE mounts (ntfs-3g), and the other one, beside
// it, is the same kind, so only being given tells them apart.
#include "platform/volume/helper_watch.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/volume/disk_image.h"
#include "platform/volume/helper_protocol.h"

namespace vt::volume {
namespace {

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
        [this] { return std::vector<std::string>{given_dev_}; }, [] {});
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

  vt::test::TempDir dir_;
  std::string given_mnt_, ext4_mnt_, given_dev_, ext4_dev_;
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
