#include "volume_helper/helper_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <string>
#include <vector>

#include "platform/volume/fake_sysfs.h"
#include "platform/volume/handed_devices.h"
#include "platform/volume/helper_link.h"
#include "platform/volume/helper_protocol.h"
#include "platform/volume/served_window.h"
#include "platform/watch/forwarded_changes.h"

namespace vt::volume {
namespace {

constexpr uint64_t kDeviceBytes = 64 * 1024;

// A device's bytes: the boot sector of an NTFS or FAT32 file system as large as the device (any
// other kind: none), then a counting pattern.
std::string DeviceBytes(const std::string& kind) {
  std::string bytes(kDeviceBytes, '\0');
  for (size_t i = 512; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  auto put = [&](size_t at, uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
  };
  const uint64_t sectors = kDeviceBytes / 512;
  if (kind == "NTFS") {
    bytes.replace(0, 11, "\xeb\x52\x90NTFS    ");
    put(0x0B, 512, 2), put(0x0D, 8, 1), put(0x28, sectors - 1, 8), put(0x48, 0x1234, 8);
  }
  if (kind == "FAT32") {
    bytes.replace(0, 3, "\xeb\x58\x90");
    put(0x0B, 512, 2), put(0x0D, 1, 1), put(0x0E, 32, 2), put(0x10, 2, 1);
    put(0x20, sectors, 4), put(0x43, 0x5678, 4);
    bytes[510] = '\x55', bytes[511] = '\xaa';
  }
  return bytes;
}

// A probe that says every device holds NTFS (a window) or FAT32 (a disk read for its table), as
// a child made to lie would: the parent's own look at the signature decides.
void LyingProbe(const ProbeRequest& r, int answer) {
  HelperRecord v{HelperKind::kVolume, 0, {"", r.read_table ? "FAT32" : "NTFS", "label"}, 0, r.size};
  SendRecord(answer, v);
  SendRecord(answer, {HelperKind::kListEnd, 0, {}});
}

bool Root() {
  return ::geteuid() == 0;
}

class HelperServerTest : public ::testing::Test {
 protected:
  HelperServerTest() : sys_(dir_) {
    std::filesystem::create_directories(dir_.Path() / "dev");
    sys_.Sources().dev = dir_.File("dev");
    sys_.Disk("sda", "8:0", 512, false);
    sys_.Partition("sda", "sda1", 1, 2, 128, "8:1");
    sys_.Partition("sda", "sda2", 2, 130, 128, "8:2");
    sys_.Disk("sdb", "8:16", 128, true);
    sys_.Disk("sr0", "11:0", 128, true);
    sys_.Write("sr0/device/type", "5");
    sys_.Disk("loop0", "7:0", 128, false, false);
    sys_.Write("loop0/loop/backing_file", "/home/u/fat.img");
    sys_.Disk("loop1", "7:1", 128, false, false);
    sys_.Write("loop1/loop/backing_file", "/home/u/ext4.img");
    const std::pair<const char*, const char*> devices[] = {
        {"sda", "NTFS"}, {"sda1", "NTFS"},   {"sda2", "ext4"}, {"sdb", "NTFS"},
        {"sr0", "NTFS"}, {"loop0", "FAT32"}, {"loop1", "ext4"}};
    for (auto [name, kind] : devices) dir_.Write("dev/" + std::string(name), DeviceBytes(kind));
    options_.sources = sys_.Sources();
    options_.probe = LyingProbe;
  }
  // The helper serves until the program closes its side.
  ~HelperServerTest() override { program_ = base::Fd(-1); }

  void Serve() {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    program_ = base::Fd(fds[0]);
    helper_ = base::Fd(fds[1]);
    served_ = std::async(std::launch::async,
                         [this] { return ServeVolumeHelper(helper_.get(), options_); });
  }

  HelperRecord Next(base::Fd& fd) {
    HelperRecord r;
    EXPECT_EQ(ReceiveRecord(program_.get(), r, fd), ReceiveStatus::kRecord);
    return r;
  }

  // Says hello and returns the volumes listed.
  std::vector<HelperRecord> Listing() {
    EXPECT_TRUE(SendHello(program_.get()));
    base::Fd fd(-1);
    HelperRecord hello = Next(fd);
    EXPECT_EQ(hello.kind, HelperKind::kHello);
    EXPECT_EQ(hello.number, kHelperProtocolVersion);
    std::vector<HelperRecord> volumes;
    for (HelperRecord r = Next(fd); r.kind == HelperKind::kVolume; r = Next(fd))
      volumes.push_back(r);
    return volumes;
  }

  std::string Dev(const std::string& name) { return dir_.File("dev/" + name); }

  vt::test::TempDir dir_;
  vt::test::FakeSysfs sys_;
  HelperOptions options_;
  base::Fd program_{-1}, helper_{-1};
  std::future<int> served_;
};

TEST_F(HelperServerTest, ListsOnlyTheNtfsAndFatVolumesAndGivesThoseAlone) {
  if (!Root()) GTEST_SKIP() << "the probe child drops to another account, which needs root";
  Serve();
  std::vector<std::string> listed;
  for (const HelperRecord& r : Listing()) listed.push_back(r.texts[0]);
  // Not the disk that holds a table, not the partition whose bytes are not what the probe said,
  // not an optical drive, not the loop device of another file system.
  EXPECT_EQ(listed, (std::vector<std::string>{Dev("sda1"), Dev("sdb"), Dev("loop0")}));

  const struct {
    std::string path;
    HelperKind answer;
  } requests[] = {
      {Dev("sda1"), HelperKind::kServed},   // a partition of an ordinary disk: never its node
      {Dev("sdb"), HelperKind::kServed},    // nor that of a disk that is one volume
      {Dev("loop0"), HelperKind::kServed},  // nor a loop device's node
      {Dev("sda"), HelperKind::kRefused},
      {Dev("sda2"), HelperKind::kRefused},
      {Dev("sr0"), HelperKind::kRefused},
      {"/etc/shadow", HelperKind::kRefused},
      {Dev("sda1") + "/../sda", HelperKind::kRefused},
  };
  for (const auto& q : requests) {
    ASSERT_TRUE(SendRecord(program_.get(), {HelperKind::kOpen, 0, {q.path, "", ""}}));
    base::Fd fd(-1);
    HelperRecord r = Next(fd);
    EXPECT_EQ(r.kind, q.answer) << q.path;
    EXPECT_EQ(r.texts[0], q.path);
    EXPECT_EQ(fd.get() >= 0, q.answer != HelperKind::kRefused) << q.path;
  }
  program_ = base::Fd(-1);
  EXPECT_EQ(served_.get(), kHelperDone);
}

void Put(std::string& bytes, size_t at, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A sound FAT32 boot sector at `at`, of a file system of `sectors` sectors.
void PutFatBootSector(std::string& bytes, size_t at, uint64_t sectors) {
  bytes.replace(at, 3, "\xeb\x58\x90");
  Put(bytes, at + 0x0B, 512, 2), Put(bytes, at + 0x0D, 1, 1), Put(bytes, at + 0x0E, 32, 2);
  Put(bytes, at + 0x10, 2, 1), Put(bytes, at + 0x20, sectors, 4), Put(bytes, at + 0x43, 0x9abc, 4);
  Put(bytes, at + 510, 0xAA55, 2);
}

// A child made to lie names a FAT boot sector that lies inside another volume's bytes (an image
// file in a partition's file system): only a window that a partition entry starts (the kernel's
// partition node, or an entry of the table the parent reads itself) is given.
TEST_F(HelperServerTest, AnAnswerThatNoPartitionEntryStartsIsRefused) {
  if (!Root()) GTEST_SKIP() << "the probe child drops to another account, which needs root";
  // loop2: an MBR with a Linux partition at sector 2 whose bytes hold a FAT image at sector 10,
  // and a FAT partition at sector 64.
  std::string disk(kDeviceBytes, '\0');
  Put(disk, 0x1BE + 4, 0x83, 1), Put(disk, 0x1BE + 8, 2, 4), Put(disk, 0x1BE + 12, 60, 4);
  Put(disk, 0x1CE + 4, 0x0C, 1), Put(disk, 0x1CE + 8, 64, 4), Put(disk, 0x1CE + 12, 64, 4);
  Put(disk, 510, 0xAA55, 2);
  PutFatBootSector(disk, 10 * 512, 8);
  PutFatBootSector(disk, 64 * 512, 64);
  sys_.Disk("loop2", "7:2", 128, false, false);
  sys_.Write("loop2/loop/backing_file", "/home/u/disk.img");
  dir_.Write("dev/loop2", disk);
  // sdc1: the kernel's partition, whose file system holds a FAT image at 4 KiB.
  sys_.Disk("sdc", "8:32", 256, false);
  sys_.Partition("sdc", "sdc1", 1, 2, 128, "8:33");
  std::string partition(kDeviceBytes, '\0');
  PutFatBootSector(partition, 4096, 8);
  dir_.Write("dev/sdc1", partition);
  const struct {
    const char* lie;
    std::string device;
    ProbedVolume named;
    std::vector<std::string> listed;
  } cases[] = {
      {"an image inside the Linux partition is FAT",
       "loop2",
       {1, 10 * 512, 8 * 512, "FAT32", ""},
       {}},
      {"the FAT partition's entry", "loop2", {2, 64 * 512, 64 * 512, "FAT32", ""}, {"32768+32768"}},
      {"an image inside a kernel partition is FAT", "sdc1", {0, 4096, 8 * 512, "FAT32", ""}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lie);
    struct stat st;
    ASSERT_EQ(::stat(Dev(c.device).c_str(), &st), 0);
    options_.probe = [named = c.named, inode = st.st_ino](const ProbeRequest& r, int answer) {
      struct stat device;
      if (::fstat(r.device, &device) == 0 && device.st_ino == inode)
        SendRecord(answer, {HelperKind::kVolume,
                            named.number,
                            {"", named.file_system, ""},
                            named.offset,
                            named.length});
      SendRecord(answer, {HelperKind::kListEnd, 0, {}});
    };
    Serve();
    std::vector<std::string> listed;
    for (const HelperRecord& r : Listing())
      if (r.texts[0] == Dev(c.device))
        listed.push_back(std::to_string(r.offset) + "+" + std::to_string(r.length));
    EXPECT_EQ(listed, c.listed);
    program_ = base::Fd(-1);
    served_.get();
  }
}

TEST_F(HelperServerTest, AServedWindowReadsItsOwnBytesAndNothingPastThem) {
  if (!Root()) GTEST_SKIP() << "the probe child drops to another account, which needs root";
  Serve();
  Listing();
  ASSERT_TRUE(SendRecord(program_.get(), {HelperKind::kOpen, 0, {Dev("loop0"), "", ""}}));
  base::Fd fd(-1);
  ASSERT_EQ(Next(fd).kind, HelperKind::kServed);
  std::unique_ptr<ServedWindow> window = ServedWindow::Attach(std::move(fd));
  ASSERT_TRUE(window);
  EXPECT_EQ(window->Length(), kDeviceBytes);
  EXPECT_EQ(window->Info().name, "FAT32");
  const std::string bytes = DeviceBytes("FAT32");
  std::string got(kServedBufferSize + 4096, '\0');
  // More than one buffer's worth is asked for: the window ends first.
  EXPECT_EQ(window->Read(got.data(), got.size(), 0), kDeviceBytes);
  EXPECT_EQ(got.substr(0, kDeviceBytes), bytes);
  EXPECT_EQ(window->Read(got.data(), 100, kDeviceBytes - 10), 10u);
  EXPECT_EQ(got.substr(0, 10), bytes.substr(kDeviceBytes - 10));
  EXPECT_EQ(window->Read(got.data(), 100, kDeviceBytes), 0u);
  EXPECT_EQ(window->Read(got.data(), 100, UINT64_MAX - 5), 0u);
}

// The program side as the program uses it: a given volume is asked for when it is opened, and
// read through the window the helper serves.
TEST_F(HelperServerTest, TheProgramOpensAGivenVolumeThroughTheHelperWhenItReadsIt) {
  if (!Root()) GTEST_SKIP() << "the probe child drops to another account, which needs root";
  ClearGivenVolumes();
  // The program takes volumes of device nodes only: the "devices" move under /dev.
  const std::string dev = "/dev/vt-helper-test-" + std::to_string(::getpid());
  ASSERT_TRUE(vt::test::Run("cp -r '" + dir_.File("dev") + "' '" + dev + "'"));
  struct Gone {
    std::string dev;
    ~Gone() { std::filesystem::remove_all(dev); }
  } gone{dev};
  options_.sources.dev = dev;
  auto Dev = [&](const std::string& name) { return dev + "/" + name; };
  Serve();
  const int program_side = program_.get();
  HelperListing listing = AttachVolumeHelper(std::move(program_));
  ASSERT_TRUE(listing.complete());
  EXPECT_EQ(listing.given, 3);
  for (const char* name : {"sda1", "loop0"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<Volume> v = Volume::Open(Dev(name));
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->Served());
    EXPECT_EQ(v->Length(), kDeviceBytes);
    std::string got(600, '\0');
    ASSERT_EQ(v->Read(got.data(), got.size(), kDeviceBytes - 600), got.size());
    EXPECT_EQ(
        got,
        DeviceBytes(name == std::string("sda1") ? "NTFS" : "FAT32").substr(kDeviceBytes - 600));
  }
  std::unique_ptr<Volume> served = Volume::Open(Dev("loop0"));
  ASSERT_TRUE(served);
  std::optional<FileSystemInfo> fs = ProbeFileSystem(*served);
  ASSERT_TRUE(fs);
  EXPECT_EQ(fs->name, "FAT32");
  EXPECT_EQ(fs->label, "label");
  served.reset();
  ::shutdown(helper_.get(), SHUT_RDWR);
  EXPECT_EQ(served_.get(), kHelperDone);
  // The program's side of an ended helper's socket is closed, not kept: its reader closes it as
  // it meets the end, so a wait for that (bounded, for a fault) ends at once.
  auto same_socket_open = [&] {
    struct stat st {};
    return ::fstat(program_side, &st) == 0 && S_ISSOCK(st.st_mode);
  };
  for (int i = 0; i < 1000 && same_socket_open(); ++i) ::usleep(10000);
  EXPECT_FALSE(same_socket_open());
  ClearGivenVolumes();
  watch::ResetForwarding();
}

// An ordinary disk's partition, and a disk that is one volume, as real block devices: nothing the
// program receives for them is a device node, which would keep the device whatever it holds
// later and reach its driver.
TEST_F(HelperServerTest, NoDescriptorTheProgramReceivesIsABlockDevice) {
  if (!Root()) GTEST_SKIP() << "block device nodes and loop devices need root";
  std::vector<std::string> loops;
  struct Detach {
    std::vector<std::string>& loops;
    ~Detach() {
      for (const std::string& d : loops) vt::test::Run("losetup -d " + d);
    }
  } detach{loops};
  for (const char* name : {"sda1", "sdb"}) {
    std::string loop = vt::test::CommandOutput("losetup -r -f --show '" + Dev(name) + "'");
    if (loop.empty()) GTEST_SKIP() << "no loop device can be attached";
    loops.push_back(loop);
    struct stat st;
    ASSERT_EQ(::stat(loop.c_str(), &st), 0);
    ASSERT_EQ(::unlink(Dev(name).c_str()), 0);
    ASSERT_EQ(::mknod(Dev(name).c_str(), S_IFBLK | 0600, st.st_rdev), 0);
  }
  Serve();
  std::vector<HelperRecord> listed = Listing();
  ASSERT_EQ(listed.size(), 3u);
  for (const HelperRecord& v : listed) {
    SCOPED_TRACE(v.texts[0]);
    ASSERT_TRUE(SendRecord(program_.get(), {HelperKind::kOpen, 0, {v.texts[0], "", ""}}));
    base::Fd fd(-1);
    HelperRecord answer = Next(fd);
    ASSERT_NE(answer.kind, HelperKind::kRefused);
    std::vector<base::Fd> received;
    received.push_back(std::move(fd));
    HelperRecord window;
    base::Fd buffer(-1);
    if (ReceiveRecord(received[0].get(), window, buffer) == ReceiveStatus::kRecord)
      received.push_back(std::move(buffer));
    for (const base::Fd& r : received) {
      struct stat st;
      ASSERT_EQ(::fstat(r.get(), &st), 0);
      EXPECT_FALSE(S_ISBLK(st.st_mode));
    }
  }
}

TEST_F(HelperServerTest, EndsAtARequestThatIsNotOne) {
  const std::vector<std::string> bad = {
      std::string(kMaxRecordSize + 1, 'x'),
      EncodeRecord({HelperKind::kListEnd, 0, {}}),
  };
  for (const std::string& bytes : bad) {
    Serve();
    Listing();
    ASSERT_EQ(::send(program_.get(), bytes.data(), bytes.size(), 0),
              static_cast<ssize_t>(bytes.size()));
    EXPECT_EQ(served_.get(), kHelperBroken);
  }
}

TEST_F(HelperServerTest, BothSidesPartAtAnotherProtocolVersion) {
  // A program of another build: the helper says its version and ends.
  Serve();
  ASSERT_TRUE(SendHello(program_.get(), kHelperProtocolVersion - 1));
  EXPECT_EQ(served_.get(), kHelperMismatch);
  base::Fd fd(-1);
  HelperRecord r = Next(fd);
  EXPECT_EQ(r.kind, HelperKind::kHello);
  EXPECT_EQ(r.number, kHelperProtocolVersion);

  // A program older still, which says no hello and waits for the listing: the helper's hello
  // comes first all the same, and the helper ends when that program gives up.
  Serve();
  EXPECT_EQ(Next(fd).kind, HelperKind::kHello);
  program_ = base::Fd(-1);
  EXPECT_EQ(served_.get(), kHelperBroken);

  // A helper of another build, as the program sees it: another version, or no hello at all.
  for (const HelperRecord& first :
       {HelperRecord{HelperKind::kHello, kHelperProtocolVersion + 1, {}},
        HelperRecord{HelperKind::kVolume, 0, {"/dev/sdz1", "NTFS", ""}, 0, 512}}) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    base::Fd helper(fds[0]), program(fds[1]);
    ASSERT_TRUE(SendRecord(helper.get(), first));
    ASSERT_TRUE(SendRecord(helper.get(), {HelperKind::kListEnd, 0, {}}));
    EXPECT_EQ(ReceiveHelperListing(program.get()).status, HelperStatus::kVersionMismatch);
  }
  // The first helpers' records had an 8-byte header: kind, three zero bytes, number.
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
  base::Fd helper(fds[0]), program(fds[1]);
  const std::string first_layout("\x10\0\0\0\0\0\0\0\x08\0\0\0/dev/sda\0\0\0\0\0\0\0\0", 28);
  ASSERT_EQ(::send(helper.get(), first_layout.data(), first_layout.size(), 0), 28);
  EXPECT_EQ(ReceiveHelperListing(program.get()).status, HelperStatus::kVersionMismatch);
  // A helper that ends at once (refused at its prompt) is not one of another version.
  helper = base::Fd(-1);
  EXPECT_EQ(ReceiveHelperListing(program.get()).status, HelperStatus::kBroken);
}

TEST(HelperLock, OneHelperPerUserAndASquatterNeitherDeniesNorHolds) {
  if (!Root()) GTEST_SKIP() << "the lock file is root's";
  vt::test::TempDir dir;
  std::string file = dir.File("helpers.lock");
  base::Fd first = HoldUserLock(file, 1000);
  ASSERT_GE(first.get(), 0);
  EXPECT_LT(HoldUserLock(file, 1000).get(), 0) << "a second helper for the same user";
  EXPECT_GE(HoldUserLock(file, 1001).get(), 0) << "another user's helper";
  first = base::Fd(-1);
  EXPECT_GE(HoldUserLock(file, 1000).get(), 0) << "the first helper has ended";

  // A file another account made there first (where it could) is not trusted, and not kept.
  std::string squatted = dir.File("squatted.lock");
  {
    base::Fd made(::open(squatted.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    ASSERT_EQ(::fchown(made.get(), 65534, 65534), 0);
    ASSERT_EQ(::fchmod(made.get(), 0666), 0);
  }
  base::Fd held = HoldUserLock(squatted, 1000);
  ASSERT_GE(held.get(), 0);
  struct stat st;
  ASSERT_EQ(::fstat(held.get(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(HelperServerTest, ASecondHelperForTheSameUserSaysSoAndEnds) {
  if (!Root()) GTEST_SKIP() << "the lock file is root's";
  options_.lock_file = dir_.File("helpers.lock");
  base::Fd first = HoldUserLock(options_.lock_file, ::getuid());
  ASSERT_GE(first.get(), 0);
  Serve();
  ASSERT_TRUE(SendHello(program_.get()));
  base::Fd fd(-1);
  EXPECT_EQ(Next(fd).kind, HelperKind::kHello);
  EXPECT_EQ(Next(fd).kind, HelperKind::kBusy);
  EXPECT_EQ(served_.get(), kHelperBusy);
}

}  // namespace
}  // namespace vt::volume
