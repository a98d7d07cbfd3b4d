// Copying many result rows: 10,000 rows of files that exist (ten folders of 1,000), shown in the
// result list box on the headless window system, all selected as Select All selects them; then
// Copy File (Ctrl+C, the file list in every clipboard format) and Copy full name (text), each
// from the selection to the clipboard's data. BM_WindowSelectAllAndCtrlC goes the main window's
// own way: its search lists the rows, the file menu's Select All selects them, and Ctrl+C is a
// key pressed in the shown window, up to the clipboard's data.
//
// VT_COPY_ROWS_FOLDER names the folder the files are made in (a FUSE mount such as ntfs-3g's,
// where looking a name up costs most); by default a new folder in /tmp. With DISPLAY set the
// window is a shown window of the GTK backend (run it under Xvfb), Ctrl+C is its file menu's
// item as the key reaches it, and the time runs until another X client (xclip) has read the
// copied file list, as a paste would.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/file_actions.h"
#include "app/main_window.h"
#include "app/online_services.h"
#include "app/format_settings.h"
#include "app/menu_adapters.h"
#include "app/result_list.h"
#include "base/file_time.h"
#include "engine/file_info.h"
#include "engine/text.h"
#include "list_host.h"
#include "platform/win/gtk/gtk_backend.h"
#include "platform/win/headless/headless_backend.h"
#include "platform/win/window.h"

namespace {

using namespace vt;
namespace fs = std::filesystem;

constexpr int kRows = 10'000;

// The files, in folders of 100, and their records as a volume's index holds them.
class CopyRows {
 public:
  CopyRows() : headless_(OnX() ? nullptr : &win::HeadlessBackend::Install()), host_(app_) {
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
      r->Size = 1;
      // A time of its own, so that each row's date is worked out as the window shows it.
      r->Changed = base::UnixTimeToFileTime(1'700'000'000 + int64_t{i} * 3'607);
      records_.push_back(r);
    }
    host_.Show();
    app::AddResultList(*host_.list, records_, app::UserFormatSettings());
  }
  ~CopyRows() { fs::remove_all(root_); }

  app::TListBoxResultList Rows() { return app::TListBoxResultList(*host_.list); }
  // The headless window system; null on X.
  win::HeadlessBackend* headless() { return headless_; }
  static bool OnX() {
    static const bool x = std::getenv("DISPLAY") && win::InstallGtkBackend();
    return x;
  }
  classlib::TApplication& app() { return app_; }
  const std::string& root() const { return root_; }
  const std::vector<engine::TFileInfo*>& records() const { return records_; }

 private:
  win::HeadlessBackend* headless_;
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
    benchmark::DoNotOptimize(win::GetClipboardData("text/uri-list"));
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
    benchmark::DoNotOptimize(win::GetClipboardData("text/plain;charset=utf-8"));
  }
  state.counters["rows"] = kRows;
}
BENCHMARK(BM_SelectAllAndCopyFullNames)->Unit(benchmark::kMillisecond)->Iterations(3);

// The main window, with one volume whose index holds the files' records.
class NoServices : public app::IOnlineServices {
 public:
  void CheckUpdate(int, base::StringView, std::function<void(const app::TUpdateOffer&)>) override {}
  void FetchNews(base::StringView, std::function<void(const app::TNewsOffer&)>) override {}
  base::String GetInstallGuid() override { return u"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"; }
  void PostInstallStatus(base::StringView, base::StringView) override {}
  void CreateSupportCenter(base::StringView, int, int, base::StringView) override {}
  int SupportUnreadCount() override { return 0; }
  void ShowSupportCenter() override {}
};

