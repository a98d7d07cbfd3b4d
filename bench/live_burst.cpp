// A burst of changes on a mounted, watched volume: how long the index takes to equal the file
// system after the last change, what the watching costs, and how fast a search answers meanwhile.
//   live_burst IMAGE MOUNT [CREATES]
// IMAGE is mounted at MOUNT (ntfs-3g) by the caller; live_burst.sh makes and mounts one. A child
// process makes CREATES files (default 50,000) in "burst/", renames 20,000 and deletes 20,000 of
// them (scaled with CREATES), and moves in a tree of a fifth as many entries; the program only
// watches, so its CPU time is the watching's. Prints the figures on standard output.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "base/string_list.h"
#include "base/text.h"
#include "engine/disk_object.h"
#include "engine/filter_thread.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to = Clock::now()) {
  return std::chrono::duration<double>(to - from).count();
}

double ThreadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double CpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void MakeBurst(const fs::path& top, int creates) {
  const int renames = creates * 2 / 5, deletes = creates * 2 / 5, tree = creates / 5;
  fs::create_directories(top / "burst");
  fs::create_directories(top / "tree" / "sub");
  auto file = [&](int i) { return top / "burst" / ("file" + std::to_string(i) + ".txt"); };
  for (int i = 0; i < creates; ++i) std::ofstream(file(i));
  for (int i = 0; i < renames; ++i)
    fs::rename(file(i), top / "burst" / ("renamed" + std::to_string(i)));
  for (int i = renames; i < renames + deletes; ++i) fs::remove(file(i));
  for (int i = 0; i < tree; ++i) std::ofstream(top / "tree" / "sub" / ("t" + std::to_string(i)));
  fs::rename(top / "tree", top / "burst" / "moved");
}

size_t Entries(const fs::path& root) {
  size_t n = 0;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it)
    ++n;
  return n;
}

// Entries of the index that the mounted tree shows: not the root, not the metadata.
size_t IndexEntries(vt::engine::TDiskObject& disk, size_t root_length) {
  vt::base::LockGuard g(disk.Mutex());
  disk.SettleChanges();
  size_t n = 0;
  for (const vt::engine::TFileInfo* r : disk.Items)
    if (!r->SystemMark && !(r->Directory && r->Path.Size() <= root_length)) ++n;
  return n;
}

// One "*" pass, as a search runs it; its seconds.
double SearchAll(vt::engine::TDiskObject& disk, size_t& rows) {
  vt::base::StringList patterns;
  patterns.Add(u"*");
  vt::engine::TFilterThread pass(&disk, nullptr);
  pass.SetPatterns(&patterns);
  auto start = Clock::now();
  {
    vt::base::LockGuard g(disk.Mutex());
    pass.FilterItems();
  }
  rows = pass.Result()->size();
  return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: live_burst IMAGE MOUNT [CREATES]\n");
    return 2;
  }
  const std::string mount = argv[2];
  const int creates = argc > 3 ? std::stoi(argv[3]) : 50000;
  vt::engine::TDiskObject disk(argv[1], vt::base::FromUtf8(mount));
  disk.StartWatching();
  if (!disk.Scanner() || !disk.Watcher()->WaitUntilWatching(10000)) {
    std::fprintf(stderr, "%s cannot be indexed and watched\n", argv[1]);
    return 1;
  }
  auto start = Clock::now();
  disk.RunScan();
  size_t rows = 0;
  double first = SearchAll(disk, rows);
  std::printf("indexed %zu records in %.2f s; \"*\" %zu rows in %.3f s\n", disk.Items.size(),
              Seconds(start), rows, first);

  const double cpu_before = CpuSeconds();
  const auto burst_start = Clock::now();
  pid_t child = ::fork();
  if (child == 0) {
    MakeBurst(mount, creates);
    ::_exit(0);
  }
  double slowest = 0, search_cpu = 0;
  int searches = 0;
  while (::waitpid(child, nullptr, WNOHANG) == 0) {
    const double cpu = ThreadCpuSeconds();
    slowest = std::max(slowest, SearchAll(disk, rows));
    search_cpu += ThreadCpuSeconds() - cpu;
    ++searches;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  const auto last_change = Clock::now();
  const double walk_cpu = ThreadCpuSeconds();
  const size_t truth = Entries(mount);
  search_cpu += ThreadCpuSeconds() - walk_cpu;
  const double walk = Seconds(last_change);
  while (IndexEntries(disk, mount.size()) != truth && Seconds(last_change) < 600)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const double equal_after = Seconds(last_change);
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  std::printf("burst of %d creates took %.2f s; slowest of %d searches during it %.3f s\n", creates,
              Seconds(burst_start, last_change), searches, slowest);
  std::printf(
      "index equal to the file system (%zu entries) %.2f s after the last change "
      "(%.2f s of it counting the file system)\n",
      truth, equal_after, walk);
  const double cpu = CpuSeconds() - cpu_before;
  std::printf(
      "rescans %llu; CPU %.2f s, of it %.2f s watching and %.2f s searching and "
      "counting; peak memory %ld MiB\n",
      static_cast<unsigned long long>(disk.RescanCount()), cpu, cpu - search_cpu, search_cpu,
      u.ru_maxrss / 1024);
  return IndexEntries(disk, mount.size()) == truth ? 0 : 1;
}
