// Indexes one volume image with the engine, as the index-building thread does.
//   index_volume IMAGE [--list] [--helper HELPER]
// With --list it prints one line per record of Items: the full path, the size, 'd' or '-' for a
// folder, the system mark and the record number, tab-separated. Without it, the record count.
// Either way the wall time of the scan and the peak memory go to standard error.
// IMAGE may also be a whole disk with an MBR or GPT: each partition is then indexed in turn, its
// records named IMAGE#N:/..., and without --list each count is printed after the partition's
// name ("IMAGE#N<TAB>COUNT"); a partition no scanner reads is reported and skipped.
// With --helper, IMAGE is a device (a loop device) read through the volume helper at HELPER,
// started as the program starts it, with a socket pair as its standard input; the time from its
// start to its whole listing goes to standard error apart from the scan's.
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "engine/disk_object.h"
#include "platform/volume/helper_link.h"
#include "platform/volume/partition_table.h"
#include "platform/volume/volume.h"
#include "platform/volume/volume_list.h"
#include "record_listing.h"

namespace {

using vt::engine::TDiskObject;
using vt::engine::TFileInfo;

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One byte window of the image: the whole file, or one partition of a partitioned disk.
struct Window {
  std::string name;  // empty for the whole file
  uint64_t offset = 0;
  std::optional<uint64_t> length;
};

std::vector<Window> WindowsOf(const std::string& image) {
  std::unique_ptr<vt::volume::Volume> disk = vt::volume::Volume::Open(image);
  if (!disk) return {Window{}};
  vt::volume::DriveLayout layout = vt::volume::ReadDriveLayout(*disk);
  if (layout.style != vt::volume::TableStyle::kMbr && layout.style != vt::volume::TableStyle::kGpt)
    return {Window{}};
  std::vector<Window> windows;
  for (const vt::volume::PartitionEntry& p : layout.partitions)
    if (p.number != 0)
      windows.push_back({vt::volume::ImageVolumeName(image, p, layout.style), p.offset, p.length});
  return windows;
}

int IndexWindow(const char* image, const Window& window, bool list) {
  long before_kib = PeakKiB();
  auto start = std::chrono::steady_clock::now();
  TDiskObject disk(image, u"", window.offset, window.length);
  if (!window.name.empty()) disk.VolumeName = vt::base::FromUtf8(window.name);
  if (!disk.Scanner()) {
    std::fprintf(stderr, "%s: %s\n", window.name.empty() ? image : window.name.c_str(),
                 vt::base::ToUtf8(disk.Label).c_str());
    return 1;
  }
  disk.RunScan();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  long peak_kib = PeakKiB();

  if (list) {
    std::string out;
    out.reserve(1 << 20);
    for (const TFileInfo* r : disk.Items) {
      AppendRecord(*r, out);
      if (out.size() > (1 << 20)) {
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
      }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
  } else if (window.name.empty()) {
    std::printf("%zu\n", disk.Items.size());
  } else {
    std::printf("%s\t%zu\n", window.name.c_str(), disk.Items.size());
  }
  size_t n = disk.Items.size();
  if (!window.name.empty()) std::fprintf(stderr, "%s\n", window.name.c_str());
  std::fprintf(stderr,
               "records %zu\nscan seconds %.3f\nrecords per second %.0f\npeak memory KiB %ld "
               "(%ld before the scan)\nbytes per record %.1f (index storage %.1f)\n",
               n, seconds, n / (seconds > 0 ? seconds : 1e-9), peak_kib, before_kib,
               n ? (peak_kib - before_kib) * 1024.0 / n : 0.0,
               n ? double(disk.StorageBytes()) / n : 0.0);
  return 0;
}

// Starts the helper at `path` and takes its listing; false when it did not give it whole.
bool AttachHelper(const char* path) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return false;
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pair[1], STDIN_FILENO);
    char* argv[] = {const_cast<char*>(path), nullptr};
    char* env[] = {nullptr};
    ::execve(path, argv, env);
    ::_exit(127);
  }
  ::close(pair[1]);
  auto start = std::chrono::steady_clock::now();
  bool attached = child > 0 && vt::volume::AttachVolumeHelper(vt::base::Fd(pair[0])).complete();
  std::fprintf(stderr, "helper start seconds %.3f\n",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return attached;
}

}  // namespace

int main(int argc, char** argv) {
  bool list = false;
  const char* helper = nullptr;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--list") == 0) {
      list = true;
    } else if (std::strcmp(argv[i], "--helper") == 0 && i + 1 < argc) {
      helper = argv[++i];
    } else {
      argc = 0;
    }
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: index_volume IMAGE [--list] [--helper HELPER]\n");
    return 2;
  }
  if (helper && !AttachHelper(helper)) {
    std::fprintf(stderr, "%s: the helper did not give its listing\n", helper);
    return 1;
  }
  std::vector<Window> windows = WindowsOf(argv[1]);
  if (windows.size() == 1 && windows[0].name.empty()) return IndexWindow(argv[1], windows[0], list);
  if (windows.empty()) std::fprintf(stderr, "%s: no partitions\n", argv[1]);
  int indexed = 0;
  for (const Window& window : windows) indexed += IndexWindow(argv[1], window, list) == 0;
  return indexed > 0 ? 0 : 1;
}
