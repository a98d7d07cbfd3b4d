// Indexes a FAT32 image of 100,000 files and 1,020 folders, made with mkfs.fat and mtools, and
// runs sleuthkit's `fls -r -p` on the same image in the same run.
//   fat_index [FOLDER]   FOLDER keeps the source tree and the image (a temporary folder else)
//   fat_index --scan IMAGE   indexes the image once and exits (the fresh process measured)
// Its headline is what a user's fresh process sees: the whole process's time and peak resident
// memory per record (medians of several runs of `fat_index --scan` and of fls) and their ratio.
// Below it, as secondary figures, the in-process scan time (best of several scans in one process,
// which reuse memory already touched) and the memory the index takes per record.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

struct ScanResult {
  double seconds;
  size_t records;
  size_t storage_bytes;
};

ScanResult Scan(const std::string& image) {
  auto start = Clock::now();
  auto disk = std::make_unique<vt::engine::TDiskObject>(image, u"/media/card");
  disk->RunScan();
  ScanResult r{Since(start), disk->Items.size(), disk->StorageBytes()};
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

// One fresh process: its wall time and its peak resident memory, output discarded.
struct ProcessRun {
  double seconds = 0;
  long peak_kib = 0;
};

ProcessRun RunProcess(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::fflush(stdout);  // or the child would write what is still buffered
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return {};
  return {Since(start), usage.ru_maxrss};
}

// The median run, by time; the memory is that run's.
ProcessRun Median(std::vector<ProcessRun> all) {
  std::sort(all.begin(), all.end(),
            [](const ProcessRun& a, const ProcessRun& b) { return a.seconds < b.seconds; });
  return all[all.size() / 2];
}

// `runs` fresh runs of each command, interleaved so that a busy machine disturbs both alike.
std::pair<ProcessRun, ProcessRun> MedianRuns(const std::vector<std::string>& a,
                                             const std::vector<std::string>& b, int runs) {
  std::vector<ProcessRun> first, second;
  for (int i = 0; i < runs; ++i) {
    first.push_back(RunProcess(a));
    second.push_back(RunProcess(b));
  }
  return {Median(first), Median(second)};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--scan") {
    auto disk = std::make_unique<vt::engine::TDiskObject>(argv[2], u"/media/card");
    disk->RunScan();
    std::printf("%zu\n", disk->Items.size());
    return disk->Items.empty() ? 1 : 0;
  }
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
  auto [ours, peer] =
      MedianRuns({"/proc/self/exe", "--scan", image}, {"fls", "-r", "-p", image}, 5);
  ScanResult best{1e9, 0, 0};
  for (int i = 0; i < 5; ++i) {
    ScanResult r = Scan(image);
    if (r.seconds < best.seconds) best = r;
  }
  auto [fls_seconds, fls_count] = RunFls(image);

  double n = double(std::max<size_t>(best.records, 1));
  std::printf("records %zu (fls lists %zu)\n", best.records, fls_count);
  // The headline: what a user's fresh process sees, beside the peer's, medians of 5 interleaved
  // runs each.
  if (ours.seconds > 0)
    std::printf(
        "headline, fresh process: fat_index --scan %.3f s, fls -r -p %.3f s, "
        "fls / fat_index %.2fx\n",
        ours.seconds, peer.seconds, peer.seconds / ours.seconds);
  std::printf("fresh process: fat_index --scan %.3f s, peak %.1f bytes per record\n", ours.seconds,
              ours.peak_kib * 1024.0 / n);
  std::printf("fresh process: fls -r -p        %.3f s, peak %.1f bytes per record\n", peer.seconds,
              peer.peak_kib * 1024.0 / n);
  // Secondary: scans inside this process, which reuse memory already touched.
  std::printf("in-process scan seconds %.4f (best of 5, warm), records per second %.0f\n",
              best.seconds, best.records / best.seconds);
  std::printf("bytes per record %.1f in records, texts and Items\n", first.storage_bytes / n);
  std::printf("fls -r -p seconds %.3f (one more run, through a pipe)\n", fls_seconds);
  if (temporary) fs::remove_all(dir);
  return 0;
}
