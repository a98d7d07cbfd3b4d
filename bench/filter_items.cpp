// One filter pass over a million records, beside the floor: the C library's read (memchr) of
// the bytes the pass touches (the volume's stored texts, then the Items pointers), in the same
// order.
//   filter_items [IMAGE]
// With an NTFS image, its records are filtered too. Prints milliseconds per pass: first, the
// median of first passes, each in a fresh process that builds the index and then runs one pass
// (the headline: what a user's search after indexing meets); then the best of several passes in
// this process. Ratios are of first passes. FILTER_ITEMS_ONLY=<set name> runs that set alone
// (with the floor), for a profile.
//   filter_items --first SET [IMAGE]   builds the index and prints one first pass's wall and
// thread processor milliseconds and its match count (SET -1: the floor).
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/dispatcher.h"
#include "base/string_list.h"
#include "base/text.h"
#include "engine/disk_object.h"
#include "engine/filter_thread.h"
#include "engine/wildcard.h"

namespace {

using vt::base::String;
using vt::engine::TDiskObject;
using vt::engine::TFileInfo;

constexpr size_t kRecords = 1000000;
constexpr int kRuns = 7;
// Fresh processes a first-pass figure is the median of.
constexpr int kFreshRuns = 5;

// Names shaped like a real disk's: words, digits, separators, common extensions.
class NameMaker {
 public:
  String Next(bool folder) {
    String name;
    int shape = Pick(6);
    if (shape == 0) {
      name.append(u"IMG_").append(Digits(8)).append(u"_").append(Digits(6));
    } else if (shape == 1) {
      name = Word(true) + u"-" + Word(false) + u"." + Digits(1) + u"." + Digits(2);
    } else {
      int words = 1 + Pick(3);
      for (int i = 0; i < words; ++i) {
        if (i) name += kSeparators[Pick(3)];
        name += Word(Pick(3) == 0);
      }
      if (Pick(4) == 0) name.append(u" (").append(Digits(1)).append(u")");
    }
    if (!folder) name.append(u".").append(kExtensions[Pick(std::size(kExtensions))]);
    return name;
  }

 private:
  static constexpr const char16_t* kSyllables[] = {
      u"ab",  u"ca",  u"de",  u"fi",  u"go",  u"ha", u"in",  u"jo",  u"ka", u"le", u"mo", u"ne",
      u"or",  u"pa",  u"qu",  u"ra",  u"se",  u"ti", u"un",  u"ve",  u"wa", u"xe", u"yo", u"ze",
      u"str", u"con", u"fig", u"lib", u"set", u"up", u"win", u"doc", u"bc", u"sys"};
  static constexpr const char16_t* kExtensions[] = {
      u"txt", u"jpg", u"png", u"dll", u"exe", u"h",   u"cpp", u"pdf",  u"docx", u"xml", u"json",
      u"mp3", u"mp4", u"zip", u"log", u"ini", u"dat", u"js",  u"html", u"py",   u"gif", u"mui"};
  static constexpr char16_t kSeparators[] = {u'_', u' ', u'-'};

