// One filter pass over a million records, beside the floor: a plain read of the bytes the pass
// touches (the Items pointers, the records, the names), in the same order.
//   filter_items [IMAGE]
// With an NTFS image, its records are filtered too. Prints milliseconds per pass: first, the
// median of first passes, each in a fresh forked process (the headline); then the best of several
// passes in this process. Ratios are of first passes. FILTER_ITEMS_ONLY=<set name> runs that set
// alone (with the floor), for a profile; compare builds in interleaved fresh processes.
#include <sys/wait.h>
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

// Reads the cache lines that hold `bytes` at `p`, one byte of each (memory is read a line at a
// time), and adds them up, so that no read can be left out.
inline uint64_t ReadLines(const void* p, size_t bytes) {
  constexpr uintptr_t kLine = 64;
  const uintptr_t first = reinterpret_cast<uintptr_t>(p) & ~(kLine - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(p) + bytes;
  uint64_t sum = 0;
  for (uintptr_t at = first; at < end; at += kLine)
    sum += *reinterpret_cast<const volatile unsigned char*>(at);
  return sum;
}

// The floor: a read of the memory a pass touches, in the order it reads it and asked for ahead
// as the pass asks for it: the Items pointers, the line of each record that holds its name, each
// name's characters; nothing is done with what is read.
size_t ReadTouched(const vt::engine::TFileItems& items) {
  constexpr size_t kRecordsAhead = 32, kNamesAhead = 16;  // as the pass has them
  size_t count = items.size();
  uint64_t sum = 0;
  for (size_t i = 0; i < count; ++i) {
    if (i + kRecordsAhead < count) __builtin_prefetch(items[i + kRecordsAhead]);
    if (i + kNamesAhead < count) __builtin_prefetch(items[i + kNamesAhead]->Name.Data());
    auto v = items[i]->Name.View();
    sum += ReadLines(v.data(), v.size() * sizeof(char16_t));
  }
  return sum & 1;
}

size_t TouchedBytes(const vt::engine::TFileItems& items) {
  size_t bytes = items.size() * (sizeof(items[0]) + sizeof(TFileInfo));  // whole lines, about
  for (const TFileInfo* r : items) bytes += r->Name.View().size() * sizeof(char16_t);
  return bytes;
}

// The median time of `runs` first passes, each in a fresh child process forked from this one:
// nothing a pass builds or warms is left from an earlier pass.
double FirstPassMs(const std::function<size_t()>& pass) {
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    int fds[2];
    if (pipe(fds) != 0) return 0;
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      auto start = std::chrono::steady_clock::now();
      size_t found = pass();
      double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      ssize_t wrote = write(fds[1], &ms, sizeof ms);
      _exit(wrote == sizeof ms && found != size_t(-1) ? 0 : 1);
    }
    close(fds[1]);
    double ms = 0;
    bool read_ok = pid > 0 && read(fds[0], &ms, sizeof ms) == sizeof ms;
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    if (read_ok) times.push_back(ms);
  }
  if (times.empty()) return 0;
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void Report(const char* what, TDiskObject& disk, vt::base::Dispatcher& d) {
  size_t n = disk.Items.size();
  std::printf("%s: %zu records\n", what, n);
  size_t floor_found = 0;
  auto floor = [&] { return ReadTouched(disk.Items); };
  double floor_first = FirstPassMs(floor);
  double floor_ms = BestMs(floor, &floor_found);
  std::printf("  %-34s first %7.2f ms  best %7.2f ms  (%.1f MB)\n",
              "floor: a read of the memory touched", floor_first, floor_ms,
              TouchedBytes(disk.Items) / 1e6);
  struct Set {
    const char* name;
    std::vector<const char16_t*> patterns;
  };
  // The six presets as the keyword box hands them over (the last piece gets a trailing '*').
  const Set sets[] = {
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
  // FILTER_ITEMS_ONLY="*.txt" measures that set alone (with the floor), for a profile.
  const char* only = std::getenv("FILTER_ITEMS_ONLY");
  double txt_ms = 0;
  for (const Set& set : sets) {
    if (only && std::string(set.name) != only) continue;
    vt::base::StringList patterns;
    for (const char16_t* p : set.patterns) patterns.Add(p);
    auto pass = [&] { return FilterPass(disk, patterns, d); };
    size_t found = 0;
    double first = FirstPassMs(pass);
    double ms = BestMs(pass, &found);
    if (std::string(set.name) == "*.txt") txt_ms = first;
    std::printf("  %-34s first %7.2f ms  best %7.2f ms  matched %7zu  first to floor %.2f",
                set.name, first, ms, found, first / floor_first);
    if (txt_ms > 0) std::printf("  first to *.txt %.2f", first / txt_ms);
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  vt::base::Dispatcher d;
  // Without a drive path no sizes are looked up: the pass is the match alone.
  TDiskObject generated("/nonexistent/vt-no-device", u"");
  {
    NameMaker names;
    vt::base::LockGuard g(generated.Mutex());
    vt::engine::Text folder = generated.MakeText(u"sdb1:/Users/someone/Documents/");
    for (size_t i = 0; i < kRecords; ++i) {
      TFileInfo* r = generated.NewRecord();
      bool is_folder = i % 10 == 0;
      r->Name = generated.MakeText(names.Next(is_folder));
      r->Path = folder;
      r->Directory = is_folder;
      r->Size = 1;
      generated.Items.push_back(r);
    }
  }
  Report("generated names", generated, d);
  if (argc > 1) {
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
