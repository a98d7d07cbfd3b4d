// The helper on real loop devices: a disk image with an ext4 partition beside an NTFS one,
// attached with and without partition devices. What the helper gives must read the NTFS
// volume's bytes and nothing else, and must not change a loop device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "platform/volume/disk_image.h"
#include "platform/volume/helper_protocol.h"
#include "platform/volume/served_window.h"
#include "platform/volume/sysfs.h"
#include "volume_helper/helper_server.h"
#include "volume_helper/probe_child.h"

namespace vt::volume {
namespace {

constexpr uint64_t kExt4At = 2048 * 512, kExt4Bytes = 8192 * 512;
constexpr uint64_t kNtfsAt = 10240 * 512, kNtfsBytes = 16384 * 512;

std::string BackingOf(const std::string& device) {
  std::string name = device.substr(device.rfind('/') + 1);
  return sysfs::ReadLine("/sys/block/" + name + "/loop/backing_file").value_or("");
}

class HelperLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "loop devices need root";
    image_ = dir_.File("disk.img");
    std::string ntfs = dir_.File("ntfs.img");
    ASSERT_TRUE(vt::test::MakePartitionedImage(
        image_, 24,
        "label: dos\\nstart=2048, size=8192, type=83\\nstart=10240, size=16384, type=7\\n"));
    ASSERT_TRUE(vt::test::MakeNtfsImage(ntfs, 8));
    ASSERT_TRUE(vt::test::Run("mkfs.ext4 -q -F -E offset=" + std::to_string(kExt4At) + " '" +
                              image_ + "' 4M && dd if='" + ntfs + "' of='" + image_ +
                              "' bs=512 seek=10240 conv=notrunc status=none"));
    parted_ = vt::test::CommandOutput("losetup -r -f --show -P '" + image_ + "' 2>/dev/null");
    plain_ = vt::test::CommandOutput("losetup -r -f --show '" + image_ + "' 2>/dev/null");
    if (parted_.empty() || plain_.empty()) GTEST_SKIP() << "no loop device can be attached";
    // Where the kernel scans loop devices for partitions, it names them at once; their nodes
    // follow.
    std::string name = parted_.substr(parted_.rfind('/') + 1);
    partitions_ = !sysfs::Partitions("/sys/block/" + name).empty();
    for (int i = 0; partitions_ && i < 100 && ::access((parted_ + "p2").c_str(), F_OK) != 0; ++i)
      vt::test::Run("udevadm settle 2>/dev/null; sleep 0.05");
  }
  void TearDown() override {
    program_ = base::Fd(-1);
    if (served_.valid()) served_.get();
    for (const std::string& d : {parted_, plain_})
      if (!d.empty()) vt::test::Run("losetup -d " + d);
  }

  void Serve(HelperOptions options = {}) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    program_ = base::Fd(fds[0]);
    helper_ = base::Fd(fds[1]);
    served_ = std::async(std::launch::async,
                         [this, options] { return ServeVolumeHelper(helper_.get(), options); });
    ASSERT_TRUE(SendHello(program_.get()));
  }

  HelperRecord Next(base::Fd& fd) {
    HelperRecord r;
    EXPECT_EQ(ReceiveRecord(program_.get(), r, fd), ReceiveStatus::kRecord);
    return r;
  }

  bool Ours(const std::string& device) const {
    return device == plain_ || device.starts_with(parted_ + "p") || device == parted_;
  }

  // The volumes listed on this test's loop devices, as "device@offset+length".
  std::vector<std::string> OurListing(std::vector<HelperRecord>& records) {
    base::Fd fd(-1);
    EXPECT_EQ(Next(fd).kind, HelperKind::kHello);
    std::vector<std::string> ours;
    for (HelperRecord r = Next(fd); r.kind != HelperKind::kListEnd; r = Next(fd)) {
      if (r.kind != HelperKind::kVolume) continue;
      if (Ours(r.texts[0])) {
        ours.push_back(r.texts[0] + "@" + std::to_string(r.offset) + "+" +
                       std::to_string(r.length));
        records.push_back(r);
      }
    }
    return ours;
  }

  HelperRecord Open(const std::string& device, uint64_t offset, uint64_t length, base::Fd& fd) {
    EXPECT_TRUE(
        SendRecord(program_.get(), {HelperKind::kOpen, 0, {device, "", ""}, offset, length}));
    HelperRecord r;
    do {
      r = Next(fd);
    } while (r.kind == HelperKind::kChange || r.kind == HelperKind::kWatching ||
             r.kind == HelperKind::kOverflow);
    return r;
  }

  vt::test::TempDir dir_;
  std::string image_, parted_, plain_;
  bool partitions_ = false;  // the kernel made partition devices for parted_
  base::Fd program_{-1}, helper_{-1};
  std::future<int> served_;
};

