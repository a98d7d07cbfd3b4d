/*
 * Runs ServeVolumeHelper on its own thread over a faked sysfs and device folder, with the test
 * speaking as the program at the other end of a socket pair. The helper first sends its listing,
 * closed by kListEnd, and then answers kOpen requests one by one. It returns 0 once the program's
 * end closes and 1 after a request it cannot accept. The last test turns the roles round: it plays
 * the helper and checks what ReceiveHelperListing keeps for Volume::Open.
 */
#include "platform/volume/helper_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <string>
#include <vector>

#include "platform/volume/fake_sysfs.h"
#include "platform/volume/handed_devices.h"
#include "platform/volume/helper_link.h"
#include "platform/volume/helper_protocol.h"

namespace vt::volume {
namespace {

class HelperServerTest : public ::testing::Test {
 protected:
  HelperServerTest() : sys_(dir_) {
    std::filesystem::create_directories(dir_.Path() / "dev");
    sys_.Sources().dev = dir_.File("dev");
    sys_.Disk("sda", "8:0", 64, false);
    sys_.Partition("sda", "sda1", 1, 2, 8, "8:1");
    sys_.Disk("sr0", "11:0", 8, true);
    sys_.Write("sr0/device/type", "5");
    for (const char* name : {"sda", "sda1", "sr0"}) dir_.Write("dev/" + std::string(name), name);
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    program_ = base::Fd(fds[0]);
    helper_ = base::Fd(fds[1]);
    // The async policy matters: a deferred call would not start until get(), and Next() would wait
    // for a listing nobody sends. The thread uses helper_ and sys_ through `this`, so both must be
    // set up before it starts.
    served_ = std::async(std::launch::async,
                         [this] { return ServeVolumeHelper(helper_.get(), sys_.Sources()); });
  }

  // Waits without a time limit. A failed receive is recorded, and the caller then gets whatever is
  // in `r`.
  HelperRecord Next(base::Fd& fd) {
    HelperRecord r;
    EXPECT_EQ(ReceiveRecord(program_.get(), r, fd), ReceiveStatus::kRecord);
    return r;
  }

  // pread leaves the file offset alone, and a failed read, such as on descriptor -1, gives an
  // empty string.
  std::string ReadAll(int fd) {
    char buffer[16] = {};
    ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    return std::string(buffer, n > 0 ? n : 0);
  }

  std::string Dev(const std::string& name) { return dir_.File("dev/" + name); }

