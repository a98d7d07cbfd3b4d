// Bursts of changes on a mounted, watched volume: how long the index takes to equal the file
// system after the last change, what the watching costs, how fast a search answers meanwhile, and
// whether memory comes back when the same burst is made again and again.
//   live_burst IMAGE MOUNT [CREATES] [BURSTS] [tree|mixed|first]
// IMAGE is mounted at MOUNT (ntfs-3g) by the caller; live_burst.sh makes and mounts one. A child
// process makes CREATES files (default 50,000) in "burst/", renames 20,000 and deletes 20,000 of
// them (scaled with CREATES), and moves in a tree of a fifth as many entries; the program only
// watches, so its CPU time is the watching's. Each later burst (BURSTS in all, default 1) first
// deletes what the one before made, so the volume ends each burst as it ended the first. Between
// bursts the program searches as the window does (replaced indexes dropped as the search starts,
// the heap trimmed after it). "mixed" makes bursts of CREATES creates, half as many renames and a
// quarter as many deletes in one folder instead; "first" makes such a burst while the volume is
// read for the first time (its lock held until the burst ends, as by a long first read), each
// with a new volume object. Prints the figures, and the resident memory after each burst, on
// standard output.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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
  fs::remove_all(top / "burst");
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

// A burst of every kind of change at once: CREATES files, half of them renamed, a quarter
// deleted, in one folder (the last burst's files deleted first).
void MakeMixedBurst(const fs::path& top, int creates) {
  fs::remove_all(top / "burst");
  fs::create_directories(top / "burst");
  auto file = [&](int i) { return top / "burst" / ("IMG_" + std::to_string(i) + ".jpg"); };
  for (int i = 0; i < creates; ++i) std::ofstream(file(i));
  for (int i = 0; i < creates / 2; ++i)
    fs::rename(file(i), top / "burst" / ("renamed" + std::to_string(i) + ".jpg"));
  for (int i = creates / 2; i < creates / 2 + creates / 4; ++i) fs::remove(file(i));
}

// What a burst's end is checked by: the entries, and those a rename named (a rename leaves the
// count as it was).
struct Counts {
  size_t entries = 0, renamed = 0;
  bool operator==(const Counts&) const = default;
};

bool Renamed(std::u16string_view name) {
  return name.starts_with(u"renamed");
}

Counts Entries(const fs::path& root) {
  Counts n;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    ++n.entries;
    if (Renamed(it->path().filename().u16string())) ++n.renamed;
  }
  return n;
}

// Entries of the index that the mounted tree shows: not the root, not the metadata.
Counts IndexEntries(vt::engine::TDiskObject& disk, size_t root_length) {
  vt::base::LockGuard g(disk.Mutex());
  disk.SettleChanges();
  Counts n;
  for (const vt::engine::TFileInfo* r : disk.Items)
    if (!r->SystemMark && !(r->Directory && r->Path.Size() <= root_length)) {
      ++n.entries;
      if (Renamed(r->Name.View())) ++n.renamed;
    }
  return n;
}

// One "*" pass, as a search runs it; its seconds. As the window does, the indexes that rescans
// replaced are dropped first, as no row shows them any longer.
double SearchAll(vt::engine::TDiskObject& disk, size_t& rows) {
  disk.DropRetired();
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

// The process's resident memory in MiB.
double ResidentMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  return 0;
}

// How often the index is counted while it catches up: each count holds its lock for a pass over
// Items, which the changes wait for.
constexpr auto kLookEvery = std::chrono::milliseconds(50);

struct BurstFigures {
  double took = 0, equal_after = 0, walk = 0, slowest = 0, search_cpu = 0;
  int searches = 0;
  Counts truth;
  bool equal = false;
};

enum class Kind { kTree, kMixed, kFirst };