TEST_F(HelperLoopTest, GivesTheNtfsVolumesBytesOnlyAndNoLoopDeviceNode) {
  Serve();
  std::vector<HelperRecord> records;
  std::vector<std::string> listed = OurListing(records);
  const std::string size = std::to_string(kNtfsBytes), at = std::to_string(kNtfsAt);
  std::vector<std::string> expected_listing = {
      partitions_ ? parted_ + "p2@0+" + size : parted_ + "@" + at + "+" + size,
      plain_ + "@" + at + "+" + size};
  std::sort(listed.begin(), listed.end());
  std::sort(expected_listing.begin(), expected_listing.end());
  EXPECT_EQ(listed, expected_listing);

  const std::string image = image_;
  std::vector<uint8_t> expected = vt::test::ReadBytes(image, kNtfsAt, 4096);
  std::vector<uint8_t> last = vt::test::ReadBytes(image, kNtfsAt + kNtfsBytes - 512, 512);
  for (const HelperRecord& v : records) {
    SCOPED_TRACE(v.texts[0]);
    base::Fd fd(-1);
    HelperRecord answer = Open(v.texts[0], v.offset, v.length, fd);
    ASSERT_EQ(answer.kind, HelperKind::kServed) << "a loop device's volume is served, never handed";
    std::unique_ptr<ServedWindow> window = ServedWindow::Attach(std::move(fd));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Length(), kNtfsBytes);
    EXPECT_EQ(window->Info().name, "NTFS");
    std::vector<uint8_t> got(4096);
    ASSERT_EQ(window->Read(got.data(), got.size(), 0), got.size());
    EXPECT_EQ(got, expected);
    // Up to the window's end and not a byte further: the ext4 partition lies before it and the
    // end of the image after it, and neither can be reached.
    ASSERT_EQ(window->Read(got.data(), got.size(), kNtfsBytes - 512), 512u);
    got.resize(512);
    EXPECT_EQ(got, last);
    EXPECT_EQ(window->Read(got.data(), got.size(), kNtfsBytes), 0u);
    EXPECT_EQ(window->Read(got.data(), got.size(), UINT64_MAX - 100), 0u);
  }

  const struct {
    std::string device;
    uint64_t offset, length;
  } refused[] = {
      {plain_, 0, 0},                       // the whole disk, with its table
      {plain_, kExt4At, kExt4Bytes},        // the ext4 partition
      {plain_, kNtfsAt - 512, kNtfsBytes},  // a window that starts before the volume
      {plain_, kNtfsAt, kNtfsBytes + 512},  // and one that runs past it
      {parted_, 0, 0},
      {parted_ + "p1", 0, 0},
  };
  for (const auto& q : refused) {
    base::Fd fd(-1);
    EXPECT_EQ(Open(q.device, q.offset, q.length, fd).kind, HelperKind::kRefused)
        << q.device << "@" << q.offset << "+" << q.length;
    EXPECT_EQ(fd.get(), -1);
  }
}