app::TFrmRSMain* OpenWindow(CopyRows& rows) {
  static NoServices services;
  const fs::path program = fs::path(rows.root()) / "program";
  fs::create_directories(program / "Languages");
  fs::copy_file(fs::path(__FILE__).parent_path().parent_path() / "resources/Languages/English.ini",
                program / "Languages/English.ini", fs::copy_options::overwrite_existing);
  std::ofstream(program / "blank.img") << std::string(4096, '\0');
  app::RegisterMainWindowClasses();
  app::TMainWindowEnv env;
  env.Services = &services;
  env.ProgramFolder = base::FromUtf8(program.string() + "/");
  env.Arguments = {u"photo"};
  env.CreateDiskObjects = [&rows, program](base::StringList& list) {
    auto* v = new engine::TDiskObject((program / "blank.img").string(), u"/media/photos");
    v->FileSystem = 4, v->Label = u"Photos";
    for (const engine::TFileInfo* r : rows.records()) {
      engine::TFileInfo* copy = v->NewRecord();
      copy->Name = v->MakeText(r->Name.View());
      copy->Path = v->MakeText(r->Path.View());
      copy->Size = r->Size;
      copy->Changed = r->Changed;
      v->Items.push_back(copy);
    }
    list.Add(u"/media/photos", v);
  };
  env.EndProcess = [] {};
  auto* w = rows.app().CreateForm<app::TFrmRSMain>(std::move(env));
  w->Show();
  while (!w->SearchHasFinished()) {
    rows.app().ProcessMessages();
    base::Dispatcher::Main().WaitForWork(5);
  }
  return w;
}

// Another X client reads the copied file list while the window's loop serves it; the bytes read.
size_t ReadByXclip(classlib::TApplication& app) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return 0;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::execlp("xclip", "xclip", "-o", "-selection", "clipboard", "-t", "text/uri-list",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  ::fcntl(out[0], F_SETFL, O_NONBLOCK);
  size_t bytes = 0;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n > 0) {
      bytes += static_cast<size_t>(n);
      continue;
    }
    if (n == 0) break;
    app.ProcessMessages();
    base::Dispatcher::Main().WaitForWork(1);
  }
  ::close(out[0]);
  ::waitpid(pid, nullptr, 0);
  return bytes;
}

skin::TVellMenuItem* FileMenuItem(app::TFrmRSMain& w, const char16_t* name) {
  for (int i = 0; i < w.pmfile->GetCount(); ++i)
    if (w.pmfile->GetItem(i)->Name == name) return w.pmfile->GetItem(i);
  return nullptr;
}

void BM_WindowSelectAllAndCtrlC(benchmark::State& state) {
  CopyRows& rows = Shared();
  static app::TFrmRSMain* w = OpenWindow(rows);
  w->lstFile->SetFocus();
  skin::TVellMenuItem* select_all = FileMenuItem(*w, u"pmSelectAll");
  skin::TVellMenuItem* copy = FileMenuItem(*w, u"pmcpfile");
  size_t read = 0;
  for (auto _ : state) {
    state.PauseTiming();
    app::TListBoxResultList list(*w->lstFile);
    app::SelectNoRows(list);
    win::SetClipboardText(u"");
    rows.app().ProcessMessages();
    state.ResumeTiming();
    w->pmfile->OnPopup(w->pmfile);
    select_all->OnClick(select_all);
    rows.app().ProcessMessages();
    if (win::HeadlessBackend* hb = rows.headless()) {
      hb->KeyDown(win::VK_CONTROL);
      hb->KeyDown('C');
      hb->KeyUp('C');
      hb->KeyUp(win::VK_CONTROL);
      benchmark::DoNotOptimize(hb->ClipboardData("text/uri-list"));
    } else {
      w->pmfile->OnPopup(w->pmfile);
      copy->OnClick(copy);
      read = ReadByXclip(rows.app());
    }
  }
  state.counters["rows"] = w->lstFile->GetCount();
  state.counters["selected"] = w->lstFile->SelectedCount();
  state.counters["bytes read"] = static_cast<double>(read);
}
BENCHMARK(BM_WindowSelectAllAndCtrlC)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
