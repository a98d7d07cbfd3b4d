// Volumes that only the volume helper can read, as a user's program lists and indexes them: a
// loop device holding one file system, served through the helper's window. mkfs.fat leaves a
// few sectors of a large stick outside its file system, and the helper's window ends where the
// file system does; the volume is listed, read and searched all the same.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "engine/boot_sector.h"
#include "engine/disk_objects.h"
#include "engine/filter_thread.h"
#include "engine/load_file_thread.h"
#include "engine/support/fake_volume.h"
#include "engine/support/ntfs_image.h"
#include "platform/volume/disk_image.h"
#include "platform/volume/handed_devices.h"
#include "platform/volume/helper_link.h"
#include "platform/volume/own_devices.h"
#include "volume_helper/helper_server.h"

namespace vt::engine {
namespace {

// The helper in this process, serving the test's devices only, and the program's side of it: a
// listing in place whose opens ask the helper, as AttachVolumeHelper puts it.
class OwnHelper {
 public:
  explicit OwnHelper(const volume::DriveSources& sources) {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    program_ = base::Fd(fds[0]);
    helper_ = base::Fd(fds[1]);
    options_.sources = sources;
    served_ = std::async(std::launch::async,
                         [this] { return volume::ServeVolumeHelper(helper_.get(), options_); });
    EXPECT_TRUE(volume::SendHello(program_.get()));
    EXPECT_TRUE(volume::ReceiveHelperListing(program_.get()).complete());
    volume::SetGivenVolumes(volume::GivenVolumes(),
                            [this](const volume::GivenVolume& v) { return Ask(v); });
  }
  ~OwnHelper() {
    volume::ClearGivenVolumes();
    program_ = base::Fd(-1);
    served_.get();
  }

 private:
  volume::HelperGrant Ask(const volume::GivenVolume& v) {
    std::lock_guard<std::mutex> turn(mutex_);
    volume::HelperGrant grant;
    if (!volume::SendRecord(program_.get(),
                            {volume::HelperKind::kOpen, 0, {v.device, "", ""}, v.offset, v.length}))
      return grant;
    volume::HelperRecord answer;
    base::Fd fd(-1);
    if (volume::ReceiveRecord(program_.get(), answer, fd) == volume::ReceiveStatus::kRecord &&
        answer.kind == volume::HelperKind::kServed)
      grant.served = volume::ServedWindow::Attach(std::move(fd));
    return grant;
  }

