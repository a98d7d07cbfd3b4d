// Indexes a volume image, as index_volume does, and runs one filter-thread pass over it.
//   search_volume [--mounted DIR [--window]] IMAGE PATTERN...
// With --mounted, the records read as those of the volume mounted at DIR, as a listed volume's
// do (compare a search of a mounted volume with one of an image).
// Prints the matched records in the format of index_volume --list (full path, size, 'd' or '-',
// system mark, record number; tab-separated), and the pass time on standard error.
// With --window the volume is followed as a listed volume is, and searched as the main window
// searches (TSearchRunner): twice without the size lookup, then twice with the lookup as the
// window sets it. For each search it prints the time until every row was handed to the list and
// the search said finished, the time until the sizes asked of the file system were all
// answered, and the process's CPU time; no records.
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "app/search_runner.h"
#include "base/dispatcher.h"
#include "base/string_list.h"
#include "base/text.h"
#include "engine/disk_object.h"
#include "engine/filter_thread.h"
#include "engine/messages.h"
#include "record_listing.h"

namespace {

using vt::engine::TFileInfo;
using vt::engine::TFileItems;

// Takes the result list as the main window would.
class Receiver : public vt::base::MessageReceiver {
 public:
  intptr_t HandleMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam) override {
    if (msg == vt::engine::kWorkerMessage && wparam == vt::engine::kFilterDone) {
      list.reset(reinterpret_cast<TFileItems*>(lparam));
      done = std::chrono::steady_clock::now();
    }
    return 0;
  }
  std::unique_ptr<TFileItems> list;
  std::chrono::steady_clock::time_point done;
};

// A filter thread that says when it has freed itself.
class PassThread : public vt::engine::TFilterThread {
 public:
  PassThread(vt::engine::TDiskObject* disk, Receiver* window, vt::base::Dispatcher& d,
             std::atomic<bool>& gone)
      : TFilterThread(disk, window, d), gone_(gone) {}
  ~PassThread() override { gone_.store(true); }

 private:
  std::atomic<bool>& gone_;
};

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Two searches as the main window runs them, each timed until it has finished and until its
// sizes were asked.
void SearchAsTheWindowDoes(vt::engine::TDiskObject& disk, const vt::base::StringList& patterns,
                           bool lookup) {
  using Clock = std::chrono::steady_clock;
  vt::base::Dispatcher dispatcher;
  size_t rows = 0;
  bool finished = false;
  vt::app::TSearchRunner runner({[&](std::span<TFileInfo* const> slice) { rows += slice.size(); },
                                 [&] { finished = true; }, [] {}},
                                dispatcher);
  if (!lookup) runner.SetSizeLookup(nullptr);
  auto pump = [&](auto done) {
    while (!done()) {
      if (dispatcher.ProcessMessages() == 0) dispatcher.WaitForWork(1);
    }
  };
  for (int search = 1; search <= 2; ++search) {
    rows = 0;
    finished = false;
    const double cpu = ProcessCpuSeconds();
    const auto start = Clock::now();
    runner.Start(patterns, {&disk});
    pump([&] { return finished; });
    const double listed = std::chrono::duration<double>(Clock::now() - start).count();
    pump([&] { return runner.ThreadCount() == 0 && runner.LookupCount() == 0; });
    const double sized = std::chrono::duration<double>(Clock::now() - start).count();
    std::fprintf(stderr,
                 "search %d %s: rows %zu, listed and finished %.3f s, sizes answered %.3f s, "
                 "process cpu %.3f s\n",
                 search, lookup ? "with the lookup" : "without the lookup", rows, listed, sized,
                 ProcessCpuSeconds() - cpu);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::u16string drive;
  bool as_window = false;
  if (argc > 2 && std::string(argv[1]) == "--mounted") {
    drive = vt::base::FromUtf8(argv[2]);
    argv += 2;
    argc -= 2;
    if (argc > 1 && std::string(argv[1]) == "--window") {
      as_window = true;
      ++argv;
      --argc;
    }
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: search_volume [--mounted DIR [--window]] IMAGE PATTERN...\n");
    return 2;
  }
  vt::engine::TDiskObject disk(argv[1], drive);
  if (!disk.Scanner()) {
    std::fprintf(stderr, "%s: %s\n", argv[1], vt::base::ToUtf8(disk.Label).c_str());
    return 1;
  }
  // Followed from the start, as the volume list has it.
  if (as_window) disk.StartWatching();
  disk.RunScan();

  vt::base::StringList patterns;
  for (int i = 2; i < argc; ++i) patterns.Add(vt::base::FromUtf8(argv[i]));
  if (as_window) {
    std::fprintf(stderr, "records %zu\n", disk.Items.size());
    // Without first: with the lookup, a followed volume's sizes are known after one search.
    SearchAsTheWindowDoes(disk, patterns, false);
    SearchAsTheWindowDoes(disk, patterns, true);
    return 0;
  }
  vt::base::Dispatcher dispatcher;
  Receiver window;
  std::atomic<bool> gone{false};
  auto* thread = new PassThread(&disk, &window, dispatcher, gone);
  thread->SetPatterns(&patterns);
  auto start = std::chrono::steady_clock::now();
  thread->Start();
  while (!gone.load()) {
    dispatcher.ProcessMessages();
    dispatcher.WaitForWork(1);
  }
  double seconds = std::chrono::duration<double>(window.done - start).count();

  std::string out;
  for (const TFileInfo* r : *window.list) AppendRecord(*r, out);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fprintf(stderr, "records %zu\nmatched %zu\npass seconds %.6f\n", disk.Items.size(),
               window.list->size(), seconds);
  return 0;
}
