// Indexes one volume image with the engine, as the index-building thread does.
//   index_volume IMAGE [--list]
// With --list it prints one line per record of Items: the full path, the size, 'd' or '-' for a
// folder, the system mark and the record number, tab-separated. Without it, the record count.
// Either way the wall time of the scan and the peak memory go to standard error.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/text.h"
#include "engine/disk_object.h"

namespace {

using vt::engine::TDiskObject;
using vt::engine::TFileInfo;

void AppendRecord(const TFileInfo& r, std::string& out) {
  out += vt::base::ToUtf8(r.Path.View());
  if (!r.Directory) out += vt::base::ToUtf8(r.Name.View());
  out += '\t';
  out += std::to_string(r.Size);
  out += r.Directory ? "\td\t" : "\t-\t";
  out += std::to_string(r.SystemMark);
  out += '\t';
  out += std::to_string(r.Record);
  out += '\n';
}

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || (argc == 3 && std::strcmp(argv[2], "--list") != 0) || argc > 3) {
    std::fprintf(stderr, "usage: index_volume IMAGE [--list]\n");
    return 2;
  }
  bool list = argc == 3;
  long before_kib = PeakKiB();
  auto start = std::chrono::steady_clock::now();
  TDiskObject disk(argv[1], u"");
  if (!disk.Scanner()) {
    std::fprintf(stderr, "%s: %s\n", argv[1], vt::base::ToUtf8(disk.Label).c_str());
    return 1;
  }
  disk.Lock();
  disk.RunScan();
  disk.Unlock();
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
  } else {
    std::printf("%zu\n", disk.Items.size());
  }
  size_t n = disk.Items.size();
  std::fprintf(stderr,
               "records %zu\nscan seconds %.3f\nrecords per second %.0f\npeak memory KiB %ld "
               "(%ld before the scan)\nbytes per record %.1f (index storage %.1f)\n",
               n, seconds, n / (seconds > 0 ? seconds : 1e-9), peak_kib, before_kib,
               n ? (peak_kib - before_kib) * 1024.0 / n : 0.0,
               n ? double(disk.StorageBytes()) / n : 0.0);
  return 0;
}
