// Indexes a volume image, as index_volume does, and runs one filter-thread pass over it.
//   search_volume [--mounted DIR] IMAGE PATTERN...
// With --mounted, the records read as those of the volume mounted at DIR, as a listed volume's
// do (compare a search of a mounted volume with one of an image).
// Prints the matched records in the format of index_volume --list (full path, size, 'd' or '-',
// system mark, record number; tab-separated), and the pass time on standard error.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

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

}  // namespace

int main(int argc, char** argv) {
  std::u16string drive;
  if (argc > 2 && std::string(argv[1]) == "--mounted") {
    drive = vt::base::FromUtf8(argv[2]);
    argv += 2;
    argc -= 2;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: search_volume [--mounted DIR] IMAGE PATTERN...\n");
    return 2;
  }
  vt::engine::TDiskObject disk(argv[1], drive);
  if (!disk.Scanner()) {
    std::fprintf(stderr, "%s: %s\n", argv[1], vt::base::ToUtf8(disk.Label).c_str());
    return 1;
  }
  disk.RunScan();

  vt::base::StringList patterns;
  for (int i = 2; i < argc; ++i) patterns.Add(vt::base::FromUtf8(argv[i]));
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
