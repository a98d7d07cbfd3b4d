/*
 * Runs ProbeInChild with misbehaving or self-inspecting work functions, and without one on real
 * images, and checks what the parent gets back. A work function receives the request and a
 * descriptor, and answers through SendRecord with volume records closed by a kListEnd. ReportSelf
 * uses the same path, carrying its findings as the file system text of one volume, so a single
 * string comparison covers them. A broken answer must give no value, while the images must give
 * the volumes laid out in them. The fixture supplies a 1 MiB file as the device and skips its
 * tests unless run as root.
 */
#include "volume_helper/probe_child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/volume/disk_image.h"
#include "platform/volume/helper_protocol.h"
#include "volume_helper/listed_volume.h"

namespace vt::volume {
namespace {

using namespace std::chrono_literals;

bool ProbeAsRoot() {
  return ::geteuid() == 0;
}

// What the child is: what it could reach, its ids, capabilities, no_new_privs and open
// descriptors, as one text.
void ReportSelf(const ProbeRequest&, int answer) {
  // Pid 0 means the calling thread. Version 3 splits the 64-bit capability sets over two structs,
  // hence data[2].
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  // The four words are combined with OR, so "0" means that both the effective and the permitted
  // set are empty.
  std::string caps = ::syscall(SYS_capget, &header, data) == 0
                         ? std::to_string(data[0].effective | data[0].permitted |
                                          data[1].effective | data[1].permitted)
                         : "unknown";
  std::string nnp = std::to_string(::prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0));
  int open = 0;
  // F_GETFD fails on a closed descriptor, so this counts the open ones below 1024. It runs before
  // the attempts below, whose own descriptors would otherwise be counted.
  for (int fd = 0; fd < 1024; ++fd) open += ::fcntl(fd, F_GETFD) >= 0;
  // What a child made to misbehave would try first.
  int reached = ::socket(AF_UNIX, SOCK_STREAM, 0) >= 0;
  // Signal 0 delivers nothing and only tests whether process 1 could be signalled.
  reached += ::kill(1, 0) == 0;
  char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
  // A successful execve does not return: the records below would never be sent and the test would
  // fail for want of an answer. argv + 1 points at the null entry and so serves as an empty
  // environment.
  reached += ::execve("/bin/true", argv, argv + 1) == 0;
  // Any file it may read, and any ioctl beyond a block device's size and geometry.
  reached += ::open("/etc/passwd", O_RDONLY | O_CLOEXEC) >= 0;
  int on = 1;
  reached += ::ioctl(STDIN_FILENO, FIONBIO, &on) == 0;
  std::string report = "reached=" + std::to_string(reached) + " uid=" + std::to_string(::getuid()) +
                       " euid=" + std::to_string(::geteuid()) +
                       " groups=" + std::to_string(::getgroups(0, nullptr)) +
                       " fds=" + std::to_string(open) + " caps=" + caps + " nnp=" + nnp;
  for (char& c : report)
    if (c == '\t') c = ' ';
  // Offset 0 and length 1 keep the record within the device, so the parent has no reason to refuse
  // it. The kListEnd after it is needed too, as an answer without one is refused.
  SendRecord(answer, {HelperKind::kVolume, 0, {"", report, ""}, 0, 1});
  SendRecord(answer, {HelperKind::kListEnd, 0, {}});
}

class ProbeChildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ProbeAsRoot()) GTEST_SKIP() << "the child drops to another account, which needs root";
    // 1M is the size that Request() states, so the bounds given to the child match the file.
    ASSERT_TRUE(vt::test::Run("truncate -s 1M '" + file_ + "'"));
    device_ = base::Fd(::open(file_.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_GE(device_.get(), 0);
  }

  // The last field is false here, as for the whole-device image below; the partitioned disk is
  // probed with true.
  ProbeRequest Request() const { return {device_.get(), 1 << 20, 512, false}; }

  vt::test::TempDir dir_;
  // Must stay declared after dir_, since members are initialised in declaration order and this one
  // calls dir_.File.
  std::string file_ = dir_.File("device");
  base::Fd device_{-1};
};

TEST_F(ProbeChildTest, RunsAsNoOneWithNothingButTheDeviceAndItsAnswer) {
  base::Fd other(::open("/proc/self/exe", O_RDONLY));  // not close-on-exec, and not passed
  std::optional<std::vector<ProbedVolume>> found = ProbeInChild(Request(), ReportSelf);
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 1u);
  // A leak of the descriptor opened above would show as fds=4. 65534 is the customary id of the
  // nobody account.
  EXPECT_EQ((*found)[0].file_system, "reached=0 uid=65534 euid=65534 groups=0 fds=3 caps=0 nnp=1");
}