  vt::test::TempDir dir_;
  vt::test::FakeSysfs sys_;
  base::Fd program_{-1}, helper_{-1};
  // Declared last, so destroyed first: the future's destructor waits for the helper thread while
  // the members that thread uses still exist. The helper must have been brought to its end by
  // then, by closing program_ or by a bad request.
  std::future<int> served_;
};

TEST_F(HelperServerTest, HandsEveryListedDeviceThenAnswersForListedOnesOnly) {
  std::vector<std::string> listed;
  for (;;) {
    base::Fd fd(-1);
    HelperRecord r = Next(fd);
    if (r.kind != HelperKind::kDevice) {
      EXPECT_EQ(r.kind, HelperKind::kListEnd);
      break;
    }
    EXPECT_EQ(ReadAll(fd.get()), std::filesystem::path(r.texts[0]).filename().string());
    listed.push_back(r.texts[0]);
  }
  // sr0 is in sysfs and in the device folder, yet is not handed over.
  EXPECT_EQ(listed, (std::vector<std::string>{Dev("sda"), Dev("sda1")}));

  // The last path reduces to the listed sda when its dots are resolved, and is refused all the
  // same: a request must name a device as the listing did.
  const struct {
    std::string path;
    HelperKind answer;
  } requests[] = {
      {Dev("sda1"), HelperKind::kDevice},
      {Dev("sr0"), HelperKind::kRefused},  // not a disk by the listing's rules
      {"/etc/shadow", HelperKind::kRefused},
      {Dev("sda1") + "/../sda", HelperKind::kRefused},
  };
  for (const auto& q : requests) {
    ASSERT_TRUE(SendRecord(program_.get(), {HelperKind::kOpen, 0, {q.path, "", ""}}));
    base::Fd fd(-1);
    HelperRecord r = Next(fd);
    EXPECT_EQ(r.kind, q.answer) << q.path;
    EXPECT_EQ(r.texts[0], q.path);
    EXPECT_EQ(fd.get() >= 0, q.answer == HelperKind::kDevice) << q.path;
  }
  program_ = base::Fd(-1);
  EXPECT_EQ(served_.get(), 0);
}

TEST_F(HelperServerTest, EndsAtARequestThatIsNotOne) {
  // One is too large to be a record; the other is well formed but of a kind that is not a request.
  const std::vector<std::string> bad = {
      std::string(kMaxRecordSize + 1, 'x'),
      EncodeRecord({HelperKind::kListEnd, 0, {}}),
  };
  for (const std::string& bytes : bad) {
    ASSERT_EQ(::send(program_.get(), bytes.data(), bytes.size(), 0),
              static_cast<ssize_t>(bytes.size()));
    EXPECT_EQ(served_.get(), 1);
    // Serve again on a fresh pair for the next case.
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    // Safe to replace only because get() has returned: the old thread read helper_ through `this`.
    program_ = base::Fd(fds[0]);
    helper_ = base::Fd(fds[1]);
    served_ = std::async(std::launch::async,
                         [this] { return ServeVolumeHelper(helper_.get(), sys_.Sources()); });
  }
  // The last one served well: it ends when the program closes its side.
  HelperRecord r;
  base::Fd fd(-1);
  // Reads the listing to its end before closing, so the helper is waiting for a request when the
  // close comes, not still sending.
  while (ReceiveRecord(program_.get(), r, fd) == ReceiveStatus::kRecord &&
         r.kind != HelperKind::kListEnd) {
  }
  program_ = base::Fd(-1);
  EXPECT_EQ(served_.get(), 0);
}

TEST(HelperLink, KeepsHandedDeviceNodesOnly) {
  // The handed devices are kept for the whole process, so they are cleared before and after to
  // keep other tests apart.
  ClearHandedDevices();
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
  base::Fd helper(fds[0]), program(fds[1]);
  base::Fd file(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
  // The socket queues these records, so one thread can send them and then receive. The first is
  // kept; the image path is turned down although a descriptor came with it, and with the explicit
  // kRefused that makes `refused` 2.
  ASSERT_TRUE(SendRecord(helper.get(), {HelperKind::kDevice, 0, {"/dev/vtx", "", ""}}, file.get()));
  ASSERT_TRUE(
      SendRecord(helper.get(), {HelperKind::kDevice, 0, {"/home/u/x.img", "", ""}}, file.get()));
  ASSERT_TRUE(SendRecord(helper.get(), {HelperKind::kRefused, 0, {"/dev/vty", "", ""}}));
  ASSERT_TRUE(SendRecord(helper.get(), {HelperKind::kListEnd, 0, {}}));
  HelperListing listing = ReceiveHelperListing(program.get());
  EXPECT_TRUE(listing.complete);
  EXPECT_EQ(listing.handed, 1);
  EXPECT_EQ(listing.refused, 2);
  EXPECT_EQ(HandedDevicePaths(), std::vector<std::string>{"/dev/vtx"});
  // The handed descriptor stands in for the path, which this process could not open.
  std::unique_ptr<Volume> v = Volume::Open("/dev/vtx");
  ASSERT_TRUE(v);
  EXPECT_GT(v->Length(), 0u);

  // A helper that ends (refused, broken) before its listing's end.
  ASSERT_TRUE(SendRecord(helper.get(), {HelperKind::kRefused, 0, {"/dev/vtz", "", ""}}));
  // The queued refusal is still delivered; after it comes the end of the connection instead of
  // kListEnd, which leaves the listing incomplete.
  helper = base::Fd(-1);
  listing = ReceiveHelperListing(program.get());
  EXPECT_FALSE(listing.complete);
  ClearHandedDevices();
}

}  // namespace
}  // namespace vt::volume
