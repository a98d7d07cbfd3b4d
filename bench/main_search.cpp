// The search path as the main window runs it, over an index of 1,000,000 records: the filter
// threads, their batches taken on the main thread, the rows added to the result list in slices
// within one update per turn, the list drawn at the end of each turn as the window does it, and
// the finished status line. With DISPLAY set the list is a shown window of the GTK backend, so
// each turn's drawing reaches the X server as the program's does (run it under Xvfb); without
// one it is a shown form of the headless window system. For each pattern it prints the time from
// the start to the finished status, the rows, and the longest stretch the main thread spent in
// one turn of its loop (queue, timers and painting; while rows arrive, nothing else can run), in
// wall time and in the thread's CPU time. Resident memory is printed after the index is built and
// after the * search, with the growth per row, and then the time a header click takes to sort
// the million rows by each column (and to draw the list after it).
//   main_search [RECORDS] [VOLUMES]
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/format_settings.h"
#include "app/result_list.h"
#include "ui/direct/list_box_rules.h"
#include "app/search_keywords.h"
#include "app/search_runner.h"
#include "app/status_line.h"
#include "base/dispatcher.h"
#include "classlib/application.h"
#include "engine/disk_object.h"
#include "list_host.h"
#include "platform/win/gtk/gtk_backend.h"
#include "platform/win/headless/headless_backend.h"
#include "platform/win/window.h"

