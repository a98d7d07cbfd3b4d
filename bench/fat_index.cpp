// Indexes a FAT32 image of 100,000 files and 1,020 folders, made with mkfs.fat and mtools, and
// runs sleuthkit's `fls -r -p` on the same image in the same run.
//   fat_index [FOLDER]   FOLDER keeps the source tree and the image (a temporary folder else)
// Prints the scan time (best of several runs), the memory the index takes per record, the fls
// time and the ratio.
#include <malloc.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/disk_object.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// 20 top folders, 50 folders in each, 100 files in each of those. mtools slows down with the
// square of a folder's size, so no folder holds more than 100 entries.
constexpr int kTop = 20, kSub = 50, kFiles = 100;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

bool Run(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

bool MakeSourceTree(const fs::path& root) {
  int n = 0;
  for (int t = 0; t < kTop; ++t) {
    for (int s = 0; s < kSub; ++s) {
      char folder[64];
      std::snprintf(folder, sizeof folder, "Archive %02d/Album %02d", t, s);
      fs::create_directories(root / folder);
      for (int f = 0; f < kFiles; ++f, ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "IMG_%06d.jpeg", n);
        std::ofstream(root / folder / name);
      }
    }
  }
  return n == kTop * kSub * kFiles;
}

bool MakeImage(const fs::path& dir, const std::string& image) {
  fs::path source = dir / "source";
  fs::remove_all(source);
  if (!MakeSourceTree(source)) return false;
  return Run("rm -f '" + image + "' && truncate -s 512M '" + image + "' && mkfs.fat -F 32 -s 8 '" +
             image + "' >/dev/null && MTOOLS_SKIP_CHECK=1 mcopy -s -i '" + image + "' '" +
             (source / "").string() + "'* ::/");
}

// Bytes the heap has handed out, large blocks (which malloc maps on their own) included.
size_t HeapBytes() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

struct ScanResult {
  double seconds;
  size_t records;
  size_t heap_bytes;
  size_t storage_bytes;
};

ScanResult Scan(const std::string& image) {
  size_t heap_before = HeapBytes();
  auto start = Clock::now();
  auto disk = std::make_unique<vt::engine::TDiskObject>(image, u"/media/card");
  disk->RunScan();
  ScanResult r{Since(start), disk->Items.size(), HeapBytes() - heap_before, disk->StorageBytes()};
  return r;
}

// fls's wall time and the number of live files and folders it lists.
std::pair<double, size_t> RunFls(const std::string& image) {
  auto start = Clock::now();
  FILE* pipe = popen(("fls -r -p '" + image + "'").c_str(), "r");
  if (!pipe) return {0, 0};
  size_t count = 0;
  char line[4096];
  while (fgets(line, sizeof line, pipe)) {
    std::string s(line);
    size_t tab = s.find('\t');
    if (tab == std::string::npos || s.find(" * ") < tab || s[tab + 1] == '$') continue;
    ++count;
  }
  int status = pclose(pipe);
  double seconds = Since(start);
  return {WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : 0, count};
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "vt-fat-index";
  bool temporary = argc <= 1;
  fs::create_directories(dir);
  std::string image = (dir / "fat32-100k.img").string();

  auto start = Clock::now();
  if (!fs::exists(image) && !MakeImage(dir, image)) {
    std::fprintf(stderr, "could not make the image (mkfs.fat and mtools are needed)\n");
    return 1;
  }
  std::printf("image %s (made or found in %.1f s)\n", image.c_str(), Since(start));

  // The first scan warms the page cache, as fls's first read would; its memory is the one shown.
  ScanResult first = Scan(image);
  ScanResult best{1e9, 0, 0, 0};
  for (int i = 0; i < 5; ++i) {
    ScanResult r = Scan(image);
    if (r.seconds < best.seconds) best = r;
  }
  auto [fls_seconds, fls_count] = RunFls(image);

  double n = double(std::max<size_t>(best.records, 1));
  std::printf("records %zu (fls lists %zu)\n", best.records, fls_count);
  std::printf("scan seconds %.4f (best of 5), records per second %.0f\n", best.seconds,
              best.records / best.seconds);
  std::printf("bytes per record %.1f in all (heap), %.1f in records, texts and Items\n",
              first.heap_bytes / n, first.storage_bytes / n);
  std::printf("fls -r -p seconds %.3f\n", fls_seconds);
  if (fls_seconds > 0) std::printf("ratio %.0fx faster than fls\n", fls_seconds / best.seconds);
  if (temporary) fs::remove_all(dir);
  return 0;
}
