// Long texts in real text (Pango), on the headless backend:
// - a key in an edit as wide as the keyword box that holds 10,000 characters: the key, the
//   edit's redraw (text, selection, caret) and the push; every key types one more character at
//   the end, so every key lays out a text not seen before (the engine keeps recent layouts);
// - pasting 100,000 characters into an empty edit, with its redraw;
// - the first paint of a list box whose one row has a 4,000- or 32,000-character path: every
//   iteration gives the row, within an update, a path not drawn before; the end of the update
//   paints the list and pushes it to the window.
#include <benchmark/benchmark.h>

#include <string>

#include "base/dispatcher.h"
#include "classlib/application.h"
#include "classlib/form.h"
#include "platform/win/headless/headless_backend.h"
#include "platform/win/window.h"
#include "ui/direct/direct_edit.h"
#include "ui/direct/direct_form.h"
#include "ui/direct/list_box_control.h"

namespace {

using namespace vt;

skin::PngPtr Strip(int count, int w, int h, uint8_t shade) {
  auto png = classlib::TPngImage::CreateBlank(classlib::COLOR_RGBALPHA, 8, w * count, h);
  for (int y = 0; y < h; ++y) {
    classlib::TPngPixel* row = png->Scanline(y);
    for (int x = 0; x < w * count; ++x) row[x] = {shade, shade, shade, 0};
    for (int x = 0; x < w * count; ++x) png->AlphaScanline(y)[x] = 255;
  }
  return png;
}

// Words of file names, so that shaping sees what it sees in the program.
base::String LongText(size_t length, const std::string& seed) {
  std::string s = seed;
  const char* words[] = {"report", "/", "archive ", "2024", "-", "quarterly_", "data.", "txt"};
  for (size_t i = 0; s.size() < length; ++i) s += words[i % 8];
  s.resize(length);
  return base::FromUtf8(s);
}

// A borderless host with a direct form in the skin's grey.
class Host {
 public:
  Host(int w, int h) : backend_(win::HeadlessBackend::Install()) {
    host_ = new classlib::TForm(&app_);
    host_->SetBorderStyle(classlib::TFormBorderStyle::bsNone);
    host_->SetBounds(0, 0, w, h);
    form_ = new direct::TVellDirectForm(host_);
    form_->SetParent(host_);
    form_->SetImgForm(Strip(1, 24, 24, 250).get());
    form_->FormSplit()->SetLeft(8), form_->FormSplit()->SetTop(8);
    form_->FormSplit()->SetRight(16), form_->FormSplit()->SetBottom(16);
  }
  ~Host() {
    host_->Free();
    win::ShutdownWindowSystem();
    base::Dispatcher::Main().ProcessMessages();
  }
  void Show() {
    form_->Loaded();
    host_->Show();
    base::Dispatcher::Main().ProcessMessages();
  }
  classlib::TForm* host() { return host_; }
  direct::TVellDirectForm* form() { return form_; }
  win::HeadlessBackend& backend() { return backend_; }

 private:
  win::HeadlessBackend& backend_;
  classlib::TApplication app_;
  classlib::TForm* host_ = nullptr;
  direct::TVellDirectForm* form_ = nullptr;
};

// The keyword box's edit: 400 wide, 8-point Tahoma (fontconfig's nearest), focused.
direct::TVellDirectEdit* MakeEdit(Host& h, const base::String& text) {
  auto* edit = new direct::TVellDirectEdit(h.host());
  edit->SetBounds(20, 20, 400, 24);
  edit->SetParent(h.form());
  edit->Font()->SetName(u"Tahoma");
  edit->Font()->SetSize(8);
  auto caret = Strip(1, 1, 14, 0);
  edit->SetImgInput(caret.get());
  edit->SetText(text);
  h.Show();
  edit->Loaded();
  edit->SetFocus();
  base::Dispatcher::Main().ProcessMessages();
  // The caret at the end, no selection.
  edit->SetSelText(u"");
  edit->SetSelStart(0);
  edit->SetSelLength(static_cast<int>(text.size()));
  return edit;
}

void BM_EditKeyAt10000(benchmark::State& state) {
  Host h(460, 80);
  direct::TVellDirectEdit* edit = MakeEdit(h, LongText(10'000, ""));
  int64_t changes = 0;
  edit->OnChange = [&](classlib::TObject*) { ++changes; };
  for (auto _ : state) h.backend().Type(u"x");
  if (changes != static_cast<int64_t>(state.iterations()))
    state.SkipWithError("the keys did not reach the edit");
  if (!edit->TextTooLong()) state.SkipWithError("the edit did not draw its text");
}
BENCHMARK(BM_EditKeyAt10000)->Unit(benchmark::kMillisecond);

void BM_Paste100000(benchmark::State& state) {
  Host h(460, 80);
  direct::TVellDirectEdit* edit = MakeEdit(h, u"");
  static int round = 0;  // across runs too: the engine keeps the layouts of earlier runs
  for (auto _ : state) {
    state.PauseTiming();
    edit->SetText(u"");
    edit->SetSelLength(0);
    h.backend().SetClipboardFromElsewhere(base::ToUtf8(LongText(100'000, std::to_string(++round))));
    state.ResumeTiming();
    h.backend().Type(std::u16string(1, char16_t{22}));
  }
  if (edit->Text().size() != 100'000) state.SkipWithError("the paste did not reach the edit");
}
BENCHMARK(BM_Paste100000)->Unit(benchmark::kMillisecond);

void BM_FirstPaintOfARowWithALongPath(benchmark::State& state) {
  const auto length = static_cast<size_t>(state.range(0));
  Host h(1040, 200);
  auto* list = new direct::TVellDirectListBox(h.host());
  list->SetBounds(20, 20, 1000, 160);
  list->SetParent(h.form());
  list->SetImgitem(Strip(2, 12, 22, 230).get());
  list->itemsplit()->SetLeft(4), list->itemsplit()->SetRight(8);
  list->SetImgHeader(Strip(4, 12, 24, 240).get());
  list->SetHaveHeader(true);
  const char16_t* titles[] = {u"Name", u"Path", u"Size", u"Date", u"Type"};
  const int widths[] = {250, 400, 90, 130, 100};
  for (int i = 0; i < 5; ++i) {
    auto column = std::make_unique<direct::TVellLbHeadItem>();
    column->Caption = titles[i];
    column->Width = widths[i];
    list->AddHeadItem(std::move(column));
  }
  auto* row = list->AddItem();
  row->SetCaption(u"quarterly_data.txt");
  direct::TVelllboxSubitem* path = row->AddSubItem();
  row->AddSubItem()->SetText(u"12,345 KB");
  row->AddSubItem()->SetText(u"2024-03-15 14:22");
  row->AddSubItem()->SetText(u"Text Document");
  list->Loaded();
  h.Show();
  static int round = 0;  // across runs too: the engine keeps the layouts of earlier runs
  for (auto _ : state) {
    // A new path, held back from the screen until the update ends: that paint is the first.
    state.PauseTiming();
    std::string seed = "/";
    seed += std::to_string(++round);
    list->BeginUpdate();
    path->SetText(LongText(length, seed));
    state.ResumeTiming();
    list->EndUpdate();
  }
  if (!path->TextCut) state.SkipWithError("the path was not drawn cut");
}
BENCHMARK(BM_FirstPaintOfARowWithALongPath)->Arg(4'000)->Arg(32'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