// One burst by a child process, searched during it; then waits until the index counts what the
// file system lists. For kFirst, the volume is read for the first time while the burst goes on.
BurstFigures RunBurst(vt::engine::TDiskObject& disk, const std::string& mount, int creates,
                      Kind kind) {
  BurstFigures f;
  size_t rows = 0;
  const auto burst_start = Clock::now();
  // The first read holds the lock as long as the burst goes on, as a long one does (a large
  // volume, a busy machine): the changes wait for it, and it reads what they left.
  if (kind == Kind::kFirst) disk.Lock();
  pid_t child = ::fork();
  if (child == 0) {
    if (kind == Kind::kTree)
      MakeBurst(mount, creates);
    else
      MakeMixedBurst(mount, creates);
    ::_exit(0);
  }
  Clock::time_point ended{};
  if (kind == Kind::kFirst) {
    ::waitpid(child, nullptr, 0);
    ended = Clock::now();
    disk.Unlock();
    disk.RunScan();
  }
  while (::waitpid(child, nullptr, WNOHANG) == 0) {
    const double cpu = ThreadCpuSeconds();
    f.slowest = std::max(f.slowest, SearchAll(disk, rows));
    f.search_cpu += ThreadCpuSeconds() - cpu;
    ++f.searches;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  const auto last_change = kind == Kind::kFirst ? ended : Clock::now();
  f.took = Seconds(burst_start, last_change);
  // The index is looked at while the file system is counted, so that the time it became equal
  // is not the count's own.
  std::vector<std::pair<double, Counts>> seen;
  std::atomic<bool> counted{false};
  std::thread look([&] {
    while (!counted) {
      seen.emplace_back(Seconds(last_change), IndexEntries(disk, mount.size()));
      std::this_thread::sleep_for(kLookEvery);
    }
  });
  const double walk_cpu = ThreadCpuSeconds();
  f.truth = Entries(mount);
  f.search_cpu += ThreadCpuSeconds() - walk_cpu;
  f.walk = Seconds(last_change);
  counted = true;
  look.join();
  // Since when it has been equal without a break.
  double since = -1;
  for (const auto& [at, counts] : seen)
    if (counts != f.truth)
      since = -1;
    else if (since < 0)
      since = at;
  while (!(f.equal = IndexEntries(disk, mount.size()) == f.truth) && Seconds(last_change) < 600) {
    since = -1;
    std::this_thread::sleep_for(kLookEvery);
  }
  f.equal_after = since >= 0 ? since : Seconds(last_change);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: live_burst IMAGE MOUNT [CREATES] [BURSTS] [tree|mixed|first]\n");
    return 2;
  }
  const std::string mount = argv[2];
  const int creates = argc > 3 ? std::stoi(argv[3]) : 50000;
  const int bursts = argc > 4 ? std::max(1, std::stoi(argv[4])) : 1;
  const std::string kind_name = argc > 5 ? argv[5] : "tree";
  const Kind kind = kind_name == "first"   ? Kind::kFirst
                    : kind_name == "mixed" ? Kind::kMixed
                                           : Kind::kTree;
  // A burst during the first read takes a volume object of its own each time.
  auto open = [&] {
    auto disk = std::make_unique<vt::engine::TDiskObject>(argv[1], vt::base::FromUtf8(mount));
    disk->StartWatching();
    if (!disk->Scanner() || !disk->Watcher()->WaitUntilWatching(10000)) {
      std::fprintf(stderr, "%s cannot be indexed and watched\n", argv[1]);
      std::exit(1);
    }
    return disk;
  };
  std::unique_ptr<vt::engine::TDiskObject> disk = open();
  auto start = Clock::now();
  disk->RunScan();
  size_t rows = 0;
  double first = SearchAll(*disk, rows);
  std::printf("indexed %zu records in %.2f s; \"*\" %zu rows in %.3f s; resident %.1f MiB\n",
              disk->Items.size(), Seconds(start), rows, first, ResidentMiB());

  bool all_equal = true;
  for (int b = 1; b <= bursts; ++b) {
    if (kind == Kind::kFirst) disk = open();
    const double cpu_before = CpuSeconds();
    const BurstFigures f = RunBurst(*disk, mount, creates, kind);
    all_equal = all_equal && f.equal;
    // The search that follows a burst, as the user makes it.
    SearchAll(*disk, rows);
    ::malloc_trim(0);
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    std::printf("burst %d of %d creates took %.2f s; slowest of %d searches during it %.3f s\n", b,
                creates, f.took, f.searches, f.slowest);
    std::printf(
        "index %s the file system (%zu entries, %zu renamed) %.2f s after the last change "
        "(counting the file system took %.2f s)\n",
        f.equal ? "equal to" : "NOT equal to", f.truth.entries, f.truth.renamed, f.equal_after,
        f.walk);
    const double cpu = CpuSeconds() - cpu_before;
    std::printf(
        "rescans %llu; CPU %.2f s, of it %.2f s watching and %.2f s searching and "
        "counting; peak memory %ld MiB; resident after the burst %.1f MiB\n",
        static_cast<unsigned long long>(disk->RescanCount()), cpu, cpu - f.search_cpu, f.search_cpu,
        u.ru_maxrss / 1024, ResidentMiB());
  }
  return all_equal ? 0 : 1;
}