  int Pick(size_t n) { return static_cast<int>(rng_() % n); }
  String Digits(int n) {
    String s;
    for (int i = 0; i < n; ++i) s += char16_t(u'0' + Pick(10));
    return s;
  }
  String Word(bool capital) {
    String w;
    int parts = 1 + Pick(3);
    for (int i = 0; i < parts; ++i) w += kSyllables[Pick(std::size(kSyllables))];
    if (capital) w[0] = vt::base::AsciiUpper(w[0]);
    return w;
  }
  std::mt19937 rng_{20240601};
};

double BestMs(const std::function<size_t()>& pass, size_t* found) {
  double best = 1e9;
  for (int i = 0; i < kRuns; ++i) {
    auto start = std::chrono::steady_clock::now();
    *found = pass();
    best = std::min(
        best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count());
  }
  return best;
}

// The FilterItems of one thread object, without sending: the pass alone.
size_t FilterPass(TDiskObject& disk, const vt::base::StringList& patterns,
                  vt::base::Dispatcher& d) {
  vt::engine::TFilterThread t(&disk, nullptr, d);
  t.SetPatterns(&patterns);
  vt::base::LockGuard g(disk.Mutex());
  t.FilterItems();
  return t.Result()->size();
}

// Reads `bytes` at `p` with the C library's memchr, which reads memory as fast as the machine
// lets it; a byte found mid-way is stepped over. Returns the bytes found, so that no read can be
// left out.
size_t ReadBytes(const void* p, size_t bytes) {
  const auto* at = static_cast<const unsigned char*>(p);
  const unsigned char* end = at + bytes;
  size_t found = 0;
  while (at < end) {
    const void* hit = std::memchr(at, 0xA5, size_t(end - at));
    if (!hit) break;
    ++found;
    at = static_cast<const unsigned char*>(hit) + 1;
  }
  return found;
}

// The floor: a read of the memory a pass has to touch, in the order it reads it: the volume's
// stored texts (the names among them), then the Items pointers. The records of the matches and
// the bits that mark them come on top.
size_t ReadTouched(const TDiskObject& disk) {
  size_t found = 0;
  disk.Texts().ForEachFilledRange([&](const void* p, size_t bytes) { found += ReadBytes(p, bytes); });
  found += ReadBytes(disk.Items.data(), disk.Items.size() * sizeof(TFileInfo*));
  return found;
}

size_t TouchedBytes(const TDiskObject& disk) {
  size_t bytes = disk.Items.size() * sizeof(TFileInfo*);
  disk.Texts().ForEachFilledRange([&](const void*, size_t n) { bytes += n; });
  return bytes;
}

std::string g_self;   // this program, for the fresh processes
std::string g_image;  // the image filtered, empty for the generated names

double Ms(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// This thread's processor time.
double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A first pass: its wall time and the processor time of its thread, which a busy machine
// disturbs less.
struct First {
  double ms = 0, cpu_ms = 0;
};

// The medians of the first passes of set `set` (-1: the floor) in fresh processes, each building
// the index itself: nothing a pass warms is left from an earlier one, and the memory is the
// process's own, as it is in the program.
First FirstPass(int set) {
  std::vector<double> times, cpu;
  std::string command = "'" + g_self + "' --first " + std::to_string(set);
  if (!g_image.empty()) command += " '" + g_image + "'";
  for (int i = 0; i < kFreshRuns; ++i) {
    FILE* out = popen(command.c_str(), "r");
    if (!out) return {};
    double ms = 0, cpu_ms = 0;
    bool read = std::fscanf(out, "%lf %lf", &ms, &cpu_ms) == 2;
    if (pclose(out) == 0 && read) {
      times.push_back(ms);
      cpu.push_back(cpu_ms);
    }
  }
  return {Median(times), Median(cpu)};
}

struct Set {
  const char* name;
  std::vector<const char16_t*> patterns;
};

// The six presets as the keyword box hands them over (the last piece gets a trailing '*').
const Set kSets[] = {
    {"*abc*", {u"*abc*"}},
    {"*.txt", {u"*.txt"}},
    {"a*b?c*", {u"a*b?c*"}},
    {"*.mid*", {u"*.mid*"}},
    {"eight suffixes",
     {u"*.jpg", u"*.jpeg", u"*.png", u"*.gif", u"*.bmp", u"*.tif", u"*.tiff", u"*.webp"}},
    {"preset Images",
     {u"*.bmp", u"*.dib", u"*.gif", u"*.jpg", u"*.jpe", u"*.ico", u"*.cur", u"*.png*"}},
    {"preset Audios", {u"*.mp3", u"*.wav", u"*.wma", u"*.mid*"}},
    {"preset Videos",
     {u"*.mp4", u"*.mpeg", u"*.avi", u"*.swf", u"*.flv", u"*.wmv", u"*.rm", u"*.rmvb*"}},
    {"preset Document",
     {u"*.doc", u"*.dot", u"*.xls", u"*.xlw", u"*.ppt", u"*.docx", u"*.xlsx", u"*.pptx*"}},
    {"preset Compressed", {u"*.zip", u"*.rar", u"*.7z", u"*.bz2", u"*.gz", u"*.tar", u"*.cab*"}},
    {"preset Email", {u"*.pst", u"*.eml", u"*.mab*"}},
};

vt::base::StringList PatternsOf(const Set& set) {
  vt::base::StringList patterns;
  for (const char16_t* p : set.patterns) patterns.Add(p);
  return patterns;
}

void Report(const char* what, TDiskObject& disk, vt::base::Dispatcher& d) {
  size_t n = disk.Items.size();
  std::printf("%s: %zu records (first: median of %d fresh processes, wall ms / thread cpu ms)\n",
              what, n, kFreshRuns);
  size_t floor_found = 0;
  auto floor = [&] { return ReadTouched(disk); };
  First floor_first = FirstPass(-1);
  double floor_ms = BestMs(floor, &floor_found);
  std::printf("  %-34s first %7.2f / %7.2f ms  best %7.2f ms  (%.1f MB)\n",
              "floor: memchr of the bytes touched", floor_first.ms, floor_first.cpu_ms, floor_ms,
              TouchedBytes(disk) / 1e6);
  // FILTER_ITEMS_ONLY="*.txt" measures that set alone (with the floor), for a profile.
  const char* only = std::getenv("FILTER_ITEMS_ONLY");
  First txt;
  for (int k = 0; k < int(std::size(kSets)); ++k) {
    const Set& set = kSets[k];
    if (only && std::string(set.name) != only) continue;
    vt::base::StringList patterns = PatternsOf(set);
    auto pass = [&] { return FilterPass(disk, patterns, d); };
    size_t found = 0;
    First first = FirstPass(k);
    double ms = BestMs(pass, &found);
    if (std::string(set.name) == "*.txt") txt = first;
    std::printf("  %-34s first %7.2f / %7.2f ms  best %7.2f ms  matched %7zu  to floor %.2f",
                set.name, first.ms, first.cpu_ms, ms, found, first.ms / floor_first.ms);
    if (txt.ms > 0)
      std::printf("  to *.txt %.2f / %.2f", first.ms / txt.ms, first.cpu_ms / txt.cpu_ms);
    std::printf("\n");
  }
}

// Fills `disk` with a million generated records.
void Generate(TDiskObject& disk) {
  NameMaker names;
  vt::base::LockGuard g(disk.Mutex());
  vt::engine::Text folder = disk.MakeText(u"sdb1:/Users/someone/Documents/");
  for (size_t i = 0; i < kRecords; ++i) {
    TFileInfo* r = disk.NewRecord();
    bool is_folder = i % 10 == 0;
    r->Name = disk.MakeText(names.Next(is_folder));
    r->Path = folder;
    r->Directory = is_folder;
    r->Size = 1;
    disk.Items.push_back(r);
  }
}

// Builds the index and prints the milliseconds of one first pass of set `set` (-1: the floor).
int RunFirstPass(int set, const char* image) {
  vt::base::Dispatcher d;
  // Without a drive path no sizes are looked up: the pass is the match alone.
  TDiskObject disk(image ? image : "/nonexistent/vt-no-device", u"");
  if (image) {
    if (!disk.Scanner()) return 1;
    disk.RunScan();
  } else {
    Generate(disk);
  }
  vt::base::StringList patterns;
  if (set >= 0) patterns = PatternsOf(kSets[set]);
  auto start = std::chrono::steady_clock::now();
  double cpu_start = CpuMs();
  size_t found = set < 0 ? ReadTouched(disk) : FilterPass(disk, patterns, d);
  double cpu = CpuMs() - cpu_start;
  double ms = Ms(start);
  std::printf("%.4f %.4f %zu\n", ms, cpu, found);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--first")
    return RunFirstPass(std::atoi(argv[2]), argc > 3 ? argv[3] : nullptr);
  g_self = "/proc/self/exe";
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) g_self.assign(self, size_t(n));
  vt::base::Dispatcher d;
  TDiskObject generated("/nonexistent/vt-no-device", u"");
  Generate(generated);
  Report("generated names", generated, d);
  if (argc > 1) {
    g_image = argv[1];
    TDiskObject image(argv[1], u"");
    if (!image.Scanner()) {
      std::fprintf(stderr, "%s: %s\n", argv[1], vt::base::ToUtf8(image.Label).c_str());
      return 1;
    }
    image.RunScan();
    Report(argv[1], image, d);
  }
  return 0;
}
