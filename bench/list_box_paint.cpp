// One paint of a 1000 x 600 list box (header, five columns, a vertical bar) with 1,000 and with
// 1,000,000 rows shaped like search results, scrolled to the middle, and one hover change (the
// hot row moves to the next one: repaint and push). Real text (Pango); windows are headless, so
// the figures are the list box's own work, without the X server's.
#include <benchmark/benchmark.h>

#include <string>

#include "base/dispatcher.h"
#include "classlib/application.h"
#include "classlib/form.h"
#include "list_host.h"
#include "platform/win/headless/headless_backend.h"
#include "platform/win/window.h"
#include "ui/direct/direct_form.h"
#include "ui/direct/list_box_control.h"

namespace {

using namespace vt;
using direct::TVellDirectListBox;

class ListBench {
 public:
  explicit ListBench(int rows)
      : backend_(win::HeadlessBackend::Install()), ui_(app_), host_(ui_.host), list_(ui_.list) {
    const char16_t* titles[] = {u"Name", u"Path", u"Size", u"Date", u"Type"};
    const int widths[] = {250, 400, 90, 130, 100};
    for (int i = 0; i < 5; ++i) {
      auto column = std::make_unique<direct::TVellLbHeadItem>();
      column->Caption = titles[i];
      column->Width = widths[i];
      column->Sortable = true;
      list_->AddHeadItem(std::move(column));
    }
    list_->BeginUpdate();
    for (int i = 0; i < rows; ++i) {
      std::string n = std::to_string(i);
      auto* item = list_->AddItem();
      item->SetCaption(base::FromUtf8("report_" + std::string(9 - n.size(), '0') + n + ".txt"));
      item->AddSubItem()->SetText(
          base::FromUtf8("/home/user/projects/archive/2024/reports/quarterly/" + n));
      item->AddSubItem()->SetText(u"12,345 KB");
      item->AddSubItem()->SetText(u"2024-03-15 14:22");
      item->AddSubItem()->SetText(u"Text Document");
    }
    list_->EndUpdate();
    ui_.Show();
    base::Dispatcher::Main().ProcessMessages();
    // The middle of the list.
    if (auto* bar = list_->VerticalBar()) {
      int position = (bar->Max() - bar->PageSize()) / 2;
      bar->SetPosition(position);
      bar->OnScroll(bar, position);
    }
  }
  ~ListBench() {
    host_->Free();
    win::ShutdownWindowSystem();
    base::Dispatcher::Main().ProcessMessages();
  }

  TVellDirectListBox& list() { return *list_; }
  win::HeadlessBackend& backend() { return backend_; }
  // The middle of the i-th row in view, on the screen.
  gdi::Point Row(int i) {
    const auto& range = list_->Rows().LaidOut();
    const gdi::Rect& r = list_->GetItem(range.first + i)->ItemRect;
    return {host_->Left() + 20 + 300, host_->Top() + 40 + (r.top + r.bottom) / 2};
  }

 private:
  win::HeadlessBackend& backend_;
  classlib::TApplication app_;
  bench::ListHost ui_;
  classlib::TForm* host_;
  TVellDirectListBox* list_;
};

void BM_Paint(benchmark::State& state) {
  ListBench bench(static_cast<int>(state.range(0)));
  classlib::TBitmap target;
  target.SetSize(1040, 680);
  for (auto _ : state) bench.list().DrawControl(target.Canvas());
  state.counters["rows_in_view"] =
      bench.list().Rows().LaidOut().last - bench.list().Rows().LaidOut().first + 1;
}
BENCHMARK(BM_Paint)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

void BM_HoverChange(benchmark::State& state) {
  ListBench bench(static_cast<int>(state.range(0)));
  const gdi::Point a = bench.Row(5), b = bench.Row(6);
  bench.backend().MoveMouse(a.x, a.y);
  bench.backend().MoveMouse(b.x, b.y);
  if (bench.list().Rows().Refs().hot == nullptr)
    state.SkipWithError("the rows are not hot-tracked");
  bool flip = false;
  for (auto _ : state) {
    const gdi::Point p = flip ? a : b;
    bench.backend().MoveMouse(p.x, p.y);
    flip = !flip;
  }
}
BENCHMARK(BM_HoverChange)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
