// The helper while the device under a volume it listed changes: root writes another file system
// over a listed FAT loop device, detaches it, or unmounts the file system its image lies on,
// while the program asks for the volume or holds a window of it open.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/volume/disk_image.h"
#include "platform/volume/helper_protocol.h"
#include "platform/volume/helper_server.h"
#include "platform/volume/served_window.h"
#include "platform/volume/sysfs.h"

namespace vt::volume {
namespace {

using namespace std::chrono_literals;

constexpr uint64_t kImageBytes = 16 << 20;

// Waits for `done` up to a bound far beyond what it needs on a well machine.
bool Eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 300; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return done();
}

// The descriptors of this process (the helper serves from a thread of it) open on `device`.
int OpenedHere(const std::string& device) {
  int count = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    count += std::filesystem::read_symlink(e.path(), ec).string() == device;
  }
  return count;
}

class HelperChangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "loop devices and mounts need root";
    // The image lies on a file system of the test's own, which must unmount at the end.
    store_ = dir_.File("store");
    std::filesystem::create_directories(store_);
    if (::mount("vt-change", store_.c_str(), "tmpfs", 0, "size=64m") != 0)
      GTEST_SKIP() << "no tmpfs can be mounted here";
    mounted_ = true;
    image_ = store_ + "/fat.img";
    ASSERT_TRUE(vt::test::Run("mkfs.fat -F 16 -n LISTED -C '" + image_ + "' " +
                              std::to_string(kImageBytes / 1024) + " >/dev/null"));
    device_ = vt::test::CommandOutput("losetup -f --show '" + image_ + "' 2>/dev/null");
    if (device_.empty()) GTEST_SKIP() << "no loop device can be attached";
  }
  void TearDown() override {
    window_.reset();
    program_ = base::Fd(-1);
    if (served_.valid()) served_.get();
    if (!device_.empty()) vt::test::Run("losetup -d " + device_ + " 2>/dev/null");
    if (mounted_) Eventually([&] { return ::umount(store_.c_str()) == 0; });
  }

  // Starts the helper and takes its listing; the record of the test's device.
  HelperRecord Serve() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    program_ = base::Fd(fds[0]);
    helper_ = base::Fd(fds[1]);
    served_ = std::async(std::launch::async,
                         [this] { return ServeVolumeHelper(helper_.get(), HelperOptions{}); });
    EXPECT_TRUE(SendHello(program_.get()));
    HelperRecord ours;
    base::Fd fd(-1);
    for (HelperRecord r = Next(fd); r.kind != HelperKind::kListEnd; r = Next(fd))
      if (r.kind == HelperKind::kVolume && r.texts[0] == device_) ours = r;
    return ours;
  }

  HelperRecord Next(base::Fd& fd) {
    HelperRecord r;
    if (ReceiveRecord(program_.get(), r, fd) != ReceiveStatus::kRecord)
      r.kind = HelperKind::kListEnd;
    return r;
  }

  // Asks for the listed volume; the answer's kind, and the window when it is served.
  HelperKind Open(const HelperRecord& listed) {
    EXPECT_TRUE(SendRecord(
        program_.get(),
        {HelperKind::kOpen, 0, {listed.texts[0], "", ""}, listed.offset, listed.length}));
    base::Fd fd(-1);
    HelperRecord r = Next(fd);
    if (r.kind == HelperKind::kServed) window_ = ServedWindow::Attach(std::move(fd));
    return r.kind;
  }

  std::vector<uint8_t> ReadWindow(uint64_t offset, size_t count) {
    std::vector<uint8_t> got(count);
    got.resize(window_->Read(got.data(), count, offset));
    return got;
  }

  vt::test::TempDir dir_;
  std::string store_, image_, device_;
  bool mounted_ = false;
  base::Fd program_{-1}, helper_{-1};
  std::future<int> served_;
  std::unique_ptr<ServedWindow> window_;
};

TEST_F(HelperChangeTest, AFatDeviceRewrittenWithAnotherFileSystemIsNoLongerGiven) {
  HelperRecord listed = Serve();
  ASSERT_EQ(listed.texts[1], "FAT16");
  ASSERT_EQ(Open(listed), HelperKind::kServed);
  ASSERT_TRUE(window_);
  ASSERT_EQ(ReadWindow(0, 512), vt::test::ReadBytes(image_, 0, 512));

  // Root writes an ext4 file system of the same size, holding a file only root may read, over
  // the device, without mounting anything: neither sysfs nor the mount table changes.
  std::string secret = dir_.File("secret");
  std::string ext4 = dir_.File("ext4.img");
  std::filesystem::create_directories(secret + "/rootonly");
  ASSERT_TRUE(vt::test::Run(
      "printf 'root only secret' > '" + secret + "/rootonly/secret.txt' && chmod 0600 '" + secret +
      "/rootonly/secret.txt' && truncate -s " + std::to_string(kImageBytes) + " '" + ext4 +
      "' && mkfs.ext4 -q -F -d '" + secret + "' '" + ext4 + "' && dd if='" + ext4 +
      "' of=" + device_ + " bs=1M conv=fsync status=none"));
  const std::vector<uint8_t> rewritten = vt::test::ReadBytes(ext4, 0, 64 * 1024);

  // The window held across the rewrite, read after a pause, serves none of the new bytes.
  std::this_thread::sleep_for(1500ms);
  std::vector<uint8_t> held = ReadWindow(0, rewritten.size());
  EXPECT_NE(held, rewritten);
  EXPECT_TRUE(held.empty()) << "the window goes on after its device changed";

  // Asked for again, the volume is refused: it is not the FAT volume that was listed.
  window_.reset();
  EXPECT_EQ(Open(listed), HelperKind::kRefused);
  if (window_) {
    EXPECT_NE(ReadWindow(0, rewritten.size()), rewritten);
  }
}

TEST_F(HelperChangeTest, AnIdleWindowHoldsNothingSoTheDeviceDetachesAndItsFileSystemUnmounts) {
  HelperRecord listed = Serve();
  ASSERT_EQ(listed.texts[1], "FAT16");
  ASSERT_EQ(Open(listed), HelperKind::kServed);
  ASSERT_TRUE(window_);
  const std::vector<uint8_t> first = vt::test::ReadBytes(image_, 0, 4096);
  ASSERT_EQ(ReadWindow(0, 4096), first);

  // Idle, the window lets go of the device, and opens it again at its next read.
  EXPECT_TRUE(Eventually([&] { return OpenedHere(device_) == 0; }))
      << "the idle window still holds " << device_;
  EXPECT_EQ(ReadWindow(0, 4096), first);

  // Root detaches the device and unmounts the file system the image lies on while the program
  // keeps the window open.
  EXPECT_TRUE(vt::test::Run("losetup -d " + device_));
  const std::string name = device_.substr(device_.rfind('/') + 1);
  EXPECT_TRUE(Eventually([&] { return !sysfs::Exists("/sys/block/" + name + "/loop"); }))
      << device_ << " stays bound";
  device_.clear();
  EXPECT_TRUE(Eventually([&] { return ::umount(store_.c_str()) == 0; }))
      << "the image's file system stays busy";
  mounted_ = false;
  // The window reads nothing more: its device is gone.
  EXPECT_TRUE(ReadWindow(0, 4096).empty());
}

}  // namespace
}  // namespace vt::volume