// A probe child made to lie names windows of the disk read for its table: the parent's own look
// at the boot sector each one names gives only the NTFS volume, and no byte past its end.
TEST_F(HelperLoopTest, WhatALyingProbeNamesIsCheckedAgainstTheBootSectorItNames) {
  const uint64_t whole = 24 << 20;
  const std::string ntfs = std::to_string(kNtfsAt) + "+" + std::to_string(kNtfsBytes);
  const struct {
    const char* lie;
    std::vector<ProbedVolume> named;
    std::vector<std::string> listed;
  } cases[] = {
      {"the whole disk, table and all, is FAT", {{0, 0, whole, "FAT32", ""}}, {}},
      {"the NTFS volume runs to the disk's end",
       {{2, kNtfsAt, whole - kNtfsAt, "NTFS", ""}},
       {ntfs}},
      {"the ext4 partition is NTFS", {{1, kExt4At, kExt4Bytes, "NTFS", ""}}, {}},
      {"the NTFS volume is FAT", {{2, kNtfsAt, kNtfsBytes, "FAT16", ""}}, {}},
      {"a window starts before the NTFS volume", {{2, kNtfsAt - 512, kNtfsBytes, "NTFS", ""}}, {}},
      {"the NTFS entry spans a Linux partition",
       {{2, kNtfsAt, whole - kNtfsAt, "NTFS", ""}, {3, kNtfsAt + kNtfsBytes, 1 << 20, "", ""}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lie);
    HelperOptions options;
    options.probe = [named = c.named](const ProbeRequest& r, int answer) {
      for (const ProbedVolume& v : named)
        if (r.read_table && r.size == 24u << 20)
          SendRecord(answer,
                     {HelperKind::kVolume, v.number, {"", v.file_system, ""}, v.offset, v.length});
      SendRecord(answer, {HelperKind::kListEnd, 0, {}});
    };
    Serve(options);
    std::vector<HelperRecord> records;
    std::vector<std::string> listed;
    for (const std::string& v : OurListing(records))
      if (v.starts_with(plain_ + "@")) listed.push_back(v.substr(plain_.size() + 1));
    EXPECT_EQ(listed, c.listed);
    program_ = base::Fd(-1);
    served_.get();
  }
}

// The loop driver checks only that the caller holds an open descriptor for these two: nothing
// the helper gives may be one that reaches it.
TEST_F(HelperLoopTest, NoDescriptorItGivesDetachesOrSwapsALoopDevice) {
  Serve();
  std::vector<HelperRecord> records;
  OurListing(records);
  ASSERT_FALSE(records.empty());
  std::string other = dir_.File("other.img");
  ASSERT_TRUE(vt::test::Run("truncate -s 24M '" + other + "'"));
  base::Fd swap_in(::open(other.c_str(), O_RDONLY | O_CLOEXEC));
  std::vector<base::Fd> given;
  for (const HelperRecord& v : records) {
    base::Fd fd(-1);
    HelperRecord answer = Open(v.texts[0], v.offset, v.length, fd);
    ASSERT_GE(fd.get(), 0);
    if (answer.kind == HelperKind::kServed) {
      // The window's own socket, and the buffer that rides on it.
      HelperRecord window;
      base::Fd buffer(-1);
      ASSERT_EQ(ReceiveRecord(fd.get(), window, buffer), ReceiveStatus::kRecord);
      ASSERT_EQ(window.kind, HelperKind::kWindow);
      given.push_back(std::move(buffer));
    }
    given.push_back(std::move(fd));
  }
  const std::string backing = BackingOf(plain_);
  for (const base::Fd& fd : given) {
    EXPECT_NE(::ioctl(fd.get(), LOOP_CHANGE_FD, swap_in.get()), 0);
    EXPECT_NE(::ioctl(fd.get(), LOOP_CLR_FD, 0), 0);
    // The buffer cannot be written through, nor resized under the helper.
    EXPECT_NE(::ftruncate(fd.get(), 0), 0);
  }
  EXPECT_EQ(BackingOf(plain_), backing);
  EXPECT_EQ(BackingOf(parted_), backing);
  // And the helper took no lock on any device.
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line))
    EXPECT_EQ(line.find(" " + std::to_string(::getpid()) + " "), std::string::npos) << line;
}

}  // namespace
}  // namespace vt::volume
