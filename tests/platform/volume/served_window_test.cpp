// The program's side of a served window as a scan reads it: in order, in reads smaller than the
// buffer, across buffers and across a second window of the same volume; and a read elsewhere
// after the bytes changed, which must ask again rather than take bytes read before.
#include "platform/volume/served_window.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/support/temp_dir.h"
#include "volume_helper/serve_window.h"

namespace vt::volume {
namespace {

constexpr size_t kStep = 256 * 1024;  // a scan's read

class ServedWindowTest : public ::testing::Test {
 protected:
  ServedWindowTest() : file_(dir_.File("volume.img")) {
    bytes_.resize(2 * kServedBufferSize + 3 * kStep + 4097);
    for (size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = static_cast<char>(i * 131 + i / 4096);
    dir_.Write("volume.img", bytes_);
  }
  ~ServedWindowTest() override {
    for (std::thread& t : servers_) t.join();
  }

  // The file served as a window by a thread of its own, as the helper serves one.
  std::unique_ptr<ServedWindow> Serve() {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return nullptr;
    servers_.emplace_back([this, sock = pair[1]] {
      WindowSource source;
      source.length = bytes_.size();
      source.open = [this] { return base::Fd(::open(file_.c_str(), O_RDONLY | O_CLOEXEC)); };
      source.still_as_listed = [](int) { return true; };
      ServeWindow(sock, source, {"NTFS", ""});
      ::close(sock);
    });
    return ServedWindow::Attach(base::Fd(pair[0]));
  }

  std::string Read(const ServedWindow& window, uint64_t offset, size_t count) {
    std::string got(count, '\0');
    got.resize(window.Read(got.data(), count, offset));
    return got;
  }

  void Rewrite(uint64_t offset, const std::string& with) {
    base::Fd fd(::open(file_.c_str(), O_WRONLY | O_CLOEXEC));
    ASSERT_EQ(::pwrite(fd.get(), with.data(), with.size(), static_cast<off_t>(offset)),
              static_cast<ssize_t>(with.size()));
    bytes_.replace(offset, with.size(), with);
  }

  vt::test::TempDir dir_;
  std::string file_;
  std::string bytes_;
  std::vector<std::thread> servers_;
};

TEST_F(ServedWindowTest, AScanInOrderReadsEveryByteAcrossBuffersAndWindows) {
  for (bool second : {false, true}) {
    SCOPED_TRACE(second ? "with a second window" : "one window");
    std::unique_ptr<ServedWindow> window = Serve();
    ASSERT_TRUE(window);
    if (second) window->OpenMoreWith([this] { return Serve(); });
    std::string read;
    for (uint64_t at = 0; at < bytes_.size(); at += kStep) read += Read(*window, at, kStep);
    EXPECT_TRUE(read == bytes_) << "read " << read.size() << " of " << bytes_.size();
    EXPECT_TRUE(Read(*window, bytes_.size(), kStep).empty());
  }
}

TEST_F(ServedWindowTest, AReadElsewhereGetsTheBytesAsTheyAreNow) {
  std::unique_ptr<ServedWindow> window = Serve();
  ASSERT_TRUE(window);
  window->OpenMoreWith([this] { return Serve(); });
  // In order: the first buffer is held and the next asked for.
  ASSERT_EQ(Read(*window, 0, kStep), bytes_.substr(0, kStep));
  ASSERT_EQ(Read(*window, kStep, kStep), bytes_.substr(kStep, kStep));
  // Bytes of both change; read again out of order, each comes as it is now.
  const uint64_t back = kStep / 2, ahead = kServedBufferSize + kStep;
  Rewrite(back, std::string(kStep, 'b'));
  Rewrite(ahead, std::string(kStep, 'a'));
  EXPECT_EQ(Read(*window, back, kStep), std::string(kStep, 'b'));
  EXPECT_EQ(Read(*window, ahead, kStep), std::string(kStep, 'a'));
}

}  // namespace
}  // namespace vt::volume
