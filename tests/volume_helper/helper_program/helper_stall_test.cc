// The installed helper while a device stops answering: a user's image on a FUSE mount she
// controls, attached as a loop device, whose server she stops (a failing stick does the same). A
// read of it then sleeps in the kernel until the server answers again. Every user's helper must
// still give its listing, without that device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/support/temp_dir.h"
#include "platform/volume/disk_image.h"
#include "platform/volume/helper_protocol.h"

namespace vt::volume {
namespace {

using namespace std::chrono_literals;

// Users of this test's own, so that helpers other tests start at the same time serve others.
uid_t StallUser(int n) {
  return 3100000000u + static_cast<uid_t>(::getpid()) * 2 + static_cast<uid_t>(n);
}

// The helper as sudo starts it for `user`, with `sock` as its standard input.
pid_t StartHelperAs(int sock, uid_t user) {
  std::string sudo_uid = "SUDO_UID=" + std::to_string(user);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(sock, STDIN_FILENO);
    char* argv[] = {const_cast<char*>(VT_VOLUME_HELPER), nullptr};
    char* env[] = {sudo_uid.data(), nullptr};
    ::execve(VT_VOLUME_HELPER, argv, env);
    ::_exit(127);
  }
  return pid;
}

// The hello with `user`'s credentials, which root may claim.
bool HelloAs(int sock, uid_t user) {
  std::string bytes = EncodeRecord({HelperKind::kHello, kHelperProtocolVersion, {}});
  ucred as{::getpid(), user, ::getgid()};
  iovec io{bytes.data(), bytes.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))] = {};
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_CREDENTIALS;
  c->cmsg_len = CMSG_LEN(sizeof(ucred));
  std::memcpy(CMSG_DATA(c), &as, sizeof as);
  return ::sendmsg(sock, &msg, 0) == static_cast<ssize_t>(bytes.size());
}

bool Eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 100; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return done();
}

bool Mounted(const std::string& dir) {
  std::ifstream info("/proc/self/mountinfo");
  std::string line;
  while (std::getline(info, line))
    if (line.find(" " + dir + " ") != std::string::npos) return true;
  return false;
}

struct Helper {
  base::Fd program{-1};
  pid_t pid = -1;
  std::vector<std::string> listed;
  bool whole = false;  // its listing ended
};

class StalledDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "loop devices and mounts need root";
    if (!vt::test::Run("command -v fusefat mcopy >/dev/null"))
      GTEST_SKIP() << "fusefat and mtools are not installed (scripts/setup.sh)";
    // The image lies on a FAT file system served by fusefat, put there without mounting it, so
    // that no byte of it is in any cache.
    const std::string outer = dir_.File("outer.img"), inner = dir_.File("inner.img");
    const std::string answering = dir_.File("answering.img");
    mount_ = dir_.File("mnt");
    std::filesystem::create_directories(mount_);
    ASSERT_TRUE(vt::test::Run(
        "mkfs.fat -F 16 -C '" + outer + "' 65536 >/dev/null && mkfs.fat -n STALLED -C '" + inner +
        "' 8192 >/dev/null && mcopy -i '" + outer + "' '" + inner +
        "' ::inner.img && mkfs.fat -n ANSWERS -C '" + answering + "' 8192 >/dev/null"));
    answering_ = vt::test::CommandOutput("losetup -r -f --show '" + answering + "' 2>/dev/null");
    if (answering_.empty()) GTEST_SKIP() << "no loop device can be attached";
    server_ = ::fork();
    if (server_ == 0) {
      ::execlp("fusefat", "fusefat", "-f", "-o", "ro", outer.c_str(), mount_.c_str(), nullptr);
      ::_exit(127);
    }
    ASSERT_TRUE(Eventually([&] { return Mounted(mount_); })) << "fusefat did not mount";
    const std::string file = mount_ + "/inner.img";
    stalled_ = vt::test::CommandOutput("losetup -r -f --show '" + file + "' 2>/dev/null");
    ASSERT_FALSE(stalled_.empty());
    vt::test::Run("udevadm settle 2>/dev/null; blockdev --flushbufs " + stalled_);
    // Whatever of the file was read before is dropped, so that every read of the device asks
    // the server. (Closing a FUSE file asks the server too, so nothing of it stays open here,
    // where every start of a helper would close it.)
    base::Fd file_fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_GE(file_fd.get(), 0);
    ::posix_fadvise(file_fd.get(), 0, 0, POSIX_FADV_DONTNEED);
    file_fd = base::Fd(-1);
    ASSERT_EQ(::kill(server_, SIGSTOP), 0);
    stopped_ = true;
  }

  void TearDown() override {
    // The server answers again, so that every read still asleep ends and all can be undone.
    if (stopped_) ::kill(server_, SIGCONT);
    for (Helper& h : helpers_) {
      h.program = base::Fd(-1);
      if (h.pid > 0) ::waitpid(h.pid, nullptr, 0);
    }
    for (const std::string& d : {stalled_, answering_})
      if (!d.empty()) vt::test::Run("losetup -d " + d + " 2>/dev/null");
    if (server_ > 0) {
      Eventually([&] { return vt::test::Run("fusermount -u '" + mount_ + "' 2>/dev/null"); });
      ::waitpid(server_, nullptr, 0);
    }
  }

  void Start(uid_t user) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    Helper& h = helpers_.emplace_back();
    h.program = base::Fd(fds[0]);
    base::Fd theirs(fds[1]);
    h.pid = StartHelperAs(theirs.get(), user);
    ASSERT_TRUE(HelloAs(h.program.get(), user));
  }

  // Takes every helper's listing until `end`.
  void TakeListings(std::chrono::steady_clock::time_point end) {
    for (Helper& h : helpers_) {
      while (!h.whole) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        pollfd p{h.program.get(), POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return;
        HelperRecord r;
        base::Fd fd(-1);
        if (ReceiveRecord(h.program.get(), r, fd) != ReceiveStatus::kRecord) break;
        if (r.kind == HelperKind::kVolume) h.listed.push_back(r.texts[0]);
        h.whole = r.kind == HelperKind::kListEnd;
      }
    }
  }

  vt::test::TempDir dir_;
  std::string mount_, stalled_, answering_;
  pid_t server_ = -1;
  bool stopped_ = false;
  std::vector<Helper> helpers_;
};

TEST_F(StalledDeviceTest, EveryUsersListingComesWithoutTheDeviceThatStoppedAnswering) {
  // Two users' helpers, started together; the bound is far above the helper's own limits.
  Start(StallUser(0));
  Start(StallUser(1));
  TakeListings(std::chrono::steady_clock::now() + 40s);
  for (const Helper& h : helpers_) {
    SCOPED_TRACE(h.pid);
    EXPECT_TRUE(h.whole) << "no listing within 40 s";
    EXPECT_EQ(std::count(h.listed.begin(), h.listed.end(), answering_), 1);
    EXPECT_EQ(std::count(h.listed.begin(), h.listed.end(), stalled_), 0);
  }
  // A third, while the first ones' reads of it may still sleep.
  Start(StallUser(0) + 2);
  TakeListings(std::chrono::steady_clock::now() + 40s);
  EXPECT_TRUE(helpers_.back().whole) << "no listing within 40 s";
}

}  // namespace
}  // namespace vt::volume
