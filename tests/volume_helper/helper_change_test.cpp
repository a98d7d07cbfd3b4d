// The helper while the device under a volume it listed changes: root writes another file system
// over a listed FAT loop device, gives the loop device another file or another offset, moves the
// partition, detaches it, or unmounts the file system its image lies on, while the program keeps
// reading a window of it or asks for it again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/volume/disk_image.h"
#include "platform/volume/helper_protocol.h"
#include "platform/volume/own_devices.h"
#include "platform/volume/served_window.h"
#include "platform/volume/sysfs.h"
#include "volume_helper/helper_server.h"

namespace vt::volume {
namespace {

using namespace std::chrono_literals;

constexpr uint64_t kFatBytes = 16 << 20;
constexpr char kSecret[] = "root only secret, never served";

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

bool Ioctl(const std::string& device, const std::function<bool(int)>& call) {
  base::Fd fd(::open(device.c_str(), O_RDONLY | O_CLOEXEC));
  return fd.get() >= 0 && call(fd.get());
}

// A reader who keeps reading the whole window, one pass every `period`, until a read fails.
class Reader {
 public:
  Reader(const ServedWindow& window, std::chrono::milliseconds period)
      : thread_([this, &window, period] {
          std::vector<uint8_t> bytes(window.Length());
          while (!stop_) {
            size_t got = window.Read(bytes.data(), bytes.size(), 0);
            if (std::search(bytes.begin(), bytes.begin() + got, kSecret,
                            kSecret + sizeof kSecret - 1) != bytes.begin() + got)
              saw_secret_ = true;
            if (got < bytes.size()) break;
            ++passes_;
            std::this_thread::sleep_for(period);
          }
          ended_ = true;
        }) {}
  ~Reader() {
    stop_ = true;
    thread_.join();
  }
  int Passes() const { return passes_; }
  bool Ended() const { return ended_; }
  bool SawSecret() const { return saw_secret_; }

 private:
  std::atomic<bool> stop_{false}, ended_{false}, saw_secret_{false};
  std::atomic<int> passes_{0};
  std::thread thread_;
};

class HelperChangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "loop devices and mounts need root";
    // The image lies on a file system of the test's own, which must unmount at the end.
    store_ = dir_.File("store");
    std::filesystem::create_directories(store_);
    if (::mount("vt-change", store_.c_str(), "tmpfs", 0, "size=96m") != 0)
      GTEST_SKIP() << "no tmpfs can be mounted here";
    mounted_ = true;
    image_ = store_ + "/fat.img";
    std::string secret = dir_.File("secret");
    std::filesystem::create_directories(secret + "/rootonly");
    ASSERT_TRUE(vt::test::Run("printf '" + std::string(kSecret) + "' > '" + secret +
                              "/rootonly/secret.txt' && chmod 0600 '" + secret +
                              "/rootonly/secret.txt' && chmod 0700 '" + secret + "/rootonly'"));
    // Root's ext4 file system with the secret, as mkfs.ext4 writes it on the device or the file.
    mkfs_ext4_ = "mkfs.ext4 -q -F -d '" + secret + "' ";
    ext4_ = dir_.File("ext4.img");
    ASSERT_TRUE(vt::test::Run("truncate -s " + std::to_string(kFatBytes) + " '" + ext4_ + "' && " +
                              mkfs_ext4_ + "'" + ext4_ + "'"));
  }
  void TearDown() override {
    EndHelper();
    if (mounted_) Eventually([&] { return ::umount(store_.c_str()) == 0; });
  }
  // Ends the helper and detaches the device.
  void EndHelper() {
    window_.reset();
    program_ = base::Fd(-1);
    if (served_.valid()) served_.get();
    if (!device_.empty()) vt::test::Run("losetup -d " + device_ + " 2>/dev/null");
    device_.clear();
  }

  // The image as a FAT16 file system of kFatBytes at `at`, in a file of `bytes`.
  void MakeFat(uint64_t bytes, uint64_t at = 0) {
    ASSERT_TRUE(vt::test::Run("rm -f '" + image_ + "' && truncate -s " + std::to_string(bytes) +
                              " '" + image_ +
                              "' && mkfs.fat -F 16 -n LISTED --offset=" + std::to_string(at / 512) +
                              " '" + image_ + "' " + std::to_string(kFatBytes / 1024)));
  }
  bool Attach(const std::string& options) {
    device_ = vt::test::CommandOutput("losetup -f --show " + options + " '" + image_ + "'");
    return !device_.empty();
  }

  // Starts the helper on the test's device alone and takes its listing; the record of that
  // device's volume.
  HelperRecord Serve() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    program_ = base::Fd(fds[0]);
    helper_ = base::Fd(fds[1]);
    options_.sources = vt::test::OwnDevices(dir_.File("sys"), {device_});
    served_ = std::async(std::launch::async,
                         [this] { return ServeVolumeHelper(helper_.get(), options_); });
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
  std::string store_, image_, ext4_, mkfs_ext4_, device_;
  bool mounted_ = false;
  HelperOptions options_;
  base::Fd program_{-1}, helper_{-1};
  std::future<int> served_;
  std::unique_ptr<ServedWindow> window_;
};

// What root's change works on.
struct Target {
  std::string device, image, ext4, mkfs_ext4, scratch;
};

struct Change {
  const char* what;
  uint64_t image_bytes, fat_at;  // the image file, and where in it the FAT volume lies
  const char* losetup;           // how root attached it
  // Root's change, made without a new device and without mounting anything.
  std::function<bool(const Target&)> make;
};