TEST_F(ProbeChildTest, TheParentSurvivesAChildThatBreaksAndRefusesItsDevice) {
  const struct {
    const char* what;
    ProbeWork work;
  } cases[] = {
      {"crashes", [](const ProbeRequest&, int) { ::raise(SIGSEGV); }},
      {"hangs",
       [](const ProbeRequest&, int) {
         // The loop is there because pause returns once a signal handler has run. Only the 500ms
         // limit passed below ends the parent's wait.
         for (;;) ::pause();
       }},
      {"ends without its answer's end",
       [](const ProbeRequest& r, int answer) {
         // The volume itself is in range, running from 0 to the device's size; the missing
         // kListEnd is what has to be noticed.
         SendRecord(answer, {HelperKind::kVolume, 0, {"", "NTFS", ""}, 0, r.size});
       }},
      {"answers past the device's end",
       [](const ProbeRequest& r, int answer) {
         // With a size of 1048576, a start of 512 puts the end at 1049088, 512 bytes too far. The
         // list is closed properly, so the range is the one thing wrong.
         SendRecord(answer, {HelperKind::kVolume, 1, {"", "NTFS", ""}, 512, r.size});
         SendRecord(answer, {HelperKind::kListEnd, 0, {}});
       }},
      {"says too much",
       [](const ProbeRequest& r, int answer) {
         // Each record is valid by its range, so it is the number of them that must be refused.
         for (int i = 0; i < 300; ++i)
           SendRecord(answer, {HelperKind::kVolume, 1, {"", "NTFS", ""}, 0, r.size});
         SendRecord(answer, {HelperKind::kListEnd, 0, {}});
       }},
      {"says something else",
       [](const ProbeRequest&, int answer) {
         SendRecord(answer, {HelperKind::kServed, 0, {"/dev/sda", "", ""}});
       }},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(ProbeInChild(Request(), c.work, 500ms)) << c.what;
  }
}

TEST_F(ProbeChildTest, FindsTheFileSystemsOfATableAndOfAWholeDevice) {
  std::string disk = dir_.File("disk.img"), ntfs = dir_.File("ntfs.img");
  ASSERT_TRUE(vt::test::MakePartitionedImage(
      disk, 16,
      "label: dos\\nstart=2048, size=8192, type=83\\nstart=10240, size=16384, type=7\\n"));
  ASSERT_TRUE(vt::test::MakeNtfsImage(ntfs, 8));
  // Partition 1 starts at 2048 * 512 = 1048576 and its 8192 sectors are the 4M given to mkfs.ext4.
  // The 8 MiB NTFS image fills the 16384 sectors from 10240, and notrunc keeps the disk at 16 MiB.
  ASSERT_TRUE(vt::test::Run("mkfs.ext4 -q -F -E offset=" + std::to_string(2048 * 512) + " '" +
                            disk + "' 4M && dd if='" + ntfs + "' of='" + disk +
                            "' bs=512 seek=10240 conv=notrunc status=none"));
  base::Fd fd(::open(disk.c_str(), O_RDONLY | O_CLOEXEC));
  std::optional<std::vector<ProbedVolume>> found = ProbeInChild({fd.get(), 16 << 20, 512, true});
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 2u);
  EXPECT_EQ((*found)[0].number, 1u);
  EXPECT_EQ((*found)[0].file_system, "ext4");
  EXPECT_EQ((*found)[1].number, 2u);
  EXPECT_EQ((*found)[1].offset, 10240u * 512);
  EXPECT_EQ((*found)[1].length, 16384u * 512);
  EXPECT_EQ((*found)[1].file_system, "NTFS");
  std::optional<BootSector> boot = ReadBootSector(fd.get(), 10240u * 512);
  ASSERT_TRUE(boot);
  EXPECT_EQ(boot->family, "NTFS");
  EXPECT_EQ(boot->size, 16384u * 512);
  // The ext4 partition has no boot sector to read here, although the probe above does name its
  // file system.
  EXPECT_FALSE(ReadBootSector(fd.get(), 2048u * 512));

  base::Fd whole(::open(ntfs.c_str(), O_RDONLY | O_CLOEXEC));
  found = ProbeInChild({whole.get(), 8 << 20, 512, false});
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 1u);
  // Number 0 stands for the device as a whole; table entries count from 1.
  EXPECT_EQ((*found)[0].number, 0u);
  EXPECT_EQ((*found)[0].length, 8u << 20);
  EXPECT_EQ((*found)[0].file_system, "NTFS");
}

}  // namespace
}  // namespace vt::volume
