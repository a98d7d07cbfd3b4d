// Copying many result rows: 10,000 rows of files that exist (ten folders of 1,000), shown in the
// result list box on the headless window system, all selected as Select All selects them; then
// Copy File (Ctrl+C, the file list in every clipboard format) and Copy full name (text), each
// from the selection to the clipboard's data.
//
// VT_COPY_ROWS_FOLDER names the folder the files are made in (a FUSE mount such as ntfs-3g's,
// where looking a name up costs most); by default a new folder in /tmp.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/file_actions.h"
#include "app/format_settings.h"
#include "app/menu_adapters.h"
#include "app/result_list.h"
#include "engine/file_info.h"
#include "engine/text.h"
#include "list_host.h"
#include "platform/win/headless/headless_backend.h"

namespace {

using namespace vt;
namespace fs = std::filesystem;

constexpr int kRows = 10'000;

// The files, in folders of 100, and their records as a volume's index holds them.
class CopyRows {
 public:
  CopyRows() : backend_(win::HeadlessBackend::Install()), host_(app_) {
    const char* where = std::getenv("VT_COPY_ROWS_FOLDER");
    std::string pattern = std::string(where ? where : "/tmp") + "/vt-copy-rows-XXXXXX";
    root_ = ::mkdtemp(pattern.data());
    for (int i = 0; i < kRows; ++i) {
      const std::string folder = root_ + "/folder " + std::to_string(i / 1000);
      if (i % 1000 == 0) fs::create_directories(folder);
      const std::string name = "photo " + std::to_string(i) + ".jpg";
      std::ofstream(folder + "/" + name) << "x";
      engine::TFileInfo* r = pool_.New();
      r->Path = texts_.Make(base::FromUtf8(folder + "/"));
      r->Name = texts_.Make(base::FromUtf8(name));
      records_.push_back(r);
    }
    host_.Show();
    app::AddResultList(*host_.list, records_, app::UserFormatSettings());
  }
  ~CopyRows() { fs::remove_all(root_); }

  app::TListBoxResultList Rows() { return app::TListBoxResultList(*host_.list); }
  win::HeadlessBackend& backend() { return backend_; }

 private:
  win::HeadlessBackend& backend_;
  classlib::TApplication app_;
  bench::ListHost host_;
  std::string root_;
  engine::RecordPool pool_;
  engine::TextPool texts_;
  std::vector<engine::TFileInfo*> records_;
};

CopyRows& Shared() {
  static CopyRows rows;
  return rows;
}

void BM_SelectAllAndCopyFiles(benchmark::State& state) {
  CopyRows& rows = Shared();
  app::TListBoxResultList list = rows.Rows();
  for (auto _ : state) {
    app::SelectNoRows(list);
    app::SelectAllRows(list);
    app::CopySelectedFiles(list);
    benchmark::DoNotOptimize(rows.backend().ClipboardData("text/uri-list"));
  }
  state.counters["rows"] = kRows;
}
BENCHMARK(BM_SelectAllAndCopyFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SelectAllAndCopyFullNames(benchmark::State& state) {
  CopyRows& rows = Shared();
  app::TListBoxResultList list = rows.Rows();
  for (auto _ : state) {
    app::SelectNoRows(list);
    app::SelectAllRows(list);
    app::CopyFullNames(list);
    benchmark::DoNotOptimize(rows.backend().ClipboardData("text/plain;charset=utf-8"));
  }
  state.counters["rows"] = kRows;
}
BENCHMARK(BM_SelectAllAndCopyFullNames)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