// The changes root makes while a rule-holder reads the window every 0.3 s; each one puts the
// bytes of an ext4 file system holding a file only root may read where the window reads.
TEST_F(HelperChangeTest, AWindowReadWithoutPauseEndsAtAnyChangeOfItsDevice) {
  const Change changes[] = {
      {"dd of an ext4 image over the device", kFatBytes, 0, "",
       [](const Target& t) {
         return vt::test::Run("dd if='" + t.ext4 + "' of=" + t.device +
                              " bs=1M conv=fsync status=none");
       }},
      {"mkfs.ext4 on the device", kFatBytes, 0, "",
       [](const Target& t) { return vt::test::Run(t.mkfs_ext4 + t.device); }},
      {"ext4 written past the FAT boot sector, which is put back", kFatBytes, 0, "",
       [](const Target& t) {
         std::string boot = t.scratch;
         return vt::test::Run("dd if=" + t.device + " of='" + boot + "' bs=512 count=1 && " +
                              t.mkfs_ext4 + t.device + " && dd if='" + boot + "' of=" + t.device +
                              " bs=512 count=1 conv=fsync status=none");
       }},
      {"LOOP_CHANGE_FD of the read-only device to the ext4 image", kFatBytes, 0, "-r",
       [](const Target& t) {
         base::Fd ext4(::open(t.ext4.c_str(), O_RDONLY | O_CLOEXEC));
         return Ioctl(t.device,
                      [&](int fd) { return ::ioctl(fd, LOOP_CHANGE_FD, ext4.get()) == 0; });
       }},
      {"LOOP_SET_STATUS64 moving the offset to the file's ext4 half", 2 * kFatBytes, 0,
       "--sizelimit 16MiB",
       [](const Target& t) {
         return vt::test::Run("dd if='" + t.ext4 + "' of='" + t.image + "' bs=1M seek=16 " +
                              "conv=notrunc status=none") &&
                Ioctl(t.device, [&](int fd) {
                  loop_info64 info{};
                  if (::ioctl(fd, LOOP_GET_STATUS64, &info) != 0) return false;
                  info.lo_offset = kFatBytes;
                  return ::ioctl(fd, LOOP_SET_STATUS64, &info) == 0;
                });
       }},
      {"the partition moved by sfdisk, with ext4 in the new one", kFatBytes + (4 << 20), 1 << 20,
       "",
       [](const Target& t) {
         return vt::test::Run(
             "printf 'label: dos\\nstart=4096, size=32768, type=83\\n' | sfdisk "
             "-q --no-reread --no-tell-kernel " +
             t.device + " && " + t.mkfs_ext4 + "-E offset=2097152 " + t.device + " 16M");
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    MakeFat(c.image_bytes, c.fat_at);
    if (c.fat_at != 0) {
      ASSERT_TRUE(
          vt::test::Run("printf 'label: dos\\nstart=2048, size=32768, type=6\\n' | sfdisk "
                        "-q --no-reread --no-tell-kernel '" +
                        image_ + "'"));
    }
    ASSERT_TRUE(Attach(c.losetup));
    HelperRecord listed = Serve();
    ASSERT_EQ(listed.texts[1], "FAT16");
    ASSERT_EQ(listed.offset, c.fat_at);
    ASSERT_EQ(Open(listed), HelperKind::kServed);
    ASSERT_TRUE(window_);
    {
      Reader reader(*window_, 300ms);
      ASSERT_TRUE(Eventually([&] { return reader.Passes() > 0 || reader.Ended(); }));
      ASSERT_FALSE(reader.Ended()) << "the window ended before any change";
      ASSERT_TRUE(c.make({device_, image_, ext4_, mkfs_ext4_, dir_.File("boot.bin")}));
      EXPECT_TRUE(Eventually([&] { return reader.Ended(); })) << "the window goes on";
      EXPECT_FALSE(reader.SawSecret()) << "root's file was served";
    }
    // Asked for again, the volume is refused: it is not the FAT volume that was listed.
    window_.reset();
    EXPECT_EQ(Open(listed), HelperKind::kRefused);
    EndHelper();
  }
}

TEST_F(HelperChangeTest, AReaderHoldsNothingSoTheDeviceDetachesAndItsFileSystemUnmounts) {
  MakeFat(kFatBytes);
  ASSERT_TRUE(Attach(""));
  HelperRecord listed = Serve();
  ASSERT_EQ(listed.texts[1], "FAT16");
  ASSERT_EQ(Open(listed), HelperKind::kServed);
  ASSERT_TRUE(window_);
  const std::vector<uint8_t> first = vt::test::ReadBytes(image_, 0, 4096);
  ASSERT_EQ(ReadWindow(0, 4096), first);
  // A read done, the window holds nothing of the device; nor does one of no bytes.
  EXPECT_EQ(OpenedHere(device_), 0);
  EXPECT_TRUE(ReadWindow(0, 0).empty());
  EXPECT_EQ(OpenedHere(device_), 0);

  // Root detaches the device and unmounts the file system the image lies on while the program
  // goes on reading the window every 1.5 s.
  Reader reader(*window_, 1500ms);
  ASSERT_TRUE(Eventually([&] { return reader.Passes() > 1 || reader.Ended(); }));
  ASSERT_FALSE(reader.Ended());
  EXPECT_TRUE(vt::test::Run("losetup -d " + device_));
  const std::string name = device_.substr(device_.rfind('/') + 1);
  EXPECT_TRUE(Eventually([&] { return !sysfs::Exists("/sys/block/" + name + "/loop"); }))
      << device_ << " stays bound";
  device_.clear();
  mounted_ = !Eventually([&] { return ::umount(store_.c_str()) == 0; });
  EXPECT_FALSE(mounted_) << "the image's file system stays busy";
  // The window reads nothing more: its device is gone.
  EXPECT_TRUE(Eventually([&] { return reader.Ended(); }));
}

}  // namespace
}  // namespace vt::volume