  volume::HelperOptions options_;
  base::Fd program_{-1}, helper_{-1};
  std::future<int> served_;
  std::mutex mutex_;
};

struct StickCase {
  const char* what;
  uint64_t device_sectors;
  const char* format;  // the command that makes the file system on the image
  uint64_t file_system_sectors;
  uint8_t kind;
};

// mkfs.fat rounds a large device's sector count down; NTFS always fills its device.
const StickCase kSticks[] = {
    {"FAT12, 4 MiB and 3 sectors", 8195, "mkfs.fat -F 12 -n STICK", 8192, kKindFat12},
    {"FAT16, 32 MiB and 3 sectors", 65539, "mkfs.fat -F 16 -n STICK", 65536, kKindFat16},
    {"FAT16, 512 MiB", 1048576, "mkfs.fat -F 16 -n STICK", 1048572, kKindFat16},
    {"FAT32, 512 MiB", 1048576, "mkfs.fat -F 32 -n STICK", 1048572, kKindFat32},
    {"FAT32, 1 GiB", 2097152, "mkfs.fat -F 32 -n STICK", 2097144, kKindFat32},
    {"FAT32, 64 MiB, the whole device", 131072, "mkfs.fat -F 32 -n STICK", 131072, kKindFat32},
    {"NTFS, 16 MiB and 3 sectors", 32771, "mkntfs -F -f -q -L STICK", 32771, kKindNtfs},
    {"NTFS, 512 MiB", 1048576, "mkntfs -F -f -q -L STICK", 1048576, kKindNtfs},
};

// Makes the stick's image with one file, /found.txt, in its root.
bool MakeStick(const StickCase& c, const std::string& image) {
  if (!vt::test::Run("truncate -s " + std::to_string(c.device_sectors * 512) + " '" + image +
                     "' && " + c.format + " '" + image + "'"))
    return false;
  if (c.kind == kKindNtfs) return vt::test::FillImage(image, "file\t/found.txt\t100\n");
  return vt::test::Run("echo hello > '" + image + ".txt' && MTOOLS_SKIP_CHECK=1 mcopy -i '" +
                       image + "' '" + image + ".txt' ::/found.txt");
}

uint64_t FileSystemSectors(const std::string& image, uint8_t kind) {
  std::vector<uint8_t> boot = vt::test::ReadBytes(image, 0, 512);
  if (kind == kKindNtfs) return base::Le64(boot.data() + 0x28) + 1;
  uint16_t small = base::Le16(boot.data() + 0x13);
  return small ? small : base::Le32(boot.data() + 0x20);
}

// A loop device of the test's own, put in place as the only drive: detached at the end.
class OwnStick {
 public:
  OwnStick(const vt::test::TempDir& dir, const std::string& image)
      : device_(vt::test::CommandOutput("losetup -r -f --show '" + image + "' 2>/dev/null")) {
    sources_ = vt::test::OwnDevices(dir.File("sys"), {device_});
    volume::OverrideDriveSources(&sources_);
  }
  ~OwnStick() {
    volume::OverrideDriveSources(nullptr);
    if (!device_.empty()) vt::test::Run("losetup -d " + device_);
  }
  bool Attached() const { return !device_.empty(); }
  const volume::DriveSources& Sources() const { return sources_; }

 private:
  std::string device_;
  volume::DriveSources sources_;
};

// Indexes the volume and searches it for /found.txt; how many it found.
size_t FoundFiles(TDiskObject& disk) {
  base::Dispatcher dispatcher;
  vt::test::TestWindow window;
  (new TLoadFileThread(&disk, &window, dispatcher))->Start();
  if (!vt::test::RunUntil(dispatcher, [&] { return window.Scans() == 1; })) return 0;
  base::StringList patterns;
  patterns.Add(u"found.txt");
  auto* filter = new TFilterThread(&disk, &window, dispatcher);
  filter->SetPatterns(&patterns);
  filter->Start();
  if (!vt::test::RunUntil(dispatcher, [&] { return window.Lists() == 1; })) return 0;
  return window.lists[0]->size();
}

TEST(ServedVolume, AFileSystemShorterThanItsDeviceIsListedIndexedAndSearched) {
  if (::geteuid() != 0) GTEST_SKIP() << "the helper and loop devices need root";
  for (const StickCase& c : kSticks) {
    SCOPED_TRACE(c.what);
    vt::test::TempDir dir;
    const std::string image = dir.File("stick.img");
    ASSERT_TRUE(MakeStick(c, image));
    ASSERT_EQ(FileSystemSectors(image, c.kind), c.file_system_sectors);
    OwnStick stick(dir, image);
    if (!stick.Attached()) GTEST_SKIP() << "no loop device can be attached";
    OwnHelper helper(stick.Sources());
    ASSERT_EQ(volume::GivenVolumes().size(), 1u);
    EXPECT_EQ(volume::GivenVolumes()[0].length, c.file_system_sectors * 512);

    base::StringList list;
    CreateDiskObjects(list);
    ASSERT_EQ(list.Count(), 1);
    std::unique_ptr<TDiskObject> disk(static_cast<TDiskObject*>(list.Objects(0)));
    EXPECT_EQ(disk->FileSystem, c.kind);
    EXPECT_EQ(disk->Label, u"STICK");
    ASSERT_TRUE(disk->Scanner()) << "the volume cannot be read";
    EXPECT_EQ(FoundFiles(*disk), 1u);
  }
}

}  // namespace
}  // namespace vt::engine
