// What the volume helper's check at every read costs: each read of a served window opens the
// device, checks that it is still what was listed (identity, boot sector, other signatures),
// reads, checks again and closes it. Reads a 256 MiB FAT32 loop device's whole window in 4 MiB
// requests, served that way and served from a descriptor held open without a check (as a window
// that kept being read was served before), and prints the median time of each and their ratio.
//   served_window_read [RUNS]   (run as root: it attaches a loop device of its own)
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/volume/served_window.h"
#include "volume_helper/helper_server.h"
#include "volume_helper/serve_window.h"

namespace {

using namespace vt::volume;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kImageBytes = 256 << 20;

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Seconds to read the whole window served from `source`.
double ReadAll(const WindowSource& source) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return -1;
  std::thread server([&source, sock = fds[1]] {
    ServeWindow(sock, source, {"FAT32", ""});
    ::close(sock);
  });
  double seconds = -1;
  if (std::unique_ptr<ServedWindow> window = ServedWindow::Attach(vt::base::Fd(fds[0]))) {
    std::vector<uint8_t> buffer(kServedBufferSize);
    auto start = Clock::now();
    uint64_t at = 0;
    while (at < window->Length()) {
      size_t got = window->Read(buffer.data(), buffer.size(), at);
      if (got == 0) break;
      at += got;
    }
    if (at == window->Length())
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  server.join();
  return seconds;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  std::string dir = (std::filesystem::temp_directory_path() / "vt-bench-XXXXXX").string();
  if (!::mkdtemp(dir.data())) return 1;
  struct Cleanup {
    std::string dir;
    ~Cleanup() { std::filesystem::remove_all(dir); }
  } cleanup{dir};
  const std::string image = dir + "/fat.img";
  if (std::system(("truncate -s " + std::to_string(kImageBytes) + " '" + image +
                   "' && mkfs.fat -F 32 '" + image + "' >/dev/null")
                      .c_str()) != 0)
    return 1;
  const std::string device = Output("losetup -r -f --show '" + image + "' 2>/dev/null");
  if (device.empty()) {
    std::fprintf(stderr, "no loop device: run as root\n");
    return 1;
  }
  std::string sys = dir + "/sys";
  std::filesystem::create_directories(sys);
  std::filesystem::create_directory_symlink("/sys/block/" + device.substr(device.rfind('/') + 1),
                                            sys + "/" + device.substr(device.rfind('/') + 1));
  DriveSources sources;
  sources.sys_block = sys;
  std::vector<GrantedVolume> listed =
      ListGrantedVolumes(sources, ProbeDevice, std::chrono::seconds(20));
  if (listed.size() != 1) {
    std::fprintf(stderr, "the helper does not list %s\n", device.c_str());
    std::system(("losetup -d " + device).c_str());
    return 1;
  }
  const GrantedVolume v = listed[0];
  WindowSource checked{v.offset, v.length,
                       [&v] { return OpenAsListed(v.device, v.offset, v.identity); },
                       [&v](int fd) { return StillAsListed(fd, v.offset, v.identity); }};
  vt::base::Fd held = OpenAsListed(v.device, v.offset, v.identity);
  WindowSource unchecked{v.offset, v.length, [&held] { return vt::base::Fd(::dup(held.get())); },
                         [](int) { return true; }};
  std::vector<double> with_check, without;
  for (int i = 0; i < runs; ++i) {
    with_check.push_back(ReadAll(checked));
    without.push_back(ReadAll(unchecked));
  }
  held = vt::base::Fd(-1);
  std::system(("losetup -d " + device).c_str());
  const double a = Median(with_check), b = Median(without);
  const double reads = static_cast<double>(v.length) / kServedBufferSize;
  std::printf("%s: %.0f reads of 4 MiB, median of %d runs\n", device.c_str(), reads, runs);
  std::printf("  held open, unchecked      %8.4f s\n", b);
  std::printf("  opened, checked, closed   %8.4f s  (%.2fx; %.0f us more per read)\n", a, a / b,
              (a - b) / reads * 1e6);
  return 0;
}