namespace {

using Clock = std::chrono::steady_clock;
using vt::engine::TDiskObject;
using vt::engine::TFileInfo;

// The main thread's own CPU time: on a busy machine a turn's wall time also holds the time the
// thread waited for a processor.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

// A volume without a file system behind it, filled with records like a home folder's: folders
// of 50 files with common extensions. The fake image is never read.
std::unique_ptr<TDiskObject> MakeVolume(const std::string& image, int volume, int records) {
  auto disk = std::make_unique<TDiskObject>(image, u"");
  disk->FileSystem = 4;
  const char16_t* ext[] = {u".txt", u".jpg", u".png",  u".cpp",  u".h",
                           u".pdf", u".mp3", u".docx", u".html", u".json"};
  vt::base::String folder;
  for (int i = 0; i < records; ++i) {
    TFileInfo* r = disk->NewRecord();
    if (i % 50 == 0) {
      folder = u"/home/user/v" + vt::base::IntToStr(volume) + u"/project_" +
               vt::base::IntToStr(i / 50) + u"/";
      r->Directory = true;
      r->Name = disk->MakeText(u"project_" + vt::base::IntToStr(i / 50));
      r->Path = disk->MakeText(folder.substr(0, folder.size() - 1));
    } else {
      r->Name = disk->MakeText(u"file_" + vt::base::IntToStr(i) + ext[i % 10]);
      r->Path = disk->MakeText(folder);
      r->Size = 1 + i % 100'000;
    }
    r->Changed = 133'000'000'000'000'000LL + i * 10'000'000LL;
    disk->Items.push_back(r);
  }
  return disk;
}

struct Figures {
  double to_finished_ms = 0;
  double longest_turn_ms = 0;
  double longest_turn_cpu_ms = 0;
  double clear_ms = 0;
  int rows = 0;
  size_t status_runs = 0;
};

// One search as StartSearch, WMSearchNotify and SearchFinished run it.
Figures Search(vt::direct::TVellDirectListBox& list, std::vector<TDiskObject*>& volumes,
               const char16_t* keyword, const vt::app::TFormatSettings& fs) {
  Figures f;
  bool finished = false;
  vt::app::TSearchRunner* running = nullptr;
  vt::app::TSearchRunner runner({[&](std::span<TFileInfo* const> rows) {
                                   list.BeginUpdate();
                                   list.ReserveRows(static_cast<size_t>(list.GetCount()) +
                                                    rows.size() + running->PendingRows());
                                   vt::app::AppendResultRows(list, rows, fs);
                                 },
                                 [&] {
                                   f.status_runs = vt::app::FinishedRuns(list.GetCount()).size();
                                   finished = true;
                                 },
                                 nullptr});
  runner.OnTurnEnd = [&] { list.EndUpdate(); };
  running = &runner;
  auto& d = vt::base::Dispatcher::Main();
  auto start = Clock::now();
  vt::base::StringList patterns;
  vt::app::SplitKeywords(keyword, patterns);
  list.Clear();
  f.clear_ms = Ms(Clock::now() - start);
  runner.Start(patterns, volumes);
  while (!finished) {
    auto turn = Clock::now();
    double turn_cpu = ThreadCpuMs();
    vt::win::ProcessPendingMessages();  // the queue, due timers, then pending paints
    f.longest_turn_ms = std::max(f.longest_turn_ms, Ms(Clock::now() - turn));
    f.longest_turn_cpu_ms = std::max(f.longest_turn_cpu_ms, ThreadCpuMs() - turn_cpu);
    if (!finished) d.WaitForWork(1);
  }
  f.to_finished_ms = Ms(Clock::now() - start);
  f.rows = list.GetCount();
  return f;
}

// A header click on each column, twice (both directions), as the window handles it, and the
// drawing of the list that follows.
void SortByEachColumn(vt::direct::TVellDirectListBox& list) {
  const char* names[] = {"Name", "Path", "File Size", "Date Modified", "type"};
  for (int column = 0; column < 5; ++column) {
    double sort_ms[2] = {}, sort_cpu_ms[2] = {}, draw_ms[2] = {};
    for (int click = 0; click < 2; ++click) {
      vt::direct::TVellLbHeadItem* head = list.GetHeadItem(column);
      auto start = Clock::now();
      double cpu = ThreadCpuMs();
      vt::app::SortForHeaderClick(list, *head, column);
      vt::direct::AdvanceSortState(list.Rows(), column);
      sort_ms[click] = Ms(Clock::now() - start);
      sort_cpu_ms[click] = ThreadCpuMs() - cpu;
      start = Clock::now();
      vt::win::ProcessPendingMessages();
      draw_ms[click] = Ms(Clock::now() - start);
    }
    std::printf(
        "sort %d rows by %-13s %7.1f ms and %7.1f ms (cpu %.1f and %.1f ms; drawing after it %.1f"
        " and %.1f ms)\n",
        list.GetCount(), names[column], sort_ms[0], sort_ms[1], sort_cpu_ms[0], sort_cpu_ms[1],
        draw_ms[0], draw_ms[1]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int records = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
  int volume_count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
  const char* display = std::getenv("DISPLAY");
  bool gtk = display && *display && vt::win::InstallGtkBackend("main_search", "MainSearch");
  if (!gtk) vt::win::HeadlessBackend::Install();
  std::printf("window system: %s\n", gtk ? "GTK on the X server" : "headless");
  vt::classlib::TApplication app;
  auto t0 = Clock::now();
  std::vector<std::unique_ptr<TDiskObject>> owned;
  std::vector<TDiskObject*> volumes;
  for (int v = 0; v < volume_count; ++v) {
    owned.push_back(MakeVolume("/nonexistent-image", v, records / volume_count));
    volumes.push_back(owned.back().get());
  }
  std::printf("index: %d records on %d volumes built in %.0f ms; resident %ld MiB\n", records,
              volume_count, Ms(Clock::now() - t0), ResidentKiB() / 1024);

  vt::bench::ListHost ui(app);
  auto* list = ui.list;
  vt::app::InitListHeader(*list);
  ui.Show();
  vt::win::ProcessPendingMessages();
  vt::app::TFormatSettings fs;
  struct Case {
    const char* name;
    const char16_t* keyword;
  };
  const Case cases[] = {
      {"selective", u"file_12345"},  // file_12345*, in both volumes' names
      {"extension", u"*.pdf|"},      // a tenth of the files
      {"all", u"*"},                 // every record a row
      {"selective after all", u"file_99999"},
  };
  for (const Case& c : cases) {
    long before_kib = ResidentKiB();
    Figures f = Search(*list, volumes, c.keyword, fs);
    std::printf(
        "%-20s rows %8d  start to finished status %8.1f ms  longest main-thread turn %6.1f ms"
        " (cpu %.1f ms)  (clearing the list %.1f ms)  status runs %zu\n",
        c.name, f.rows, f.to_finished_ms, f.longest_turn_ms, f.longest_turn_cpu_ms, f.clear_ms,
        f.status_runs);
    if (std::string(c.name) == "all") {
      std::printf("resident after the * search: %ld MiB, %.0f bytes more per row\n",
                  ResidentKiB() / 1024,
                  (ResidentKiB() - before_kib) * 1024.0 / std::max(f.rows, 1));
      SortByEachColumn(*list);
    }
  }
  return 0;
}
