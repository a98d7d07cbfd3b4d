// One paint of a 1000 x 600 list box (header, five columns, a vertical bar) with 1,000 and with
// 1,000,000 rows shaped like search results, scrolled to the middle, and one hover change (the
// hot row moves to the next one: repaint and push). Real text (Pango); windows are headless, so
// the figures are the list box's own work, without the X server's.
#include <benchmark/benchmark.h>

#include <string>

#include "base/dispatcher.h"
#include "classlib/application.h"
#include "classlib/form.h"
#include "platform/win/headless/headless_backend.h"
#include "platform/win/window.h"
#include "ui/direct/direct_form.h"
#include "ui/direct/list_box_control.h"

namespace {

using namespace vt;
using direct::TVellDirectListBox;

// A strip of `count` frames of one colour each.
skin::PngPtr Strip(int count, int w, int h, uint8_t shade) {
  auto png = classlib::TPngImage::CreateBlank(classlib::COLOR_RGBALPHA, 8, w * count, h);
  for (int y = 0; y < h; ++y) {
    classlib::TPngPixel* row = png->Scanline(y);
    for (int x = 0; x < w * count; ++x) row[x] = {shade, shade, shade, 0};
    for (int x = 0; x < w * count; ++x) png->AlphaScanline(y)[x] = 255;
  }
  return png;
}

class ListBench {
 public:
  explicit ListBench(int rows) : backend_(win::HeadlessBackend::Install()) {
    host_ = new classlib::TForm(&app_);
    host_->SetBorderStyle(classlib::TFormBorderStyle::bsNone);
    host_->SetBounds(0, 0, 1040, 680);
    form_ = new direct::TVellDirectForm(host_);
    form_->SetParent(host_);
    form_->SetImgForm(Strip(1, 24, 24, 250).get());
    form_->FormSplit()->SetLeft(8), form_->FormSplit()->SetTop(8);
    form_->FormSplit()->SetRight(16), form_->FormSplit()->SetBottom(16);
    auto* res = new direct::TVellScrollBarRes(host_);
    res->SetImgBtnLT(Strip(4, 15, 15, 120).get());
    res->SetImgBtnRB(Strip(4, 15, 15, 120).get());
    res->SetImgBack(Strip(2, 15, 8, 200).get());
    res->SetImgSlider(Strip(4, 15, 12, 90).get());
    res->SliderSplit()->SetTop(4), res->SliderSplit()->SetBottom(8);
    list_ = new TVellDirectListBox(host_);
    list_->SetBounds(20, 40, 1000, 600);
    list_->SetParent(form_);
    list_->VerScrollRes = res;
    list_->SetImgitem(Strip(2, 12, 22, 230).get());
    list_->itemsplit()->SetLeft(4), list_->itemsplit()->SetRight(8);
    list_->SetImgHeader(Strip(4, 12, 24, 240).get());
    list_->SetHaveHeader(true);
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
    form_->Loaded();
    list_->Loaded();
    host_->Show();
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
  classlib::TForm* host_ = nullptr;
  direct::TVellDirectForm* form_ = nullptr;
  TVellDirectListBox* list_ = nullptr;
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
